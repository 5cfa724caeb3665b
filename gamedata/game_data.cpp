#include "gamedata/game_data.h"

#include <limits>

#include "files/read.h"

namespace gamedata {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

enum class NumberKind { kNumber, kClamped, kNotNumber };

// An optional sign and at least one digit, nothing else; held at the 16-bit ends.
NumberKind ParseNumber(std::string_view t, int16_t* value) {
  *value = 0;
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  if (i == t.size()) return NumberKind::kNotNumber;
  long long v = 0;
  bool big = false;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return NumberKind::kNotNumber;
    if (!big) v = v * 10 + (t[i] - '0');
    if (v > 100000) big = true;
  }
  if (negative) v = -v;
  constexpr long long lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
  if (v < lo || v > hi) {
    *value = static_cast<int16_t>(v < lo ? lo : hi);
    return NumberKind::kClamped;
  }
  *value = static_cast<int16_t>(v);
  return NumberKind::kNumber;
}

void Note(std::vector<LoadNote>* notes, int record, std::string what) {
  if (notes) notes->push_back({record, std::move(what)});
}

// Reads records of (number, text) until the end or `limit` records; returns them.
std::vector<TextEntry> ReadTextRecords(std::string_view bytes, size_t limit, std::vector<LoadNote>* notes) {
  std::vector<TextEntry> out;
  FieldReader r(TextPart(bytes));
  while (!r.AtEnd()) {
    if (out.size() == limit) {
      Note(notes, static_cast<int>(limit) + 1, "more than ten records; the rest is not used");
      break;
    }
    TextEntry e;
    e.number = r.Text();
    bool cut = r.AtEnd();
    if (!cut) e.text = r.Text();
    out.push_back(e);
    if (cut) {
      Note(notes, static_cast<int>(out.size()), "record cut short");
      break;
    }
  }
  return out;
}

}  // namespace

bool FieldReader::AtEnd() const {
  for (size_t i = pos_; i < s_.size(); ++i)
    if (s_[i] != ' ' && !IsLineEnd(s_[i])) return false;
  return true;
}

void FieldReader::SkipSeparator() {
  if (pos_ >= s_.size()) return;
  if (s_[pos_] == ',') {
    ++pos_;
  } else if (s_[pos_] == '\r') {
    ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '\n') ++pos_;
  } else if (s_[pos_] == '\n') {
    ++pos_;
  }
}

std::string FieldReader::Text() {
  while (pos_ < s_.size() && (s_[pos_] == ' ' || IsLineEnd(s_[pos_]))) ++pos_;
  std::string value;
  if (pos_ < s_.size() && s_[pos_] == '"') {
    size_t close = s_.find('"', pos_ + 1);
    if (close == std::string_view::npos) close = s_.size();
    value = std::string(s_.substr(pos_ + 1, close - pos_ - 1));
    pos_ = close < s_.size() ? close + 1 : close;
    // Anything between the closing quote and the separator belongs to no field.
    while (pos_ < s_.size() && s_[pos_] != ',' && !IsLineEnd(s_[pos_])) ++pos_;
  } else {
    size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] != ',' && !IsLineEnd(s_[pos_])) ++pos_;
    value = std::string(s_.substr(start, pos_ - start));
    while (!value.empty() && value.back() == ' ') value.pop_back();
  }
  SkipSeparator();
  return value;
}

int16_t FieldReader::Number(bool* ok) {
  int16_t v = 0;
  bool good = ParseNumber(Text(), &v) != NumberKind::kNotNumber;
  if (ok) *ok = good;
  return v;
}

std::string_view TextPart(std::string_view bytes) {
  size_t z = bytes.find('\x1a');
  return z == std::string_view::npos ? bytes : bytes.substr(0, z);
}

TextList ParseTextList(std::string_view bytes, std::vector<LoadNote>* notes) {
  TextList list;
  std::vector<TextEntry> records = ReadTextRecords(bytes, kSlots, notes);
  for (size_t i = 0; i < records.size(); ++i) list[i] = records[i];
  return list;
}

SysopList ParseSysopList(std::string_view bytes, std::vector<LoadNote>* notes) {
  SysopList list;
  FieldReader r(TextPart(bytes));
  for (int record = 1; !r.AtEnd(); ++record) {
    if (record > kSlots) {
      Note(notes, record, "more than ten records; the rest is not used");
      break;
    }
    SysopEntry& e = list[static_cast<size_t>(record - 1)];
    std::string* texts[] = {&e.number, &e.first, &e.second};
    bool cut = false;
    for (std::string* t : texts) {
      if (t != &e.number && r.AtEnd()) {
        cut = true;
        break;
      }
      *t = r.Text();
    }
    if (cut || r.AtEnd()) {
      Note(notes, record, "record cut short");
      break;
    }
    std::string count = r.Text();
    switch (ParseNumber(count, &e.count)) {
      case NumberKind::kNumber:
        break;
      case NumberKind::kClamped:
        Note(notes, record, "count " + count + " is out of range; " + std::to_string(e.count) + " used");
        break;
      case NumberKind::kNotNumber:
        Note(notes, record, "count \"" + count + "\" is not a number; 0 used");
        break;
    }
  }
  return list;
}

namespace {

// Reads the whole file and parses it; a file that exists but cannot be read gives empty slots.
template <typename List>
List LoadList(std::string_view path, std::vector<LoadNote>* notes,
              List (*parse)(std::string_view, std::vector<LoadNote>*)) {
  std::string bytes, error;
  bool missing = false;
  if (!files::ReadWholeFile(path, bytes, &error, &missing)) {
    Note(notes, 0, error);
    return {};
  }
  return parse(bytes, notes);
}

}  // namespace

TextList LoadTextList(std::string_view path, std::vector<LoadNote>* notes) {
  return LoadList<TextList>(path, notes, ParseTextList);
}

SysopList LoadSysopList(std::string_view path, std::vector<LoadNote>* notes) {
  return LoadList<SysopList>(path, notes, ParseSysopList);
}

std::vector<TextEntry> ListExpressions(std::string_view path, bool* missing, bool* cutShort,
                                       std::string* error) {
  std::string bytes, why;
  bool absent = false;
  if (cutShort) *cutShort = false;
  bool read = files::ReadWholeFile(path, bytes, &why, &absent);
  if (missing) *missing = absent;
  if (!read) {
    if (error) *error = why;
    return {};
  }
  std::vector<LoadNote> notes;
  std::vector<TextEntry> out = ReadTextRecords(bytes, std::numeric_limits<size_t>::max(), &notes);
  if (cutShort) *cutShort = !notes.empty();
  return out;
}

std::string WrittenField(std::string_view text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? '\'' : c;
  out += '"';
  return out;
}

std::string WrittenSysopRecord(const SysopEntry& e) {
  return WrittenField(e.number) + "," + WrittenField(e.first) + "," + WrittenField(e.second) + "," +
         std::to_string(e.count) + "\r\n";
}

std::string WrittenTextRecord(const TextEntry& e) {
  return WrittenField(e.number) + "," + WrittenField(e.text) + "\r\n";
}

std::string WrittenSysopFile(const SysopList& list) {
  std::string out;
  for (const SysopEntry& e : list) out += WrittenSysopRecord(e);
  return out;
}

}  // namespace gamedata

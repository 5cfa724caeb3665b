#include "door/drop_file_lines.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "door/drop_file_rules.h"

namespace door {

namespace {

constexpr char kCtrlZ = 0x1A;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view s, size_t i = 0) {
  while (i < s.size() && s[i] == ' ') ++i;
  return i;
}

}  // namespace

const std::string& DropLines::Line(int n) const {
  static const std::string kEmpty;
  return n >= 1 && n <= Count() ? lines[static_cast<size_t>(n - 1)] : kEmpty;
}

std::string DropLines::Tail(int n) const {
  if (n <= 0) return raw;
  if (lines.empty()) return raw;
  size_t at = nextStart[static_cast<size_t>(std::min(n, Count()) - 1)];
  return raw.substr(std::min(at, raw.size()));
}

DropLines SplitDropLines(std::string raw) {
  DropLines f;
  f.raw = std::move(raw);
  std::string_view all(f.raw);
  size_t textEnd = all.find(kCtrlZ);
  if (textEnd == std::string_view::npos) textEnd = all.size();
  std::string_view text = all.substr(0, textEnd);

  size_t firstLf = text.find('\n');
  if (firstLf != std::string_view::npos && (firstLf == 0 || text[firstLf - 1] != '\r')) f.lineEnd = "\n";

  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string_view::npos ? text.size() : lf;
    size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    size_t cut = end > pos && text[end - 1] == '\r' && lf != std::string_view::npos ? end - 1 : end;
    f.lines.emplace_back(text.substr(pos, cut - pos));
    f.nextStart.push_back(next);
    pos = next;
  }
  return f;
}

std::string TextItem(std::string_view line) {
  size_t i = SkipBlanks(line);
  if (i < line.size() && line[i] == '"') {
    size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) close = line.size();
    return std::string(line.substr(i + 1, close - i - 1));
  }
  size_t comma = line.find(',', i);
  if (comma == std::string_view::npos) comma = line.size();
  return std::string(line.substr(i, comma - i));
}

double NumberItem(std::string_view line) {
  size_t i = SkipBlanks(line);
  size_t end = i;
  while (end < line.size() && line[end] != ' ' && line[end] != ',') ++end;
  return TextValue(line.substr(i, end - i));
}

double TextValue(std::string_view text) {
  // Gather the number at the start, blanks ignored, into a plain form strtod cannot misread.
  size_t i = 0;
  auto next = [&]() -> char {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return i < text.size() ? text[i] : '\0';
  };
  auto takeSign = [&](std::string& into) {
    if (char c = next(); c == '-' || c == '+') {
      into += c;
      ++i;
    }
  };
  // Digits beyond the cap cannot change a value that is already too big for a double.
  auto takeDigits = [&](std::string& into, size_t cap) {
    bool any = false;
    for (char c; IsDigit(c = next()) && into.size() < cap; ++i, any = true) into += c;
    return any;
  };
  std::string n;
  takeSign(n);
  bool digits = takeDigits(n, 400);
  if (next() == '.') {
    n += '.';
    ++i;
    digits |= takeDigits(n, 800);
  }
  if (!digits) return 0;
  if (char c = next(); c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    std::string e = "e";
    ++i;
    takeSign(e);
    if (takeDigits(e, 8)) n += e;
  }
  double v = std::strtod(n.c_str(), nullptr);
  // Too big to hold: the largest value, which each field then clamps to its own range.
  if (!std::isfinite(v)) return n[0] == '-' ? -DBL_MAX : DBL_MAX;
  return v;
}

int32_t WholeNumber(double v, int32_t lo, int32_t hi) {
  if (std::isnan(v)) return 0;
  if (v <= lo) return lo;
  if (v >= hi) return hi;
  // Halves away from zero, as lround, without the maths library (the door's one use of it):
  // inside the range v less its whole part is exact.
  int32_t whole = static_cast<int32_t>(v);
  double rest = v - whole;
  if (rest >= 0.5) return whole + 1;
  if (rest <= -0.5) return whole - 1;
  return whole;
}

std::string FixedOut(const std::string& field, int width) {
  std::string out = field.substr(0, static_cast<size_t>(width));
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

void ReadItem(frame::DoorState& s, DropFileFields& own, const DropLines& file, const LineItem& item) {
  const std::string& line = file.Line(item.line);
  if (item.read == ItemRead::kText || item.read == ItemRead::kWhole) {
    std::string text = item.read == ItemRead::kWhole ? line : TextItem(line);
    std::visit(
        [&](auto ref) {
          using R = decltype(ref);
          if constexpr (!std::is_same_v<R, std::monostate>) {
            auto& field = FieldAt(s, own, ref);
            if constexpr (std::is_same_v<std::remove_reference_t<decltype(field)>, std::string>) {
              if (item.width > 0)
                SetFixed(field, text, item.width);
              else
                field = std::move(text);
            }
          }
        },
        item.field);
    return;
  }
  if (item.read != ItemRead::kNumber) return;
  StoreNumber(s, own, item.field, NumberItem(line));
}

void StoreNumber(frame::DoorState& s, DropFileFields& own, const FieldRef& field, double v) {
  std::visit(
      [&](auto ref) {
        using R = decltype(ref);
        if constexpr (!std::is_same_v<R, std::monostate>) {
          auto& field = FieldAt(s, own, ref);
          using T = std::remove_reference_t<decltype(field)>;
          if constexpr (std::is_same_v<T, int>)
            field = WholeNumber(v);
          else if constexpr (std::is_same_v<T, int16_t>)
            field = Int16Of(v);
          else if constexpr (std::is_same_v<T, double>)
            field = v;
        }
      },
      field);
}

std::string WriteItem(const frame::DoorState& s, const DropFileFields& own, const LineItem& item,
                      std::string_view lineEnd) {
  return std::visit(
      [&](auto ref) -> std::string {
        using R = decltype(ref);
        if constexpr (std::is_same_v<R, std::monostate>) {
          return std::string(lineEnd);
        } else {
          const auto& field = FieldAt(s, own, ref);
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, std::string>) {
            const std::string& text = field;
            return (item.width > 0 ? FixedOut(text, item.width) : text) + std::string(lineEnd);
          } else {
            // Whole fields keep every digit (a float would round a big record number).
            return NumberText(static_cast<double>(field), true, lineEnd);
          }
        }
      },
      item.field);
}

std::string WriteLines(const frame::DoorState& s, const DropFileFields& own, std::span<const LineItem> layout,
                       std::string_view lineEnd, const std::function<std::string(const LineItem&)>& special) {
  std::string out;
  for (const LineItem& item : layout)
    out += item.write == ItemWrite::kField ? WriteItem(s, own, item, lineEnd)
                                           : special(item) + std::string(lineEnd);
  return out;
}

void NodeOneDefaults(frame::DoorState& s, DropFileFields&) {
  s.PageBell = 0;
  s.CallerAlarm = 0;
  s.NodeNumber = 1;
}

}  // namespace door

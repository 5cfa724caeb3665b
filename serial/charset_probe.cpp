#include "serial/charset_probe.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace serial {

namespace {

constexpr char kEsc = '\x1b';
// ESC [ 999 ; 999 R is the longest report a terminal of any sensible size sends.
constexpr size_t kLongestReport = 10;

bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Whether `held` can still become a report, and whether it is one.
enum class Shape { kNotReport, kPartial, kReport };

Shape ShapeOf(const std::string& held, CursorReport& r) {
  if (held.size() > kLongestReport) return Shape::kNotReport;
  if (held[0] != kEsc) return Shape::kNotReport;
  if (held.size() == 1) return Shape::kPartial;
  if (held[1] != '[') return Shape::kNotReport;
  size_t i = 2;
  int row = 0, column = 0, rowDigits = 0, columnDigits = 0;
  for (; i < held.size() && Digit(held[i]); ++i, ++rowDigits) row = row * 10 + (held[i] - '0');
  if (i == held.size()) return Shape::kPartial;
  if (held[i] != ';' || rowDigits == 0) return Shape::kNotReport;
  for (++i; i < held.size() && Digit(held[i]); ++i, ++columnDigits) column = column * 10 + (held[i] - '0');
  if (i == held.size()) return Shape::kPartial;
  if (held[i] != 'R' || columnDigits == 0 || i + 1 != held.size()) return Shape::kNotReport;
  r = {row, column};
  return Shape::kReport;
}

}  // namespace

std::string_view CharsetProbeBytes() { return "\x1b[6n\xc3\xa9\x1b[6n"; }

void TakeProbeReplies(CharsetProbe& p, std::string_view in, std::string& keys) {
  for (char c : in) {
    if (p.held.empty() && c != kEsc) {
      keys.push_back(c);
      continue;
    }
    p.held.push_back(c);
    CursorReport r;
    switch (ShapeOf(p.held, r)) {
      case Shape::kPartial:
        break;
      case Shape::kReport:
        if (p.answered < 2) p.reports[p.answered] = r;
        ++p.answered;
        p.held.clear();
        break;
      case Shape::kNotReport: {
        // Keys after all: the first byte goes on, the rest is looked at again (it may start a report).
        std::string again = p.held.substr(1);
        keys.push_back(p.held[0]);
        p.held.clear();
        TakeProbeReplies(p, again, keys);
        break;
      }
    }
  }
}

bool ProbeSaysUtf8(const CharsetProbe& p) {
  return ProbeAnswered(p) && p.reports[0].row == p.reports[1].row &&
         p.reports[1].column == p.reports[0].column + 1;
}

std::string ProbeWipe(const CharsetProbe& p) {
  if (!ProbeAnswered(p)) {
    // No answer: a terminal that ignores the reports shows the two bytes as two glyphs.
    return "\b\b  \b\b";
  }
  const CursorReport& a = p.reports[0];
  const CursorReport& b = p.reports[1];
  std::string home = "\x1b[" + std::to_string(a.row) + ";" + std::to_string(a.column) + "H";
  // The probe shows at most two glyphs: reports that claim it moved further (a caller can
  // send any) never get more blanks than that.
  if (a.row == b.row && b.column >= a.column)
    return home + std::string(static_cast<size_t>(std::min(b.column - a.column, 2)), ' ') + home;
  // The probe wrapped onto the next row: both rows' parts are cleared from where it began.
  return home + "\x1b[K\x1b[" + std::to_string(b.row) + ";1H\x1b[K" + home;
}

std::string ProbeLeftover(CharsetProbe& p) {
  std::string keys;
  keys.swap(p.held);
  return keys;
}

}  // namespace serial

#include "text/basic_number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace text {

namespace {

// The shortest %g form with at most maxDigits significant digits that reads back as the
// same value (as a float for reals, so 0.1f gives "0.1" and not its double expansion).
std::string ShortestDecimal(double magnitude, Digits digitsOf) {
  bool isDouble = digitsOf == Digits::kDouble;
  int maxDigits = static_cast<int>(digitsOf);
  char buf[64];
  for (int digits = 1; digits <= maxDigits; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, magnitude);
    double back = std::strtod(buf, nullptr);
    bool same = isDouble ? back == magnitude : static_cast<float>(back) == static_cast<float>(magnitude);
    if (same) break;
  }
  std::string text = buf;
  // Exponent form as the board's own programs print it: 1E+10, 1E-05.
  if (size_t e = text.find('e'); e != std::string::npos) text[e] = 'E';
  if (text.starts_with("0.")) text.erase(0, 1);
  return text;
}

}  // namespace

std::string BasicNumber(double value, Digits digits) {
  if (!std::isfinite(value)) value = 0;
  std::string text = value < 0 ? "-" : " ";
  double magnitude = std::fabs(value);
  if (magnitude == std::floor(magnitude) && magnitude < 9007199254740992.0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", magnitude);
    text += buf;
  } else {
    text += ShortestDecimal(magnitude, digits);
  }
  return text;
}

}  // namespace text

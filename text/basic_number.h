// Numbers as the old BASIC printed them: " 8", "-1", " .5".
#pragma once

#include <string>

namespace text {

// Significant digits of a value that is not whole: 7 for single-precision reals, 16 for doubles.
enum class Digits { kSingle = 7, kDouble = 16 };

// A minus sign for negative values, else one blank; then the value in decimal. Whole values keep
// every digit (a record number or byte count comes back exact); others take the shortest form of
// at most the given digits that reads back as the same value (compared as a float for kSingle),
// without the zero before the decimal point, exponent as "1E+20". Not-a-number and infinities
// print as 0.
std::string BasicNumber(double value, Digits digits = Digits::kSingle);

}  // namespace text

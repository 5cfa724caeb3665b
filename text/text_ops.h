// Trims, cuts and case of CP437 texts (only ASCII letters and blanks count).
#pragma once

#include <string>
#include <string_view>

namespace text {

// The text without its characters first..last (counted from 1, both included).
std::string CutRange(std::string_view text, int first, int last);
// Without leading and trailing blanks (code 32 only), or only those on one side.
std::string TrimBoth(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string UpperAscii(std::string_view text);

}  // namespace text

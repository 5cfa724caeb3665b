// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// The Unicode character a CP437 byte shows as on the PC screen (0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
std::string Cp437ToUtf8(std::string_view cp437);
// The CP437 byte for a Unicode character, '?' when it has none (ASCII stays itself).
uint8_t UnicodeToCp437(char32_t c);
// Characters without a CP437 form, and malformed UTF-8, become '?'.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace text

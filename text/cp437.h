// Code page 437, the door's character set, and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The Unicode character a CP437 byte shows as on the PC screen (0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
std::string Cp437ToUtf8(std::string_view cp437);
// Appends one character as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// The CP437 byte for a Unicode character; none when the PC had no such glyph (ASCII stays itself).
std::optional<uint8_t> Cp437Of(char32_t c);
// The same with '?' for a character without a CP437 form.
uint8_t UnicodeToCp437(char32_t c);

}  // namespace text

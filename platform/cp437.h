// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character a CP437 byte shows as on the PC screen (0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
std::string Cp437ToUtf8(std::string_view cp437);
// Characters without a CP437 form become '?'.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace platform

// The caller's character set on the wire: CP437 as the door speaks it, or UTF-8 for a modern
// terminal. Inside the door every text stays CP437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace serial {

// CP437 bytes to UTF-8. BEL, BS, TAB, LF, FF, CR, ESC and NUL travel as they are, so escape
// sequences and line control keep working; every other byte becomes the character it shows as.
std::string Cp437ToWireUtf8(std::string_view cp437);

// Incoming UTF-8, possibly split across reads. ASCII passes; a character with a CP437 form
// becomes that byte; anything else, and malformed input, is dropped.
struct Utf8Decoder {
  uint32_t code = 0;
  int pending = 0;   // continuation bytes still expected
  int length = 0;    // bytes of the current sequence
};
void Utf8ToCp437Wire(Utf8Decoder& dec, std::string_view in, std::string& out);

}  // namespace serial

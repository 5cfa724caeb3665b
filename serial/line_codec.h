// The caller's character set on the wire: CP437 as the door speaks it, or UTF-8 for a modern
// terminal. Inside the door every text stays CP437.
#pragma once

#include <string>
#include <string_view>

namespace serial {

// CP437 bytes to UTF-8. BEL, BS, TAB, LF, FF, CR, ESC and NUL travel as they are, so escape
// sequences and line control keep working; every other byte becomes the character it shows as.
std::string Cp437ToWireUtf8(std::string_view cp437);

// Incoming UTF-8 goes through text::Utf8Decoder with Unknown::kDrop: a character without a
// CP437 form, or malformed input, must not arrive as a '?' the caller never typed.

}  // namespace serial

#include "serial/line_codec.h"

#include "text/cp437.h"

namespace serial {
namespace {

bool PassesAsIs(uint8_t b) {
  return b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 27;
}

// Only ASCII and characters the PC could show come in; the rest is dropped, not turned into '?'.
void Finish(char32_t c, std::string& out) {
  uint8_t b = text::UnicodeToCp437(c);
  if (b != '?' || c == U'?') out.push_back(static_cast<char>(b));
}

}  // namespace

std::string Cp437ToWireUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    auto b = static_cast<uint8_t>(ch);
    if (b < 0x80 && (b >= 0x20 || PassesAsIs(b)) && b != 0x7F) {
      out.push_back(ch);
    } else {
      out += text::Cp437ToUtf8(std::string_view(&ch, 1));
    }
  }
  return out;
}

void Utf8ToCp437Wire(Utf8Decoder& dec, std::string_view in, std::string& out) {
  for (char ch : in) {
    auto b = static_cast<uint8_t>(ch);
    if (dec.pending > 0) {
      if ((b & 0xC0) == 0x80) {
        dec.code = (dec.code << 6) | (b & 0x3F);
        if (--dec.pending == 0) {
          // Overlong forms and surrogates are malformed: dropped.
          static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
          bool ok = dec.code >= kMin[dec.length] && dec.code <= 0x10FFFF &&
                    !(dec.code >= 0xD800 && dec.code <= 0xDFFF);
          if (ok) Finish(dec.code, out);
        }
        continue;
      }
      dec.pending = 0;  // broken sequence: drop it and look at this byte afresh
    }
    if (b < 0x80) {
      out.push_back(ch);
    } else if ((b & 0xE0) == 0xC0) {
      dec.code = b & 0x1F, dec.pending = 1, dec.length = 2;
    } else if ((b & 0xF0) == 0xE0) {
      dec.code = b & 0x0F, dec.pending = 2, dec.length = 3;
    } else if ((b & 0xF8) == 0xF0) {
      dec.code = b & 0x07, dec.pending = 3, dec.length = 4;
    }
    // Stray continuation bytes and 0xF8..0xFF are dropped.
  }
}

}  // namespace serial

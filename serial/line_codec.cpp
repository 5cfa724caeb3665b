#include "serial/line_codec.h"

#include <cstdint>

#include "text/cp437.h"

namespace serial {
namespace {

bool PassesAsIs(uint8_t b) {
  return b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 27;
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

}  // namespace serial

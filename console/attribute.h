// The local screen's attribute byte for a PC colour pair.
#pragma once

#include <cstdint>

namespace console {

// A foreground of 16..31 (blinking) or a background of 8..15 sets the blink bit.
constexpr uint8_t LocalAttribute(int fore, int back) {
  int v = fore <= 15 ? fore + 16 * back : (fore - 16) + 16 * (back + 8);
  return static_cast<uint8_t>(static_cast<unsigned>(v) & 0xFFu);
}

}  // namespace console

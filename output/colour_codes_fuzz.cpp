// Any bytes through the markup grammar: every token consumes something, tokens tile the
// text, and measuring a text never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "output/colour_codes.h"
#include "tests/support/fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  while (pos < text.size()) {
    output::MarkupToken t = output::NextMarkup(text, pos);
    if (t.pos != pos || t.len == 0 || t.pos + t.len > text.size()) std::abort();
    if (t.kind == output::MarkupToken::kColour && (t.fore < 0 || t.fore > 15 || t.back < 0 || t.back > 15)) std::abort();
    pos += t.len;
  }
  static testing_support::TestDoor door;
  std::string visible = output::VisibleText(door.door, text);
  (void)visible;
  return 0;
}

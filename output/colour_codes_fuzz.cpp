// Any bytes through the markup grammar: every token consumes something, tokens tile the
// text, measuring never fails, and printing into the local window (raw ANSI included) holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frame/exit_status.h"
#include "output/colour_codes.h"
#include "tests/support/fakes.h"

namespace {
size_t Occurrences(std::string_view text, std::string_view word) {
  size_t n = 0;
  for (size_t p = text.find(word); p != std::string_view::npos; p = text.find(word, p + 1)) ++n;
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  while (pos < text.size()) {
    output::MarkupToken t = output::NextMarkup(text, pos);
    if (t.pos != pos || t.len == 0 || t.pos + t.len > text.size()) std::abort();
    if (t.kind == output::MarkupToken::kColour && (t.fore < 0 || t.fore > 15 || t.back < 0 || t.back > 15))
      std::abort();
    pos += t.len;
  }

  testing_support::TestDoor door;
  door.door.st.GraphicsMode = 1;
  std::string visible = output::VisibleText(door.door.screen, text);
  if (visible.size() > text.size() + 64 * Occurrences(text, "@")) std::abort();
  // Every prompt the text may show is answered at once.
  for (size_t i = Occurrences(text, "@MORE@") + Occurrences(text, "@WAIT@"); i > 0; --i)
    door.terminal.Key("\r");
  try {
    output::ColourPrint(door.door.screen, text);
  } catch (const frame::ProgramEnd&) {
    std::abort();  // nothing in a printed text may end the door
  }
  return 0;
}

// Typed text from the sysop's terminal and a caller's UTF-8: any bytes convert without fault, at
// most one CP437 byte per character or bad byte, the same wherever reads split the input, and
// CP437 shown and read back is the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/cp437.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string cp = text::Utf8ToCp437(bytes);
  if (cp.size() > bytes.size()) std::abort();
  size_t cut = size ? data[0] % (size + 1) : 0;
  for (text::Unknown policy : {text::Unknown::kQuestionMark, text::Unknown::kDrop}) {
    text::Utf8Decoder dec(policy);
    std::string split;
    dec.Decode(std::string_view(bytes).substr(0, cut), split);
    dec.Decode(std::string_view(bytes).substr(cut), split);
    dec.Finish(split);
    if (split != text::Utf8ToCp437(bytes, policy)) std::abort();
  }
  std::string back = text::Utf8ToCp437(text::Cp437ToUtf8(bytes));
  for (size_t i = 0; i < bytes.size(); ++i) {
    char want = bytes[i] == '\0' ? ' ' : bytes[i];
    if (back.size() != bytes.size() || back[i] != want) std::abort();
  }
  return 0;
}

// Typed text from the sysop's terminal: any bytes convert without fault, one CP437 byte per
// character or bad byte, and CP437 shown and read back is the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string cp = text::Utf8ToCp437(bytes);
  if (cp.size() > bytes.size()) std::abort();
  std::string back = text::Utf8ToCp437(text::Cp437ToUtf8(bytes));
  for (size_t i = 0; i < bytes.size(); ++i) {
    char want = bytes[i] == '\0' ? ' ' : bytes[i];
    if (back.size() != bytes.size() || back[i] != want) std::abort();
  }
  return 0;
}

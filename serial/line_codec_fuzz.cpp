// Arbitrary bytes as incoming UTF-8, split in two: no crash, never more bytes out than in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "serial/line_codec.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t cut = size ? data[0] % (size + 1) : 0;
  text::Utf8Decoder dec(text::Unknown::kDrop);
  std::string out;
  dec.Decode(in.substr(0, cut), out);
  dec.Decode(in.substr(cut), out);
  if (out.size() > size) std::abort();
  (void)serial::Cp437ToWireUtf8(in);
  return 0;
}

// Arbitrary bytes as incoming UTF-8, split in two: no crash, never more bytes out than in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "serial/line_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t cut = size ? data[0] % (size + 1) : 0;
  serial::Utf8Decoder dec;
  std::string out;
  serial::Utf8ToCp437Wire(dec, in.substr(0, cut), out);
  serial::Utf8ToCp437Wire(dec, in.substr(cut), out);
  if (out.size() > size) std::abort();
  (void)serial::Cp437ToWireUtf8(in);
  return 0;
}

// Arbitrary bytes through the telnet decoder, in two pieces: no crash, bounded state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "serial/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t cut = size ? data[0] % (size + 1) : 0;
  serial::TelnetDecoder dec;
  std::string out, reply;
  serial::TelnetDecode(dec, in.substr(0, cut), out, reply);
  serial::TelnetDecode(dec, in.substr(cut), out, reply);
  if (out.size() > size || dec.subLength > serial::kMaxSubnegotiation) std::abort();
  std::string enc = serial::TelnetEncode(out);
  if (enc.size() < out.size()) std::abort();
  return 0;
}

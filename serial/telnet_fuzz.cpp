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
  if (size % 2) serial::TelnetGreeting(dec);  // as every line starts, or not
  std::string out, reply;
  serial::TelnetDecode(dec, in.substr(0, cut), out, reply);
  serial::TelnetDecode(dec, in.substr(cut), out, reply);
  if (out.size() > size || dec.subLength > serial::kMaxSubnegotiation) std::abort();
  // An answer only ever follows a three-byte request, and never twice for nothing changed.
  if (reply.size() > size || reply.size() % 3 != 0) std::abort();
  std::string enc = serial::TelnetEncode(out);
  if (enc.size() < out.size()) std::abort();
  return 0;
}

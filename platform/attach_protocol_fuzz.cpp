// Any bytes a client or a door might send: decoding and applying them never fails.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/attach_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::attach::Decoder d;
  std::vector<platform::attach::Message> out;
  d.Feed(std::string_view(reinterpret_cast<const char*>(data), size), out);
  platform::VideoBuffer screen;
  for (const auto& m : out) {
    platform::attach::ApplyScreen(m, screen);
    platform::attach::DecodeKey(m);
  }
  return 0;
}

// Whatever a caller types, line input ends with an answer within its limits and never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame/exit_status.h"
#include "input/line_input.h"
#include "platform/sysop_terminal.h"
#include "tests/support/fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  testing_support::TestDoor t;
  auto line = t.ConnectCaller();
  t.door.st.GraphicsMode = data[0] & 1;
  const bool chat = (data[0] & 2) != 0;
  const int maxLength = static_cast<int>(data[0] >> 2) % 8 - 1;  // -1 .. 6
  std::string typed(reinterpret_cast<const char*>(data + 1), size - 1);
  line->incoming.push_back({0, typed + "\r"});
  if (chat) {
    t.terminal.Key(platform::keys::F10);
    t.terminal.Key("\x1b", t.clock.MonotonicMs() + 60 * 1000);
    line->incoming.push_back({t.clock.MonotonicMs() + 61 * 1000, "\r"});
  }
  std::string answer;
  try {
    answer = input::GetInput(t.door.keys, "? ", maxLength, 14);
  } catch (const frame::ProgramEnd&) {
    return 0;  // inactivity or a lost line: a proper ending
  }
  if (maxLength > 0 && answer.size() > static_cast<size_t>(maxLength)) std::abort();
  if (maxLength == -1 && answer.size() > 1) std::abort();
  return 0;
}

// The sysop's function keys while line input waits.
#pragma once

#include <cstdint>
#include <string_view>

namespace frame {
struct Door;
}

namespace input {

// key: two characters, NUL then the scan code. deadlineMs: the waiting input's inactivity
// deadline on the monotonic clock, restarted after a shell.
void HandleSysopKey(frame::Door& d, std::string_view key, int64_t& deadlineMs);

}  // namespace input

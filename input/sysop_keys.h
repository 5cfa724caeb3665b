// The sysop's function keys while line input waits.
#pragma once

#include <cstdint>
#include <string_view>

namespace frame {
struct Keys;
}

namespace input {

// What a key asks of the reader that took it. kChat: F10, a chat, which only line input holds.
enum class SysopKeyAsks { kNothing, kChat };
// key: two characters, NUL then the scan code. deadlineMs: the waiting input's inactivity
// deadline on the monotonic clock, restarted after a shell.
SysopKeyAsks HandleSysopKey(frame::Keys& in, std::string_view key, int64_t& deadlineMs);

}  // namespace input

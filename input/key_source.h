// The one source of keys: every reader that waits for the caller or the sysop (line input,
// chat, the highlight bar, the local login, the listings) takes its keys from here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace frame {
struct Keys;
}

namespace input {

// Who typed a key. A sysop key is a two-character code (NUL, then the scan code) from the
// local keyboard or an attached sysop; it never enters an answer or a menu.
enum class KeyFrom { kNone, kLocal, kSysop, kCaller };

struct Key {
  KeyFrom from = KeyFrom::kNone;
  std::string text;
  bool Sysop() const { return from == KeyFrom::kSysop; }
  bool None() const { return from == KeyFrom::kNone; }
};

// The one place that tells a sysop key from a typed character.
bool IsSysopKey(std::string_view key);

// The checks every timed wait runs on each pass: minutes left and the warnings, the
// inactivity deadline, the status-line clock.
struct WaitChecks {
  int64_t deadlineMs = 0;  // inactivity deadline on the monotonic clock
  std::string lastClock;   // HH:MM last drawn
  int lastMinutes = 0;
};
// Deadline = now + InactivitySeconds; clock and minutes forgotten.
void StartWaitChecks(frame::Keys& in, WaitChecks& w);
// An accepted key restarts the inactivity period.
void RestartInactivity(frame::Keys& in, WaitChecks& w);

// One waiting reader: what it asks of each pass, and what the passes remember.
struct KeyWait {
  // Time, inactivity and the status-line clock on every pass (the local login times nobody).
  bool timed = true;
  // Bytes from the caller's line are keys too (the local login takes the keyboard only).
  bool fromCaller = true;
  WaitChecks checks;
  // Runs after the time checks; true ends the pass there and starts the next (chat's word wrap).
  std::function<bool()> afterTimeChecks;
};
void StartKeyWait(frame::Keys& in, KeyWait& w);

// Passes in the door's fixed order until a key comes, and hands it back: time checks and
// inactivity, the status-line clock, a local key (a sysop key or not), one byte from the
// caller, then a wait that wakes for the next key or what falls due. Ends the door (time up,
// inactivity, lost carrier, a signal) from inside, never returning then.
Key NextKey(frame::Keys& in, KeyWait& w);

// One look without waiting: the local key, else one byte from the caller (kNone: nothing).
Key PollKey(frame::Keys& in);

// One look at both sides without waiting, as a listing's abort check makes it: a local key
// and, when either side had something, one byte from the caller.
struct KeyLook {
  Key local;
  Key caller;
};
KeyLook LookAtKeys(frame::Keys& in);

}  // namespace input

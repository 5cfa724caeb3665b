// States that must never happen: stop at once, naming where, rather than run on corrupted.
#pragma once

namespace frame {

[[noreturn]] void InvariantFailed(const char* condition, const char* file, int line);

}  // namespace frame

#define SPLASH_INVARIANT(cond) \
  ((cond) ? static_cast<void>(0) : ::frame::InvariantFailed(#cond, __FILE__, __LINE__))

// A call whose only failure codes stand for states that must never happen (a window number
// other than the door's two, a window start-up did not define): anything but 0 stops the door.
#define SPLASH_MUST(call) SPLASH_INVARIANT((call) == 0)

// States that must never happen: stop at once, naming where, rather than run on corrupted.
#pragma once

namespace frame {

[[noreturn]] void InvariantFailed(const char* condition, const char* file, int line);

}  // namespace frame

#define SPLASH_INVARIANT(cond) \
  ((cond) ? static_cast<void>(0) : ::frame::InvariantFailed(#cond, __FILE__, __LINE__))

// The monotonic clock every wait reads, from files/ up: the door's clock (platform::Clock) is
// one, so a test's fake clock drives the lock's wait as it drives the door's other waits.
#pragma once

#include <cstdint>

namespace files {

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual int64_t MonotonicMs() const = 0;  // never steps; for deadlines and waits
  // Waits ms: the pause between two looks at something no descriptor tells of (a lock, the
  // kernel's output queue). A fake clock moves on by ms instead.
  virtual void Pause(int ms) = 0;
};

// CLOCK_MONOTONIC and a sleeping poll: the one reading of the machine's monotonic clock.
MonotonicClock& SystemMonotonicClock();

}  // namespace files

#include "files/monotonic_clock.h"

#include <poll.h>

#include <ctime>

namespace files {

namespace {

class SystemMonotonic : public MonotonicClock {
 public:
  int64_t MonotonicMs() const override {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  void Pause(int ms) override { poll(nullptr, 0, ms > 0 ? ms : 0); }
};

}  // namespace

MonotonicClock& SystemMonotonicClock() {
  static SystemMonotonic clock;
  return clock;
}

}  // namespace files

// Time as the door sees it: the wall clock for texts, a monotonic clock for durations.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "files/monotonic_clock.h"

namespace platform {

struct WallTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// The door's one clock: every reading of time goes through one (the monotonic part, with its
// pause, is what the waits below the door use too).
class Clock : public files::MonotonicClock {
 public:
  virtual WallTime Now() const = 0;  // local time of day and date
};

// Local time through localtime_r; the monotonic clock is the system's.
class SystemClock : public Clock {
 public:
  WallTime Now() const override;
  int64_t MonotonicMs() const override { return files::SystemMonotonicClock().MonotonicMs(); }
  void Pause(int ms) override { files::SystemMonotonicClock().Pause(ms); }

 private:
  // The local time of the last second asked for: the status line asks on every printed line.
  mutable time_t lastSecond_ = -1;
  mutable WallTime last_{};
};

// The machine's clock, for the parts a program builds before its own clock is at hand.
Clock& TheSystemClock();

inline int SecondsPastMidnight(const WallTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; }
std::string TimeText(const WallTime& t);  // "HH:MM:SS"
std::string DateText(const WallTime& t);  // "MM-DD-YYYY"

}  // namespace platform

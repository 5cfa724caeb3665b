// Time as the door sees it: the wall clock for texts, a monotonic clock for durations.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

struct WallTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime Now() const = 0;         // local time of day and date
  virtual int64_t MonotonicMs() const = 0;  // never steps; for deadlines and waits
};

// Local time through localtime_r and CLOCK_MONOTONIC.
class SystemClock : public Clock {
 public:
  WallTime Now() const override;
  int64_t MonotonicMs() const override;

 private:
  // The local time of the last second asked for: the status line asks on every printed line.
  mutable time_t lastSecond_ = -1;
  mutable WallTime last_{};
};

inline int SecondsPastMidnight(const WallTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; }
std::string TimeText(const WallTime& t);  // "HH:MM:SS"
std::string DateText(const WallTime& t);  // "MM-DD-YYYY"

}  // namespace platform

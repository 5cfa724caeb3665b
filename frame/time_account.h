// The caller's minutes behind the minute-of-day fields of the door state.
#pragma once

#include <cstdint>

namespace frame {

// When the door started and the minute the time ends, both counted from the midnight
// before the start, so passing midnight needs no wrap.
struct TimeAccount {
  bool started = false;
  int64_t startMonoMs = 0;   // monotonic clock at the start
  int startSecondOfDay = 0;  // wall clock at the start
  int64_t endMinute = 0;     // minutes after the start day's midnight; may exceed 1440
};

}  // namespace frame

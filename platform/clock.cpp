#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace platform {

WallTime SystemClock::Now() const {
  time_t t = time(nullptr);
  if (t == lastSecond_) return last_;
  struct tm tm {};
  localtime_r(&t, &tm);
  last_ = WallTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  lastSecond_ = t;
  return last_;
}

Clock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

std::string TimeText(const WallTime& t) {
  char buf[16];
  snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

std::string DateText(const WallTime& t) {
  char buf[16];
  snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

}  // namespace platform

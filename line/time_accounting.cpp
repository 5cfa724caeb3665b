#include "line/time_accounting.h"

#include <string>

#include "frame/door.h"
#include "platform/clock.h"

namespace line {

namespace {

constexpr int kDayMinutes = 1440;

// The minute-of-day form the drop files and the status line know.
int MinuteOfDay(int64_t minute) {
  int64_t m = minute % kDayMinutes;
  return static_cast<int>(m < 0 ? m + kDayMinutes : m);
}

// Minutes since the start day's midnight, carried forward by the monotonic clock, so
// neither midnight nor a clock step changes how much time the caller has.
int64_t NowMinute(const frame::Door& d) {
  int64_t elapsedMs = d.pf.clock.MonotonicMs() - d.time.startMonoMs;
  if (elapsedMs < 0) elapsedMs = 0;
  return (static_cast<int64_t>(d.time.startSecondOfDay) * 1000 + elapsedMs) / 60000;
}

}  // namespace

void StartTimeAccount(frame::Door& d, int grantedMinutes) {
  platform::WallTime now = d.pf.clock.Now();
  auto& t = d.time;
  t.started = true;
  t.startMonoMs = d.pf.clock.MonotonicMs();
  t.startSecondOfDay = platform::SecondsPastMidnight(now);
  // A point in time, not a minute of the day: a grant of a day or more, or an end minute
  // the clock passes unseen, must not come out as a fresh day of time.
  t.endMinute = t.startSecondOfDay / 60 + static_cast<int64_t>(grantedMinutes);
  d.st.EndMinute = MinuteOfDay(t.endMinute);
  int minutes = 0;
  CalcMinutesLeft(d, minutes);
  d.st.MinutesLeft = minutes;
  d.st.DoorStartTime = platform::TimeText(now).substr(0, 5);
}

int64_t MsToNextMinuteLeft(const frame::Door& d) {
  if (!d.time.started) return -1;
  int64_t elapsedMs = d.pf.clock.MonotonicMs() - d.time.startMonoMs;
  if (elapsedMs < 0) elapsedMs = 0;
  int64_t into = (static_cast<int64_t>(d.time.startSecondOfDay) * 1000 + elapsedMs) % 60000;
  return 60000 - into;
}

void CalcMinutesLeft(frame::Door& d, int& minutes) {
  // Before a reader has started the account there is nothing to count down from.
  if (!d.time.started) {
    minutes = d.st.MinutesLeft;
    return;
  }
  minutes = static_cast<int>(d.time.endMinute - NowMinute(d));
}

int MinutesLeftNow(frame::Door& d) {
  int minutes = 0;
  CalcMinutesLeft(d, minutes);
  return minutes;
}

void CreditChatTime(frame::Door& d, int64_t chatStartMs) {
  int64_t elapsedMs = d.pf.clock.MonotonicMs() - chatStartMs;
  int minutes = elapsedMs > 0 ? static_cast<int>(elapsedMs / 60000) : 0;
  if (minutes == 0) return;
  d.st.CreditMinutes += minutes;
  if (d.time.started) {
    d.time.endMinute += minutes;
    d.st.EndMinute = MinuteOfDay(d.time.endMinute);
  } else {
    d.st.EndMinute = MinuteOfDay(static_cast<int64_t>(d.st.EndMinute) + minutes);
    d.st.MinutesLeft += minutes;
  }
}

}  // namespace line

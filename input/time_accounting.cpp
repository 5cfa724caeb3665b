#include "input/time_accounting.h"

#include <string>

#include "door/closing.h"
#include "door/door.h"
#include "output/output_primitives.h"
#include "platform/clock.h"

namespace input {

namespace {

constexpr int kDayMinutes = 1440;

// The minute-of-day form the drop files and the status line know.
int MinuteOfDay(int64_t minute) {
  int64_t m = minute % kDayMinutes;
  return static_cast<int>(m < 0 ? m + kDayMinutes : m);
}

// Minutes since the start day's midnight, carried forward by the monotonic clock, so
// neither midnight nor a clock step changes how much time the caller has.
int64_t NowMinute(const door::Door& d) {
  int64_t elapsedMs = d.pf.clock.MonotonicMs() - d.time.startMonoMs;
  if (elapsedMs < 0) elapsedMs = 0;
  return (static_cast<int64_t>(d.time.startSecondOfDay) * 1000 + elapsedMs) / 60000;
}

void Warn(door::Door& d, int minutes, const char* text) {
  if (d.st.LastWarning == minutes) return;
  d.st.TimeCheckGuard = "N";
  output::NewLines(d, 1);
  output::DoorPrint(d, text, 1, 1, 12);
  d.st.LastWarning = minutes;
}

}  // namespace

void StartTimeAccount(door::Door& d, int grantedMinutes) {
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

void CalcMinutesLeft(door::Door& d, int& minutes) {
  // Before a reader has started the account there is nothing to count down from.
  if (!d.time.started) {
    minutes = d.st.MinutesLeft;
    return;
  }
  minutes = static_cast<int>(d.time.endMinute - NowMinute(d));
}

int MinutesLeftNow(door::Door& d) {
  int minutes = 0;
  CalcMinutesLeft(d, minutes);
  return minutes;
}

void CheckTimeWarnings(door::Door& d, int minutesLeft) {
  if (minutesLeft == 5) Warn(d, 5, "You have 5 minutes remaining.");
  if (minutesLeft == 3) Warn(d, 3, "You have 3 minutes remaining.");
  if (minutesLeft == 1) Warn(d, 1, "You have 1 minute remaining.");
  if (d.st.LastWarning != 99 && minutesLeft <= 0) {
    output::NewLines(d, 2);
    d.st.TimeCheckGuard = "N";
    d.st.LastWarning = 99;
    output::DoorPrint(d, "Sorry, but your time is up!", 1, 1, 12);
    door::CloseDoor(d);
  }
}

void CreditChatTime(door::Door& d, int64_t chatStartMs) {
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

}  // namespace input

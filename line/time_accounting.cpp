#include "line/time_accounting.h"

#include <string>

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
int64_t NowMinute(const frame::Minutes& m) {
  int64_t elapsedMs = m.clock.MonotonicMs() - m.account.startMonoMs;
  if (elapsedMs < 0) elapsedMs = 0;
  return (static_cast<int64_t>(m.account.startSecondOfDay) * 1000 + elapsedMs) / 60000;
}

}  // namespace

void StartTimeAccount(frame::Minutes& m, int grantedMinutes) {
  platform::WallTime now = m.clock.Now();
  auto& t = m.account;
  t.started = true;
  t.startMonoMs = m.clock.MonotonicMs();
  t.startSecondOfDay = platform::SecondsPastMidnight(now);
  // A point in time, not a minute of the day: a grant of a day or more, or an end minute
  // the clock passes unseen, must not come out as a fresh day of time.
  t.endMinute = t.startSecondOfDay / 60 + static_cast<int64_t>(grantedMinutes);
  m.EndMinute = MinuteOfDay(t.endMinute);
  int minutes = 0;
  CalcMinutesLeft(m, minutes);
  m.MinutesLeft = minutes;
  m.DoorStartTime = platform::TimeText(now).substr(0, 5);
}

int64_t MsToNextMinuteLeft(const frame::Minutes& m) {
  if (!m.account.started) return -1;
  int64_t elapsedMs = m.clock.MonotonicMs() - m.account.startMonoMs;
  if (elapsedMs < 0) elapsedMs = 0;
  int64_t into = (static_cast<int64_t>(m.account.startSecondOfDay) * 1000 + elapsedMs) % 60000;
  return 60000 - into;
}

void CalcMinutesLeft(const frame::Minutes& m, int& minutes) {
  // Before a reader has started the account there is nothing to count down from.
  if (!m.account.started) {
    minutes = m.MinutesLeft;
    return;
  }
  minutes = static_cast<int>(m.account.endMinute - NowMinute(m));
}

int MinutesLeftNow(const frame::Minutes& m) {
  int minutes = 0;
  CalcMinutesLeft(m, minutes);
  return minutes;
}

void CreditChatTime(frame::Minutes& m, int64_t chatStartMs) {
  int64_t elapsedMs = m.clock.MonotonicMs() - chatStartMs;
  int minutes = elapsedMs > 0 ? static_cast<int>(elapsedMs / 60000) : 0;
  if (minutes == 0) return;
  m.CreditMinutes += minutes;
  if (m.account.started) {
    m.account.endMinute += minutes;
    m.EndMinute = MinuteOfDay(m.account.endMinute);
  } else {
    m.EndMinute = MinuteOfDay(static_cast<int64_t>(m.EndMinute) + minutes);
    m.MinutesLeft += minutes;
  }
}

}  // namespace line

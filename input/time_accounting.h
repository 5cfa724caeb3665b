// The caller's minutes: an absolute deadline behind the minute-of-day fields of the door state.
#pragma once

#include <cstdint>

namespace door { struct Door; }

namespace input {

// Kept beside the door state: when the door started and the minute the time ends,
// both counted from the midnight before the start, so passing midnight needs no wrap.
struct TimeAccount {
  bool started = false;
  int64_t startMonoMs = 0;   // monotonic clock at the start
  int startSecondOfDay = 0;  // wall clock at the start
  int64_t endMinute = 0;     // minutes after the start day's midnight; may exceed 1440
};

// Completion step of the readers: EndMinute from now + granted, MinutesLeft, DoorStartTime.
void StartTimeAccount(door::Door& d, int grantedMinutes);
void CalcMinutesLeft(door::Door& d, int& minutes);
int MinutesLeftNow(door::Door& d);
void CheckTimeWarnings(door::Door& d, int minutesLeft);
// chatStartMs: monotonic clock when the chat began.
void CreditChatTime(door::Door& d, int64_t chatStartMs);

}  // namespace input

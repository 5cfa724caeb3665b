// The caller's minutes, counted on an absolute deadline.
#pragma once

#include <cstdint>

namespace frame {
struct Door;
}

namespace line {

// Completion step of the readers: EndMinute from now + granted, MinutesLeft, DoorStartTime.
void StartTimeAccount(frame::Door& d, int grantedMinutes);
// Milliseconds until the minutes left next change; -1 before the account started.
int64_t MsToNextMinuteLeft(const frame::Door& d);
void CalcMinutesLeft(frame::Door& d, int& minutes);
int MinutesLeftNow(frame::Door& d);
// chatStartMs: monotonic clock when the chat began.
void CreditChatTime(frame::Door& d, int64_t chatStartMs);

}  // namespace line

// The caller's minutes, counted on an absolute deadline.
#pragma once

#include <cstdint>

#include "frame/link.h"

namespace line {

// Completion step of the readers: EndMinute from now + granted, MinutesLeft, DoorStartTime.
void StartTimeAccount(frame::Minutes& m, int grantedMinutes);
// Milliseconds until the minutes left next change; -1 before the account started.
int64_t MsToNextMinuteLeft(const frame::Minutes& m);
void CalcMinutesLeft(const frame::Minutes& m, int& minutes);
int MinutesLeftNow(const frame::Minutes& m);
// chatStartMs: monotonic clock when the chat began.
void CreditChatTime(frame::Minutes& m, int64_t chatStartMs);

}  // namespace line

// The caller's minutes, counted on an absolute deadline.
#pragma once

#include <cstdint>

namespace frame { struct Door; }

namespace line {

// Completion step of the readers: EndMinute from now + granted, MinutesLeft, DoorStartTime.
void StartTimeAccount(frame::Door& d, int grantedMinutes);
void CalcMinutesLeft(frame::Door& d, int& minutes);
int MinutesLeftNow(frame::Door& d);
// chatStartMs: monotonic clock when the chat began.
void CreditChatTime(frame::Door& d, int64_t chatStartMs);

}  // namespace line

#include "input/time_accounting.h"

#include "door/door.h"

namespace input {

void StartTimeAccount(door::Door&, int) {}
void CalcMinutesLeft(door::Door& d, int& minutes) { minutes = d.st.MinutesLeft; }
int MinutesLeftNow(door::Door& d) { return d.st.MinutesLeft; }
void CheckTimeWarnings(door::Door&, int) {}
void CreditChatTime(door::Door&, int64_t) {}

}  // namespace input

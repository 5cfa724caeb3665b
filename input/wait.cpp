#include "input/wait.h"

#include "door/door.h"

namespace input {

void WaitStep(door::Door&, int) {}
int MsToNextSecond(door::Door&) { return 1000; }

}  // namespace input

// The caller's warnings as the time runs out, and the end when it has.
#pragma once

#include "frame/keys.h"

namespace input {

// Warns once at 5, 3 and 1 minutes; at 0 or below says so and closes the door.
void CheckTimeWarnings(frame::Keys& in, int minutesLeft);

}  // namespace input

// The caller's warnings as the time runs out, and the end when it has.
#pragma once

namespace frame {
struct Door;
}

namespace output {

// Warns once at 5, 3 and 1 minutes; at 0 or below says so and closes the door.
void CheckTimeWarnings(frame::Door& d, int minutesLeft);

}  // namespace output

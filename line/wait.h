// One blocking step of every wait loop: show the screen, move serial bytes, sleep in poll().
#pragma once

#include <cstdint>

namespace frame { struct Door; }

namespace line {

// Presents the local screen, services the serial driver and blocks until a key, a serial
// byte, a signal or at most maxMs (capped at the next whole second) passes.
// A pending SIGHUP, SIGTERM or SIGINT ends the door the way a lost carrier does: nobody
// answers any more, and the board wants its drop file back at once.
void WaitStep(frame::Door& d, int maxMs);
// Milliseconds to the next whole second of the monotonic clock (1..1000).
int MsToNextSecond(frame::Door& d);

}  // namespace line

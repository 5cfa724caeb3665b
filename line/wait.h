// One blocking step of every wait loop: show the screen, move serial bytes, sleep in poll().
#pragma once

#include <cstdint>

#include "frame/link.h"

namespace line {

// What a wait is for. A reader of keys must not sleep on input the step itself just took
// in (keys an attached sysop sent and, for a reader of the caller's bytes too, bytes the
// line service moved into the receive ring); other waits (a delay, output draining) leave
// that input for its reader.
enum class WaitFor { kTime, kLocalKeys, kKeys };

// Presents the local screen, services the serial driver and blocks until a key, a serial
// byte, a signal, maxMs (none when negative) or what falls due next (MsToNextDue) passes.
// A pending SIGHUP, SIGTERM or SIGINT ends the door the way a lost carrier does: nobody
// answers any more, and the board wants its drop file back at once.
void WaitStep(frame::Link& l, int maxMs, WaitFor what = WaitFor::kTime);
// Milliseconds until something a wait must wake for without an event: the next minute of
// the wall clock (the status line's HH:MM) or of the minutes left (the time check); the
// next whole second while a line's carrier can only be learnt by asking its modem lines.
int MsToNextDue(frame::Link& l);

}  // namespace line

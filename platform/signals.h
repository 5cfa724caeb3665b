// SIGHUP, SIGTERM and SIGINT become flags the wait loop turns into an ending; SIGPIPE is ignored.
#pragma once

namespace platform {

void InstallSignalHandlers();
// The descriptor that becomes readable when a signal arrived (self-pipe), -1 before install.
int SignalFd();
bool HangupPending();     // SIGHUP: treat as lost carrier
bool TerminatePending();  // SIGTERM or SIGINT: close the door
// Empties the self-pipe once the waiter saw it readable; the flags stay set.
void DrainSignalFd();
void ClearSignalsForTest();

}  // namespace platform

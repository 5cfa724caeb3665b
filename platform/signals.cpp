#include "platform/signals.h"

namespace platform {

void InstallSignalHandlers() {}
int SignalFd() { return -1; }
bool HangupPending() { return false; }
bool TerminatePending() { return false; }
void ClearSignalsForTest() {}

}  // namespace platform

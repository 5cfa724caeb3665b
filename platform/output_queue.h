// Waiting for the kernel to send what a line still holds, bounded: tcdrain could block for
// ever on a stalled line.
#pragma once

#include <functional>

#include "platform/clock.h"

namespace platform {

// Returns when fd's output queue (TIOCOUTQ: terminals and TCP sockets) is empty, when the
// queue cannot be asked for, when farEndGone() says so, or after timeoutMs by the clock.
void WaitOutputQueueEmpty(int fd, int timeoutMs, const std::function<bool()>& farEndGone, Clock& clock);

}  // namespace platform

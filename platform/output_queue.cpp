#include "platform/output_queue.h"

#include <sys/ioctl.h>

#include <cstdint>

namespace platform {

void WaitOutputQueueEmpty(int fd, int timeoutMs, const std::function<bool()>& farEndGone, Clock& clock) {
  int64_t deadline = clock.MonotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    if (farEndGone()) return;
    int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0) return;
    clock.Pause(static_cast<int>(left < 10 ? left : 10));
  }
}

}  // namespace platform

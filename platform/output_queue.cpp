#include "platform/output_queue.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <ctime>

namespace platform {
namespace {

int64_t NowMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

void WaitOutputQueueEmpty(int fd, int timeoutMs, const std::function<bool()>& farEndGone) {
  int64_t deadline = NowMs() + (timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    if (farEndGone()) return;
    int64_t left = deadline - NowMs();
    if (left <= 0) return;
    poll(nullptr, 0, static_cast<int>(left < 10 ? left : 10));
  }
}

}  // namespace platform

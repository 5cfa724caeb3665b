#include "platform/waiter.h"

#include <poll.h>

namespace platform {

void PollWaiter::Wait(const std::vector<WaitFd>& fds, int timeoutMs) {
  std::vector<pollfd> p;
  for (const auto& f : fds) {
    if (f.fd < 0) continue;
    short ev = 0;
    if (f.read) ev |= POLLIN;
    if (f.write) ev |= POLLOUT;
    p.push_back(pollfd{f.fd, ev, 0});
  }
  poll(p.data(), p.size(), timeoutMs);
}

}  // namespace platform

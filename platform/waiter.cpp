#include "platform/waiter.h"

#include <cerrno>
#include <poll.h>

#include "platform/signals.h"

namespace platform {

void PollWaiter::Wait(const std::vector<WaitFd>& fds, int timeoutMs) {
  std::vector<pollfd> p;
  p.reserve(fds.size() + 1);
  int sig = SignalFd();
  bool sigListed = false;
  for (const auto& f : fds) {
    if (f.fd < 0) continue;
    short ev = 0;
    if (f.read) ev |= POLLIN;
    if (f.write) ev |= POLLOUT;
    if (f.fd == sig) sigListed = true;
    p.push_back(pollfd{f.fd, ev, 0});
  }
  if (sig >= 0 && !sigListed) p.push_back(pollfd{sig, POLLIN, 0});
  // A signal interrupting poll is itself the event: return and let the caller look at the flags.
  int r = poll(p.data(), p.size(), timeoutMs < 0 ? 0 : timeoutMs);
  if (r < 0 && errno != EINTR) return;
  if (sig >= 0) {
    for (const auto& q : p) {
      if (q.fd == sig && (q.revents & POLLIN)) DrainSignalFd();
    }
  }
}

}  // namespace platform

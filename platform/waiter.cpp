#include "platform/waiter.h"

#include <poll.h>

#include <cerrno>
#include <cstddef>

#include "platform/signals.h"

namespace platform {

void PollWaiter::Wait(const std::vector<WaitFd>& fds, int timeoutMs) {
  std::vector<pollfd> p;
  std::vector<short*> ready;
  p.reserve(fds.size() + 1);
  ready.reserve(fds.size() + 1);
  int sig = SignalFd();
  bool sigListed = false;
  for (const auto& f : fds) {
    if (f.fd < 0) continue;
    short ev = 0;
    if (f.read) ev |= POLLIN;
    if (f.write) ev |= POLLOUT;
    if (f.fd == sig) sigListed = true;
    p.push_back(pollfd{f.fd, ev, 0});
    ready.push_back(f.ready);
  }
  if (sig >= 0 && !sigListed) {
    p.push_back(pollfd{sig, POLLIN, 0});
    ready.push_back(nullptr);
  }
  // A signal interrupting poll is itself the event: return and let the caller look at the flags.
  int r = poll(p.data(), p.size(), timeoutMs < 0 ? 0 : timeoutMs);
  if (r < 0) {
    // Nothing was learnt: every owner looks again.
    for (short* s : ready)
      if (s != nullptr) *s = kReadyUnknown;
    return;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    if (ready[i] != nullptr) *ready[i] = p[i].revents;
    if (p[i].fd == sig && (p[i].revents & POLLIN)) DrainSignalFd();
  }
}

}  // namespace platform

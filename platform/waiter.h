// Blocking until something happens, instead of spinning.
#pragma once

#include <poll.h>

#include <vector>

namespace platform {

// What a wait learnt of a descriptor: nothing yet (no wait that reports has run since it was
// listed, so it must be looked at), or the events poll reported (0: nothing was ready).
constexpr short kReadyUnknown = -1;

struct WaitFd {
  int fd = -1;
  bool read = true;
  bool write = false;
  // When set, the wait stores here what poll reported for the descriptor, so its owner looks
  // (with a system call) only at what can be ready.
  short* ready = nullptr;
};

// True when a descriptor may have something to read: unknown, readable, hung up or in error.
inline bool MayRead(short ready) {
  return ready == kReadyUnknown || (ready & (POLLIN | POLLPRI | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Block until one of the descriptors is ready, a signal arrives, or timeoutMs passes.
  virtual void Wait(const std::vector<WaitFd>& fds, int timeoutMs) = 0;
};

class PollWaiter : public Waiter {
 public:
  void Wait(const std::vector<WaitFd>& fds, int timeoutMs) override;
};

}  // namespace platform

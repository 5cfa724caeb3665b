// Blocking until something happens, instead of spinning.
#pragma once

#include <vector>

namespace platform {

struct WaitFd {
  int fd = -1;
  bool read = true;
  bool write = false;
};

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

#include "platform/frame_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace platform {

FrameTimer::~FrameTimer() {
  if (fd_ >= 0) ::close(fd_);
}

bool FrameTimer::Arm(int64_t inMs) {
  if (fd_ < 0) fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) return false;
  if (armed_) return true;
  struct itimerspec when {};
  inMs = std::max<int64_t>(inMs, 1);
  when.it_value.tv_sec = static_cast<time_t>(inMs / 1000);
  when.it_value.tv_nsec = static_cast<long>(inMs % 1000) * 1000000;
  if (timerfd_settime(fd_, 0, &when, nullptr) != 0) return false;
  armed_ = true;
  return true;
}

void FrameTimer::Clear() {
  if (!armed_) return;
  struct itimerspec off {};
  (void)timerfd_settime(fd_, 0, &off, nullptr);  // disarming a timer we made cannot fail
  uint64_t expirations = 0;
  (void)!::read(fd_, &expirations, sizeof expirations);  // EAGAIN when it had not fired
  armed_ = false;
}

}  // namespace platform

// A one-shot timer a wait can block on: wakes the door when a gathered screen frame is due.
#pragma once

#include <cstdint>

namespace platform {

class FrameTimer {
 public:
  FrameTimer() = default;
  ~FrameTimer();
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;

  // Fires once in inMs (at least 1 ms); an armed timer keeps its first time. False when no
  // timer could be made: the caller then draws on its next wait instead.
  bool Arm(int64_t inMs);
  // Disarms it and takes a firing that was not read yet.
  void Clear();
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool armed_ = false;
};

}  // namespace platform

// The far end of a line or socket a benchmark writes to: read on its own thread until stopped,
// counting the bytes, so the writer never blocks on a full kernel buffer.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <thread>

class DrainThread {
 public:
  explicit DrainThread(int fd)
      : thread_([this, fd] {
          char buf[65536];
          while (!stop_.load()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t r = ::read(fd, buf, sizeof buf);
            if (r <= 0) break;
            bytes_ += static_cast<size_t>(r);
          }
        }) {}
  ~DrainThread() {
    stop_ = true;
    thread_.join();
  }
  DrainThread(const DrainThread&) = delete;
  DrainThread& operator=(const DrainThread&) = delete;
  size_t Bytes() const { return bytes_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<size_t> bytes_{0};
  std::thread thread_;  // last: starts once the counters exist
};

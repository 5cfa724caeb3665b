// An exclusive advisory lock that serialises writers of shared files across nodes.
#pragma once

#include <string>
#include <string_view>

#include "files/monotonic_clock.h"

namespace files {

// Takes an exclusive fcntl write lock (open-file-description lock where the kernel has it) on the
// lock file, resolved as ResolvePath says, released by the destructor. A write lock needs the file
// open for writing, so only a user who may write the lock file can hold it; reading it is not
// enough. A missing lock file is created 0600; when guarded names a data file its group may write,
// 0660 with that file's group, so every node that may write the data may take the lock. The lock
// file is never reached through a symbolic link and must be a plain file, so a planted link or
// device never makes the door create or open anything else. A lock file others may read (older
// versions made it 0644) is replaced by a private one under the lock, since a reader could hold
// a read lock that keeps every save out. Waits for another holder at most
// waitMs by the clock given (the door's; the system's by default); when the lock is not held, Error() says
// why ("path: reason", with the reason the system gave).
class FileLock {
 public:
  explicit FileLock(std::string_view lockPath, int waitMs = 10000, std::string_view guarded = {},
                    MonotonicClock& clock = SystemMonotonicClock());
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

 private:
  int Open(const std::string& path, std::string_view guarded);
  int fd_ = -1;
  std::string error_;
};

}  // namespace files

// An exclusive advisory lock that serialises writers of shared files across nodes.
#pragma once

#include <string>
#include <string_view>

namespace files {

// Takes flock(LOCK_EX) on the lock file (resolved as ResolvePath says, created 0644 less the
// umask when missing), released by the destructor. The lock file is opened without following a
// symbolic link and must be a plain file, so a planted link or device never makes the door create
// or open anything else. Waits for another holder at most waitMs; when the lock is not held,
// Error() says why ("path: reason", with the reason the system gave).
class FileLock {
 public:
  explicit FileLock(std::string_view lockPath, int waitMs = 10000);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace files

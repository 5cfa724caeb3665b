#include "files/lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

#include "files/file_error.h"
#include "files/paths.h"

namespace files {

namespace {

int64_t NowMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// O_NONBLOCK: a FIFO planted at the name cannot hold the open up.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

}  // namespace

FileLock::FileLock(std::string_view lockPath, int waitMs) {
  std::string path = ResolvePath(lockPath);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0644);
  int err = errno;
  // A lock file another user created may be read-only for us; flock works on that too. When
  // there is none and the folder refuses a new one, the first reason is the true one.
  if (fd < 0 && err == EACCES) {
    fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0 && errno != ENOENT) err = errno;
  }
  if (fd < 0) {
    error_ = err == ELOOP ? FileError(path, "is a symbolic link; the lock must be a plain file")
                          : FileError(path, err);
    return;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = FileError(path, "is not a plain file; the lock must be one");
    ::close(fd);
    return;
  }
  int64_t deadline = NowMs() + waitMs;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error_ = FileError(path, errno);
      break;
    }
    int64_t left = deadline - NowMs();
    if (left <= 0) {
      std::string waited = waitMs >= 1000 ? " after " + std::to_string(waitMs / 1000) + " seconds" : "";
      error_ = FileError(path, "still locked by another program" + waited);
      break;
    }
    poll(nullptr, 0, static_cast<int>(left < 20 ? left : 20));
  }
  ::close(fd);
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

}  // namespace files

#include "files/descriptor.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_error.h"

namespace files {

namespace {

// The path refusing a symbolic link in any component, so a folder swapped for a link after
// FollowLinks looked is refused too. Where the kernel (or a system-call filter) has no openat2,
// only the last component is guarded.
int OpenWithoutLinks(const std::string& path, int flags, mode_t mode) {
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = RESOLVE_NO_SYMLINKS;
  int fd;
  do {
    fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
  return ::open(path.c_str(), flags, mode);
}

}  // namespace

int OpenPlainFile(const std::string& path, int flags, mode_t mode, std::string* error, int* openErrno,
                  struct stat* st) {
  if (openErrno) *openErrno = 0;
  int fd = OpenWithoutLinks(path, flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd < 0) {
    if (openErrno) *openErrno = errno;
    Fail(error, FileError(path, errno));
    return -1;
  }
  struct stat own {};
  struct stat& s = st ? *st : own;
  const char* refused = nullptr;
  if (fstat(fd, &s) != 0) {
    int err = errno;
    ::close(fd);
    Fail(error, FileError(path, err));
    return -1;
  }
  if (S_ISDIR(s.st_mode))
    refused = "is a folder";
  else if (!S_ISREG(s.st_mode))
    refused = "is not a plain file";
  if (refused) {
    ::close(fd);
    Fail(error, FileError(path, refused));
    return -1;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) (void)fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);  // a plain file never blocks anyway
  return fd;
}

bool ReadToEnd(int fd, std::string& out, int& err) {
  // A page: a larger buffer on the stack is touched whole by the build's stack-clash probes
  // and then stays in every node's private memory (64 KiB of it did).
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace files

#include "files/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_error.h"

namespace files {

int OpenPlainFile(const std::string& path, int flags, mode_t mode, std::string* error, int* openErrno,
                  struct stat* st) {
  if (openErrno) *openErrno = 0;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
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
  char buf[65536];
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

#include "files/read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/descriptor.h"
#include "files/file_error.h"
#include "files/paths.h"

namespace files {

int OpenForReading(std::string_view name, std::string* error, bool* missing, std::string* opened) {
  if (missing) *missing = false;
  std::string path;
  if (!FollowLinks(ResolvePath(name), path, error)) return -1;
  if (opened) *opened = path;
  // O_NOFOLLOW: a link put in place after FollowLinks looked is refused, not followed.
  // O_NONBLOCK: opening a FIFO or a device must not wait for a writer or a carrier.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT && missing) *missing = true;
    else Fail(error, FileError(path, err));
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    Fail(error, FileError(path, err));
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail(error, FileError(path, "is a folder"));
    return -1;
  }
  // A FIFO or a device planted where a file belongs would hold the door (and the caller's
  // line) for as long as nobody writes to it.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    Fail(error, FileError(path, "is not a plain file"));
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // a plain file never blocks anyway
  return fd;
}

bool ReadWholeFile(std::string_view name, std::string& out, std::string* error, bool* missing) {
  out.clear();
  std::string path;
  int fd = OpenForReading(name, error, missing, &path);
  if (fd < 0) return missing && *missing;
  int err = 0;
  bool ok = ReadToEnd(fd, out, err);
  ::close(fd);
  if (!ok) {
    out.clear();
    return Fail(error, FileError(path, err));
  }
  return true;
}

}  // namespace files

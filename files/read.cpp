#include "files/read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/descriptor.h"
#include "files/file_error.h"
#include "files/paths.h"

namespace files {

bool ReadWholeFile(std::string_view name, std::string& out, std::string* error, bool* missing) {
  out.clear();
  if (missing) *missing = false;
  std::string path;
  if (!FollowLinks(ResolvePath(name), path, error)) return false;
  // O_NOFOLLOW: a link put in place after FollowLinks looked is refused, not followed.
  // O_NONBLOCK: opening a FIFO or a device must not wait for a writer or a carrier.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT && missing) {
      *missing = true;
      return true;
    }
    return Fail(error, FileError(path, err));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return Fail(error, FileError(path, err));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Fail(error, FileError(path, "is a folder"));
  }
  // A FIFO or a device planted where a file belongs would hold the door (and the caller's
  // line) for as long as nobody writes to it.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(error, FileError(path, "is not a plain file"));
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // a plain file never blocks anyway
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

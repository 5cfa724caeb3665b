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
  std::string problem;
  int err = 0;
  int fd = OpenPlainFile(path, O_RDONLY, 0, &problem, &err);
  if (fd < 0) {
    if (err == ENOENT && missing)
      *missing = true;
    else
      Fail(error, problem);
  }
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

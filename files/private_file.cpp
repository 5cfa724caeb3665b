#include "files/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/descriptor.h"
#include "files/file_error.h"

namespace files {

bool WritePrivateFile(std::string_view name, std::string_view bytes, std::string* error) {
  std::string path(name);
  // Reusing a file someone else made would let them read it through a descriptor they kept, or
  // through the mode they gave it.
  struct stat old {};
  if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::unlink(path.c_str()) != 0 &&
      errno != ENOENT)
    return Fail(error, FileError(path, errno));
  int fd = OpenPlainFile(path, O_WRONLY | O_CREAT | O_EXCL, 0600, error);
  if (fd < 0) return false;
  if (fchmod(fd, 0600) != 0 || !WriteAll(fd, bytes)) {
    int err = errno;
    ::close(fd);
    return Fail(error, FileError(path, err));
  }
  if (::close(fd) != 0) return Fail(error, FileError(path, errno));
  return true;
}

bool ReadPrivateFile(std::string_view name, std::string& out, std::string* error) {
  std::string path(name);
  out.clear();
  struct stat st {};
  int fd = OpenPlainFile(path, O_RDONLY, 0600, error, nullptr, &st);
  if (fd < 0) return false;
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    return Fail(error, FileError(path, "belongs to another user"));
  }
  int err = 0;
  bool ok = ReadToEnd(fd, out, err);
  ::close(fd);
  if (!ok) return Fail(error, FileError(path, err));
  return true;
}

bool RemoveFile(std::string_view name, std::string* error) {
  std::string path(name);
  if (::unlink(path.c_str()) != 0) return Fail(error, FileError(path, errno));
  return true;
}

}  // namespace files

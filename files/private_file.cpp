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
  int fd = OpenPlainFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0600, error);
  if (fd < 0) return false;
  // An older file of the same name may have been readable by others.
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
  int fd = OpenPlainFile(path, O_RDONLY, 0600, error);
  if (fd < 0) return false;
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

#include "files/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/descriptor.h"
#include "files/file_error.h"

namespace files {

namespace {

// O_NOFOLLOW refuses a link in the last component; O_NONBLOCK keeps a planted FIFO from
// blocking the open; the plain-file check catches the rest.
int OpenPlain(const std::string& path, int flags, std::string* error) {
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    Fail(error, FileError(path, errno));
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    Fail(error, FileError(path, err));
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    Fail(error, FileError(path, "not a plain file"));
    return -1;
  }
  return fd;
}

}  // namespace

bool WritePrivateFile(std::string_view name, std::string_view bytes, std::string* error) {
  std::string path(name);
  int fd = OpenPlain(path, O_WRONLY | O_CREAT | O_TRUNC, error);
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
  int fd = OpenPlain(path, O_RDONLY, error);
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

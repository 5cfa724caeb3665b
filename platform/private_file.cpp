#include "platform/private_file.h"

#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool Fail(std::string* error, std::string_view what, std::string_view name, int err) {
  if (error) *error = std::string(what) + " " + std::string(name) + ": " + std::strerror(err);
  return false;
}

// O_NOFOLLOW refuses a link in the last component; O_NONBLOCK keeps a planted FIFO from
// blocking the open; the plain-file check catches the rest.
int OpenPlain(const std::string& path, int flags, std::string* error, std::string_view what) {
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    Fail(error, what, path, errno);
    return -1;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    Fail(error, what, path, err);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = std::string(what) + " " + path + ": not a plain file";
    return -1;
  }
  return fd;
}

}  // namespace

bool WritePrivateFile(std::string_view name, std::string_view bytes, std::string* error) {
  std::string path(name);
  int fd = OpenPlain(path, O_WRONLY | O_CREAT | O_TRUNC, error, "Cannot write");
  if (fd < 0) return false;
  // An older file of the same name may have been readable by others.
  if (fchmod(fd, 0600) != 0) {
    int err = errno;
    ::close(fd);
    return Fail(error, "Cannot write", path, err);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      ::close(fd);
      return Fail(error, "Cannot write", path, err);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return Fail(error, "Cannot write", path, errno);
  return true;
}

std::optional<std::string> ReadPrivateFile(std::string_view name, std::string* error) {
  std::string path(name);
  int fd = OpenPlain(path, O_RDONLY, error, "Cannot read");
  if (fd < 0) return std::nullopt;
  std::string out;
  int err = 0;
  bool ok = ReadToEnd(fd, out, err);
  ::close(fd);
  if (!ok) {
    Fail(error, "Cannot read", path, err);
    return std::nullopt;
  }
  return out;
}

bool RemoveFile(std::string_view name, std::string* error) {
  std::string path(name);
  if (::unlink(path.c_str()) != 0) return Fail(error, "Cannot delete", path, errno);
  return true;
}

}  // namespace platform

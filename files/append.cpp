#include "files/append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/descriptor.h"
#include "files/file_error.h"
#include "files/paths.h"

namespace files {

bool AppendRecord(std::string_view name, std::string_view bytes, std::string* error) {
  std::string path;
  if (!FollowLinks(ResolvePath(name), path, error)) return false;
  struct stat st {};
  int fd = OpenPlainFile(path, O_RDWR | O_CREAT | O_APPEND, 0644, error, nullptr, &st);
  if (fd < 0) return false;
  auto fail = [&](int err) {
    ::close(fd);
    return Fail(error, FileError(path, err));
  };
  off_t size = st.st_size;
  char last = '\n';
  while (size > 0) {
    ssize_t n = ::pread(fd, &last, 1, size - 1);
    if (n != 1) return fail(n < 0 ? errno : EIO);
    if (last != '\x1a') break;
    --size;
    last = '\n';
  }
  if (size != st.st_size && ::ftruncate(fd, size) != 0) return fail(errno);
  std::string record;
  if (size > 0 && last != '\n') record = "\r\n";
  record += bytes;
  if (!WriteAll(fd, record) || ::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) return Fail(error, FileError(path, errno));
  return true;
}

}  // namespace files

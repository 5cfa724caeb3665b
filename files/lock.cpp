#include "files/lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "files/descriptor.h"
#include "files/file_error.h"
#include "files/paths.h"

namespace files {

namespace {

struct flock WholeFile(short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  return fl;
}

// One try at the whole file. An open-file-description lock belongs to this descriptor (two
// holders in one process exclude each other, and closing another descriptor of the file keeps
// it); a kernel without them gets the process-wide kind. NFS maps both to its own locks.
bool TryWriteLock(int fd, int& err) {
  struct flock fl = WholeFile(F_WRLCK);
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  err = errno;
  if (err == EINVAL) {
    fl = WholeFile(F_WRLCK);
    if (fcntl(fd, F_SETLK, &fl) == 0) return true;
    err = errno;
  }
  return false;
}

// True when what keeps the write lock out is a read lock: no node ever takes one, so whoever
// holds it only read the file and holds nothing a save must wait for.
bool OnlyReadLocked(int fd) {
  struct flock fl = WholeFile(F_WRLCK);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) {
    fl = WholeFile(F_WRLCK);
    if (errno != EINVAL || fcntl(fd, F_GETLK, &fl) != 0) return false;
  }
  return fl.l_type == F_RDLCK;
}

// The name still leads to the file the descriptor holds (a node replacing a lock file that was
// too open renames a new one over it).
bool StillAtName(int fd, const std::string& path) {
  struct stat a {
  }, b{};
  return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whoever may only read the lock file could take a read lock and keep every save out: only the
// owner, and a group that may write, may open it.
bool TooOpen(const struct stat& st) {
  if ((st.st_mode & S_IRWXO) != 0) return true;
  return (st.st_mode & S_IRGRP) != 0 && (st.st_mode & S_IWGRP) == 0;
}

// 0600, or 0660 with the group of the data file when that group may write it. A failure leaves
// the file narrower, never wider.
void SetLockMode(int fd, std::string_view guarded) {
  mode_t mode = 0600;
  struct stat data {};
  if (!guarded.empty() && ::stat(std::string(guarded).c_str(), &data) == 0 && (data.st_mode & S_IWGRP) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), data.st_gid) == 0)
    mode = 0660;
  (void)fchmod(fd, mode);
}

// A new lock file, locked, renamed over path; -1 when the folder does not allow it.
int ReplaceLockFile(const std::string& path, std::string_view guarded) {
  std::string temp = JoinPath(FolderPart(path), "." + path.substr(path.rfind('/') + 1) + ".XXXXXX");
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  SetLockMode(fd, guarded);
  int err = 0;
  if (!TryWriteLock(fd, err) || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int FileLock::Open(const std::string& path, std::string_view guarded) {
  std::string problem;
  int err = 0;
  int fd = -1;
  // Created new, or opened for writing as it stands; a name that vanishes between the two is
  // tried again.
  for (int tries = 0; tries < 3 && fd < 0; ++tries) {
    fd = OpenPlainFile(path, O_RDWR | O_CREAT | O_EXCL, 0600, &problem, &err);
    if (fd >= 0) SetLockMode(fd, guarded);  // the umask cut the mode asked for
    if (fd < 0 && err == EEXIST) fd = OpenPlainFile(path, O_RDWR, 0, &problem, &err);
    if (fd < 0 && err != ENOENT) break;
  }
  if (fd < 0) {
    if (err == ELOOP)
      error_ = FileError(path, "is a symbolic link; the lock must be a plain file");
    else if (err == 0)
      error_ = FileError(path, "is not a plain file; the lock must be one");
    else
      error_ = problem;
  }
  return fd;
}

FileLock::FileLock(std::string_view lockPath, int waitMs, std::string_view guarded, MonotonicClock& clock) {
  std::string resolved = ResolvePath(lockPath);
  // The folder's own links follow the one rule; the lock file itself is never a link.
  std::string path = resolved, folder = FolderPart(resolved);
  if (!folder.empty() && folder != "/") {
    std::string real;
    if (!FollowLinks(folder, real, &error_)) return;
    path = JoinPath(real, resolved.substr(resolved.rfind('/') + 1));
  }
  int64_t deadline = clock.MonotonicMs() + waitMs;
  int fd = -1;
  for (;;) {
    if (fd < 0 && (fd = Open(path, guarded)) < 0) return;
    struct stat st {};
    int err = 0;
    bool locked = TryWriteLock(fd, err);
    if (!locked && err != EAGAIN && err != EACCES && err != EINTR) {
      error_ = FileError(path, err);
      break;
    }
    if (locked && !StillAtName(fd, path)) {
      ::close(fd);  // replaced while we waited: the lock is on the new file
      fd = -1;
      continue;
    }
    // A lock file others can read (as older versions made it) is replaced by a private one: at
    // once while we hold it, and also when only a reader's lock keeps us out.
    if (fstat(fd, &st) == 0 && TooOpen(st) && (locked || OnlyReadLocked(fd))) {
      int fresh = ReplaceLockFile(path, guarded);
      if (fresh >= 0) {
        ::close(fd);
        fd_ = fresh;
        return;
      }
    }
    if (locked) {
      fd_ = fd;
      return;
    }
    int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0) {
      std::string waited = waitMs >= 1000 ? " after " + std::to_string(waitMs / 1000) + " seconds" : "";
      error_ = FileError(path, "still locked by another program" + waited);
      break;
    }
    clock.Pause(static_cast<int>(left < 20 ? left : 20));
    if (!StillAtName(fd, path)) {
      ::close(fd);
      fd = -1;
    }
  }
  ::close(fd);
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

}  // namespace files

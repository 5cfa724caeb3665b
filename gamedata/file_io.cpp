#include "gamedata/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "gamedata/game_data.h"

namespace gamedata {

namespace {

void (*g_beforeReplace)() = nullptr;

std::string Reason(std::string_view path, const char* what) {
  return std::string(path) + ": " + what + ": " + std::strerror(errno);
}

// The folder part with its slash ("" for a bare name).
std::string FolderOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void SleepMs(int ms) {
  timespec t{0, ms * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

std::string LockPathFor(std::string_view dataPath) { return FolderOf(dataPath) + "SYSOP.LCK"; }

void SetBeforeReplaceHook(void (*hook)()) { g_beforeReplace = hook; }

bool ReadBytes(std::string_view path, std::string& out, bool* missing, std::string* error) {
  out.clear();
  if (missing) *missing = false;
  int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      if (missing) *missing = true;
      return true;
    }
    if (error) *error = Reason(path, "cannot open");
    return false;
  }
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = Reason(path, "cannot read");
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

DataLock::DataLock(std::string_view dataPath) {
  std::string lockPath = LockPathFor(dataPath);
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A lock file another user created may be read-only for us; flock works on that too.
  if (fd < 0 && errno == EACCES) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = Reason(lockPath, "cannot open lock");
    return;
  }
  // Another node holds it only for one short write; ten seconds means something is stuck.
  for (int tries = 0; tries < 500; ++tries) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    SleepMs(20);
  }
  error_ = lockPath + ": the game data stays locked by another program";
  ::close(fd);
}

DataLock::~DataLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

bool ReplaceFile(std::string_view path, std::string_view bytes, std::string* error) {
  std::string target(path);
  size_t slash = target.rfind('/');
  std::string temp = FolderOf(path) + "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = Reason(temp, "cannot create");
    return false;
  }
  struct stat old {};
  mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  if (!ok && error) *error = Reason(temp, "cannot write");
  if (::close(fd) != 0 && ok) {
    ok = false;
    if (error) *error = Reason(temp, "cannot write");
  }
  if (ok && g_beforeReplace) g_beforeReplace();
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    if (error) *error = Reason(target, "cannot replace");
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself must survive a power cut too.
  std::string folder = FolderOf(path).empty() ? "." : FolderOf(path);
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool AppendRecord(std::string_view path, std::string_view bytes, std::string* error) {
  std::string name(path);
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = Reason(path, "cannot open");
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  off_t size = ok ? st.st_size : 0;
  char last = '\n';
  while (ok && size > 0) {
    ok = ::pread(fd, &last, 1, size - 1) == 1;
    if (!ok || last != '\x1a') break;
    --size;
    last = '\n';
  }
  if (ok && size != st.st_size) ok = ::ftruncate(fd, size) == 0;
  std::string record;
  if (size > 0 && last != '\n') record = "\r\n";
  record += bytes;
  ok = ok && WriteAll(fd, record) && ::fsync(fd) == 0;
  if (!ok && error) *error = Reason(path, "cannot append");
  if (::close(fd) != 0 && ok) {
    ok = false;
    if (error) *error = Reason(path, "cannot append");
  }
  return ok;
}

bool AddDunks(std::string_view path, int slot, int hits, std::string* error, SysopList* saved) {
  if (slot < 1 || slot > kSlots) {
    if (error) *error = "slot " + std::to_string(slot) + " is not 1 to 10";
    return false;
  }
  DataLock lock(path);
  if (!lock.Held()) {
    if (error) *error = lock.Error();
    return false;
  }
  std::string bytes;
  bool missing = false;
  if (!ReadBytes(path, bytes, &missing, error)) return false;
  SysopList list = ParseSysopList(bytes);
  SysopEntry& e = list[static_cast<size_t>(slot - 1)];
  int sum = e.count + hits;
  e.count = static_cast<int16_t>(sum > kMaxCount ? kMaxCount : sum < -32768 ? -32768 : sum);
  if (!ReplaceFile(path, WrittenSysopFile(list), error)) return false;
  if (saved) *saved = list;
  return true;
}

bool AppendExpression(std::string_view path, const TextEntry& e, std::string* error) {
  DataLock lock(path);
  if (!lock.Held()) {
    if (error) *error = lock.Error();
    return false;
  }
  return AppendRecord(path, WrittenTextRecord(e), error);
}

}  // namespace gamedata

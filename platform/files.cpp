#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <glob.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool Exists(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& base, std::string_view part) {
  if (base.empty()) return std::string(part);
  if (base.back() == '/') return base + std::string(part);
  return base + "/" + std::string(part);
}

// Entries of a folder, "." for the current one; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* e = readdir(dir)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Folder part and last component of an already resolved path.
std::pair<std::string, std::string> SplitLast(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  if (slash == 0) return {"/", path.substr(1)};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string Reason(const std::string& path, int err) { return path + ": " + std::strerror(err); }

int64_t NowMs() {
  struct timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int CurrentUmask() {
  mode_t m = umask(0);
  umask(m);
  return static_cast<int>(m);
}

}  // namespace

std::string ResolvePath(std::string_view name) {
  std::string s(name);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  // Names copied from DOS configurations: "C:\PCB\PCBOARD.SYS".
  if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) s.erase(0, 2);
  std::replace(s.begin(), s.end(), '\\', '/');
  if (s.empty()) return s;

  std::string out = s.front() == '/' ? "/" : "";
  bool lost = false;  // once a folder is missing, nothing below it can be found
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t slash = s.find('/', pos);
    if (slash == std::string::npos) slash = s.size();
    std::string_view part(s.data() + pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    std::string written = Join(out, part);
    if (lost || part == "." || part == ".." || HasWildcard(part) || Exists(written)) {
      out = written;
      continue;
    }
    std::string match;
    for (const std::string& entry : FolderEntries(out)) {
      if (EqualIgnoringCase(entry, part)) {
        match = entry;  // sorted, so the first is kept when several differ only in case
        break;
      }
    }
    if (match.empty()) {
      lost = true;
      out = written;
    } else {
      out = Join(out, match);
    }
  }
  return out;
}

bool FileExists(std::string_view name) {
  std::string path = ResolvePath(name);
  if (path.empty()) return false;
  auto [folder, last] = SplitLast(path);
  if (HasWildcard(folder)) {
    glob_t g{};
    int r = glob(path.c_str(), GLOB_NOSORT, nullptr, &g);
    globfree(&g);
    return r != GLOB_NOMATCH;
  }
  std::string where = folder.empty() ? "." : folder;
  // The old search answered "no" only for "file not found"; a missing folder was another
  // error and so counted as present.
  if (!IsFolder(where)) return true;
  if (HasWildcard(last)) {
    // DOS "NAME.*" also matches a name without an extension.
    std::string bare;
    if (last.size() >= 2 && last.compare(last.size() - 2, 2, ".*") == 0) bare = last.substr(0, last.size() - 2);
    for (const std::string& entry : FolderEntries(folder)) {
      if (fnmatch(last.c_str(), entry.c_str(), FNM_CASEFOLD) == 0) return true;
      if (!bare.empty() && fnmatch(bare.c_str(), entry.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
  }
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) return true;
  return errno != ENOENT;
}

bool ReadToEnd(int fd, std::string& out, int& err) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

std::optional<std::string> ReadWholeFile(std::string_view name, std::string* error) {
  std::string path = ResolvePath(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = Reason(path, errno);
    return std::nullopt;
  }
  struct stat st{};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) *error = path + ": is a folder";
    return std::nullopt;
  }
  std::string data;
  int err = 0;
  bool ok = ReadToEnd(fd, data, err);
  ::close(fd);
  if (!ok) {
    if (error) *error = Reason(path, err);
    return std::nullopt;
  }
  return data;
}

bool AtomicReplace(std::string_view name, std::string_view bytes, std::string* error, int newFileMode) {
  std::string path = ResolvePath(name);
  if (path.empty()) {
    if (error) *error = "no file name";
    return false;
  }
  // A linked data file is replaced where it really lives, so the link survives.
  struct stat old{};
  bool hadOld = lstat(path.c_str(), &old) == 0;
  if (hadOld && S_ISLNK(old.st_mode)) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) != nullptr) path = real;
    hadOld = stat(path.c_str(), &old) == 0;
  }
  auto [folder, last] = SplitLast(path);
  std::string temp = Join(folder, "." + last + ".XXXXXX");
  std::vector<char> tmpl(temp.begin(), temp.end());
  tmpl.push_back('\0');
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = Reason(path, errno);
    return false;
  }
  temp.assign(tmpl.data());
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    if (error) *error = Reason(path, err);
    return false;
  };
  if (!WriteAll(fd, bytes)) return fail(errno);
  if (hadOld) {
    if (fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
    // Only root may give a file away; a sysop running the door keeps the file as it was anyway.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) return fail(errno);
  } else if (fchmod(fd, static_cast<mode_t>(newFileMode & ~CurrentUmask() & 07777)) != 0) {
    return fail(errno);
  }
  if (fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    if (error) *error = Reason(path, err);
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    if (error) *error = Reason(path, err);
    return false;
  }
  // The rename itself must reach the disk, or a crash could bring the old file back.
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
  return true;
}

FileLock::FileLock(std::string_view lockPath, int waitMs) {
  std::string path = ResolvePath(lockPath);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  int64_t deadline = NowMs() + waitMs;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    int64_t left = deadline - NowMs();
    if (left <= 0) break;
    poll(nullptr, 0, static_cast<int>(std::min<int64_t>(left, 50)));
  }
  ::close(fd);
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

}  // namespace platform

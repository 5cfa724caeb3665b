#include "files/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/descriptor.h"
#include "files/file_error.h"
#include "files/paths.h"

namespace files {

namespace {

void (*g_beforeRename)() = nullptr;

constexpr char kTemplateTail[] = "XXXXXX";
constexpr size_t kTailSize = sizeof kTemplateTail - 1;

std::string LastPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME." : what every temporary file of NAME starts with.
std::string TemporaryPrefix(const std::string& path) { return "." + LastPart(path) + "."; }

bool IsTemporaryOf(std::string_view entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kTailSize || entry.substr(0, prefix.size()) != prefix) return false;
  for (char c : entry.substr(prefix.size())) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

mode_t CurrentUmask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

}  // namespace

void SetBeforeRenameHook(void (*hook)()) { g_beforeRename = hook; }

bool AtomicReplace(std::string_view name, std::string_view bytes, std::string* error, int newFileMode) {
  std::string resolved = ResolvePath(name);
  if (resolved.empty()) return Fail(error, FileError(name, "no file name"));
  std::string path;
  if (!FollowLinks(resolved, path, error)) return false;
  struct stat old {};
  bool hadOld = lstat(path.c_str(), &old) == 0;
  std::string folder = FolderPart(path);
  std::string temp = JoinPath(folder, TemporaryPrefix(path) + kTemplateTail);
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(error, FileError(path, errno));
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(error, FileError(path, err));
  };
  if (!WriteAll(fd, bytes)) return fail(errno);
  if (hadOld) {
    if (fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
    // Only root may give a file away; anyone else keeps the file as it was anyway.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) return fail(errno);
  } else if (fchmod(fd, static_cast<mode_t>(newFileMode) & ~CurrentUmask() & 07777) != 0) {
    return fail(errno);
  }
  if (fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return Fail(error, FileError(path, err));
  }
  if (g_beforeRename) g_beforeRename();
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return Fail(error, FileError(path, err));
  }
  // The rename itself must reach the disk, or a crash could bring the old file back.
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
  return true;
}

int RemoveStaleTemporaries(std::string_view name) {
  std::string path;
  if (!FollowLinks(ResolvePath(name), path, nullptr)) return 0;
  std::string folder = FolderPart(path);
  std::string prefix = TemporaryPrefix(path);
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> stale;
  while (struct dirent* e = readdir(dir))
    if (IsTemporaryOf(e->d_name, prefix)) stale.emplace_back(e->d_name);
  closedir(dir);
  int removed = 0;
  for (const std::string& entry : stale) {
    std::string full = JoinPath(folder, entry);
    struct stat st {};
    // unlink removes a name, never what a link points to; a folder of that name is left alone.
    if (lstat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(full.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace files

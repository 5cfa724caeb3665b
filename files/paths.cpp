#include "files/paths.h"

#include <dirent.h>
#include <fnmatch.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include "files/file_error.h"

namespace files {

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
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Entries of a folder ("" is the current one), sorted; empty when it cannot be read.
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

std::string LastPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whoever wrote the link is trusted: the door's user or root, or anyone at all when nobody but
// those two can write the folder it lies in (then it cannot have been planted).
bool MayFollow(const std::string& link, const struct stat& linkStat) {
  uid_t me = geteuid();
  if (linkStat.st_uid == me || linkStat.st_uid == 0) return true;
  std::string folder = FolderPart(link);
  struct stat st {};
  if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
  bool trustedOwner = st.st_uid == me || st.st_uid == 0;
  return trustedOwner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string FolderPart(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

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
    std::string written = JoinPath(out, part);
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
      out = JoinPath(out, match);
    }
  }
  return out;
}

bool FileExists(std::string_view name) {
  std::string path = ResolvePath(name);
  if (path.empty()) return false;
  std::string folder = FolderPart(path), last = LastPart(path);
  if (HasWildcard(folder)) {
    glob_t g{};
    int r = glob(path.c_str(), GLOB_NOSORT, nullptr, &g);
    globfree(&g);
    return r != GLOB_NOMATCH;
  }
  // The old search answered "no" only for "file not found"; a missing folder was another
  // error and so counted as present.
  if (!IsFolder(folder.empty() ? "." : folder)) return true;
  if (HasWildcard(last)) {
    // DOS "NAME.*" also matches a name without an extension.
    std::string bare;
    if (last.size() >= 2 && last.compare(last.size() - 2, 2, ".*") == 0)
      bare = last.substr(0, last.size() - 2);
    for (const std::string& entry : FolderEntries(folder)) {
      if (fnmatch(last.c_str(), entry.c_str(), FNM_CASEFOLD) == 0) return true;
      if (!bare.empty() && fnmatch(bare.c_str(), entry.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return true;
  return errno != ENOENT;
}

bool FollowLinks(std::string_view path, std::string& target, std::string* error) {
  std::string p(path);
  int hops = 0;
  // Each pass looks at the components from the first; the first link met is checked in its own
  // folder, replaced by what it says, and the walk starts again. A pass that meets no link ends.
  for (;;) {
    bool replaced = false;
    size_t pos = 0;
    while (pos < p.size()) {
      size_t start = p.find_first_not_of('/', pos);
      if (start == std::string::npos) break;
      size_t end = p.find('/', start);
      if (end == std::string::npos) end = p.size();
      pos = end;
      std::string_view part(p.data() + start, end - start);
      if (part == "." || part == "..") continue;
      std::string prefix = p.substr(0, end);
      struct stat st {};
      // Missing (or not a folder): nothing below it can be a link, and the open says why.
      if (lstat(prefix.c_str(), &st) != 0) break;
      if (!S_ISLNK(st.st_mode)) continue;
      if (++hops > 40) return Fail(error, FileError(path, ELOOP));
      if (!MayFollow(prefix, st))
        return Fail(
            error,
            FileError(prefix, "a symbolic link of another user, in a folder others can write; not followed"));
      std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
      ssize_t n = readlink(prefix.c_str(), buf.data(), buf.size());
      if (n < 0) return Fail(error, FileError(prefix, errno));
      if (static_cast<size_t>(n) >= buf.size())
        return Fail(error, FileError(prefix, ENAMETOOLONG));  // changed meanwhile
      std::string to(buf.data(), static_cast<size_t>(n));
      std::string rest = p.substr(end);
      p = (!to.empty() && to.front() == '/' ? to : JoinPath(FolderPart(prefix), to)) + rest;
      replaced = true;
      break;
    }
    if (!replaced) {
      target = p;
      return true;
    }
  }
}

}  // namespace files

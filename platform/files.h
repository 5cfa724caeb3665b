// Files as the old file system saw them: trailing blanks ignored, names matched without case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The path with trailing blanks and CR dropped, a backslash read as "/", a leading drive letter
// ("C:") dropped, and every missing component replaced by the entry of its folder that matches
// ignoring case (the first in sorted order when several do; unchanged where nothing matches).
std::string ResolvePath(std::string_view name);

// True when a directory search finds the name (wildcards ? and * allowed); a path whose
// folder is missing counts as present, as the old search did.
bool FileExists(std::string_view name);

// Whole file, or nullopt with a reason in *error (text files end at ^Z only where the caller cuts).
std::optional<std::string> ReadWholeFile(std::string_view name, std::string* error = nullptr);

// Everything left to read on a descriptor (restarting after signals); false with errno in err.
bool ReadToEnd(int fd, std::string& out, int& err);

// Write a temporary file beside the target, fsync, rename over it; keeps the old file's
// mode and owner when it exists. False with a reason in *error.
bool AtomicReplace(std::string_view name, std::string_view bytes, std::string* error = nullptr,
                   int newFileMode = 0644);

// An exclusive advisory lock on a lock file (created 0644 when missing), released by the
// destructor. Waits for another holder at most waitMs; Held() is false when it gave up.
class FileLock {
 public:
  explicit FileLock(std::string_view lockPath, int waitMs = 10000);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform

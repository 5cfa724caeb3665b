// The few file operations the game data needs, on plain POSIX calls.
#pragma once

#include <string>
#include <string_view>

namespace gamedata {

// Whole file into out. A missing file is an empty one (*missing set); any other failure
// returns false with the path and the reason in *error.
bool ReadBytes(std::string_view path, std::string& out, bool* missing, std::string* error);

// An exclusive lock on SYSOP.LCK beside the data file; waits a bounded time for other nodes.
class DataLock {
 public:
  explicit DataLock(std::string_view dataPath);
  ~DataLock();
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// Writes bytes to a temporary file in the same folder, flushes it to disk and renames it
// over path (keeping the old file's permissions). The old file stays intact on any failure.
bool ReplaceFile(std::string_view path, std::string_view bytes, std::string* error);

// Appends bytes as one write, first dropping a trailing ^Z and ending an unfinished last line,
// so a new record is neither hidden behind the end mark nor glued to the one before.
bool AppendRecord(std::string_view path, std::string_view bytes, std::string* error);

}  // namespace gamedata

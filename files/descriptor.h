// Whole reads and writes on an open descriptor, restarted after signals.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace files {

// Opens path (already resolved, as FollowLinks leaves it) refusing a symbolic link in any of its
// components, without waiting (a FIFO or a device planted at the name cannot hold the open up),
// and refuses anything but a plain file ("is a folder", "is not a plain file"). -1 with
// "path: reason"; when the open itself failed its errno is in *openErrno. *st, when given, is
// the file's status.
int OpenPlainFile(const std::string& path, int flags, mode_t mode, std::string* error,
                  int* openErrno = nullptr, struct stat* st = nullptr);

// Everything left to read; false with errno in err.
bool ReadToEnd(int fd, std::string& out, int& err);
// Every byte, however many writes it takes; false with errno set (EIO for a write of nothing).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace files

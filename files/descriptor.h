// Whole reads and writes on an open descriptor, restarted after signals.
#pragma once

#include <string>
#include <string_view>

namespace files {

// Everything left to read; false with errno in err.
bool ReadToEnd(int fd, std::string& out, int& err);
// Every byte, however many writes it takes; false with errno set (EIO for a write of nothing).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace files

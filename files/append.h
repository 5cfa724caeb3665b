// Adding one record to the end of a text file.
#pragma once

#include <string>
#include <string_view>

namespace files {

// Appends bytes as one write, first dropping a trailing ^Z and ending an unfinished last line,
// so a new record is neither hidden behind the end mark nor glued to the one before; then
// flushes it to disk. The file (resolved as ResolvePath says, links only as FollowLinks allows)
// is created 0644 less the umask when missing. False with "path: reason".
bool AppendRecord(std::string_view name, std::string_view bytes, std::string* error = nullptr);

}  // namespace files

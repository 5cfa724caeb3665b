// A scratch file only the door's user may read, never reached through a planted link.
#pragma once

#include <string>
#include <string_view>

namespace files {

// Creates or truncates name with mode 0600. Refuses a symbolic link, a device, a FIFO or
// anything else that is not a plain file. False with "path: reason".
bool WritePrivateFile(std::string_view name, std::string_view bytes, std::string* error = nullptr);
// The whole file, refusing a symbolic link or a file that is not plain.
bool ReadPrivateFile(std::string_view name, std::string& out, std::string* error = nullptr);
// Removes the directory entry (a link itself, never what it points to).
bool RemoveFile(std::string_view name, std::string* error = nullptr);

}  // namespace files

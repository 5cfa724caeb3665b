// A scratch file only the door's user may read, never reached through a planted link.
#pragma once

#include <string>
#include <string_view>

namespace files {

// Creates name anew with mode 0600: a plain file already standing there (whoever left it) is
// removed first and the new one made with O_EXCL, so nobody else can hold it open or have chosen
// its mode. A symbolic link, a device, a FIFO or a folder there is refused and left alone. False
// with "path: reason".
bool WritePrivateFile(std::string_view name, std::string_view bytes, std::string* error = nullptr);
// The whole file, refusing a symbolic link, a file that is not plain, or one of another user.
bool ReadPrivateFile(std::string_view name, std::string& out, std::string* error = nullptr);
// Removes the directory entry (a link itself, never what it points to).
bool RemoveFile(std::string_view name, std::string* error = nullptr);

}  // namespace files

#include "files/file_error.h"

#include <cstring>

namespace files {

std::string FileError(std::string_view path, int err) { return FileError(path, std::strerror(err)); }

std::string FileError(std::string_view path, std::string_view reason) {
  std::string out(path);
  out += ": ";
  out += reason;
  return out;
}

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace files

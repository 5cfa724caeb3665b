#include "platform/files.h"

#include <fstream>
#include <sstream>

namespace platform {

std::string ResolvePath(std::string_view name) {
  std::string s(name);
  if (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool FileExists(std::string_view name) {
  std::ifstream f(ResolvePath(name));
  return f.good();
}

std::optional<std::string> ReadWholeFile(std::string_view name, std::string* error) {
  std::ifstream f(ResolvePath(name), std::ios::binary);
  if (!f) {
    if (error) *error = "cannot open";
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool AtomicReplace(std::string_view name, std::string_view bytes, std::string* error, int) {
  std::ofstream f(ResolvePath(name), std::ios::binary | std::ios::trunc);
  f << bytes;
  if (!f && error) *error = "cannot write";
  return static_cast<bool>(f);
}

FileLock::FileLock(std::string_view) {}
FileLock::~FileLock() {}

}  // namespace platform

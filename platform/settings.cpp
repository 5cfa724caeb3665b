#include "platform/settings.h"

#include <strings.h>

#include <set>
#include <string_view>

namespace platform {

std::string Settings::LinePath(int port) const {
  if (auto named = lines.find(port); named != lines.end()) return named->second;
  return "/dev/ttyS" + std::to_string(port - 1);
}

std::vector<std::string> Settings::LineNames() const {
  std::vector<std::string> names;
  for (const auto& [port, name] : lines) names.push_back(name);
  return names;
}

std::string Settings::AttachFolder() const { return attachDir.empty() ? "." : attachDir; }

namespace {

// SPLASH_COM<digits>: the port, or -1 for any other name. More digits than a port can have
// name no line the door would open.
int PortOf(std::string_view name) {
  constexpr std::string_view kPrefix = "SPLASH_COM";
  if (!name.starts_with(kPrefix)) return -1;
  std::string_view digits = name.substr(kPrefix.size());
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos ||
      (digits.size() > 1 && digits[0] == '0'))
    return -1;
  return std::stoi(std::string(digits));
}

}  // namespace

Settings SettingsFrom(const char* const* environment) {
  Settings s;
  std::set<std::string_view> seen;
  for (const char* const* e = environment; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = entry.substr(0, eq);
    // A name set twice means what its first entry says, as getenv(3) reads it.
    if (!seen.insert(name).second) continue;
    std::string value(entry.substr(eq + 1));
    if (int port = PortOf(name); port >= 0) {
      if (!value.empty()) s.lines[port] = value;
    } else if (name == "SPLASH_CHARSET") {
      s.charset = value;
    } else if (name == "SPLASH_LOG") {
      s.logFile = value;
    } else if (name == "SPLASH_ATTACH_DIR") {
      s.attachDir = value;
    } else if (name == "SPLASH_HEADLESS") {
      s.headless = value == "1";
    } else if (name == "SPLASH_SHELL") {
      s.shellOn = strcasecmp(value.c_str(), "on") == 0;
    } else if (name == "SPLASH_SYSOP_SCREEN") {
      s.sysopScreenOn = strcasecmp(value.c_str(), "on") == 0;
    } else if (name == "TERM") {
      s.term = value;
    } else if (name == "SHELL") {
      s.shell = value;
    }
  }
  return s;
}

}  // namespace platform

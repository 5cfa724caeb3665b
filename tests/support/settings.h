// Settings as an environment naming only the caller's lines would give them.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/settings.h"

namespace testing_support {

inline platform::Settings LinesSetting(std::map<int, std::string> lines) {
  platform::Settings s;
  s.lines = std::move(lines);
  return s;
}

}  // namespace testing_support

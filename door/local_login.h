// Local mode: the sysop plays at the local keyboard, no drop file and no port.
#pragma once

#include <string>

namespace frame {
struct Door;
}

namespace door {

void LocalLogin(frame::Door& d);
// One typed line on the local console with the BASIC-style rules (trim, quotes, "Redo from start").
std::string ConsoleInput(frame::Door& d, const std::string& prompt, int colour);

}  // namespace door

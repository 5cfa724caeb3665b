// Local mode: the sysop plays at the local keyboard, no drop file and no port.
#pragma once

#include <string>

namespace door {

struct Door;

void LocalLogin(Door& d);
// One typed line on the local console with the BASIC-style rules (trim, quotes, "Redo from start").
std::string ConsoleInput(Door& d, const std::string& prompt, int colour);

}  // namespace door

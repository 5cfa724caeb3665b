// splash --check: a node read as a session would read it, before any caller comes, changing nothing.
#pragma once

#include <string>

#include "platform/settings.h"

namespace game {

// Reads the configuration file, the drop file, the line it names (without opening it), the game
// data and display files, and whether SYSOP.DAT and the drop file could be written back, the log
// and the attach folder: one line per item appended to report, each saying what was found or the
// problem and the fix. No file is created, written or locked, no line opened. Returns 0 when a
// session would run, else the exit status the session would end with.
// The settings are the program's (its environment: the lines, the log, the attach folder).
int CheckNode(const std::string& commandLine, const platform::Settings& settings, std::string& report);

}  // namespace game

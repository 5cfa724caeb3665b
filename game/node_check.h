// splash --check: a node read as a session would read it, before any caller comes, changing nothing.
#pragma once

#include <string>

namespace game {

// What the environment says, read by the program's entry.
struct NodeCheckSettings {
  std::string logPath;    // SPLASH_LOG; empty: unset
  std::string attachDir;  // SPLASH_ATTACH_DIR; empty: the working folder
};

// Reads the configuration file, the drop file, the line it names (without opening it), the game
// data and display files, and whether SYSOP.DAT and the drop file could be written back, the log
// and the attach folder: one line per item appended to report, each saying what was found or the
// problem and the fix. No file is created, written or locked, no line opened. Returns 0 when a
// session would run, else the exit status the session would end with.
int CheckNode(const std::string& commandLine, const NodeCheckSettings& settings, std::string& report);

}  // namespace game

// Start-up: windows, command line, configuration file, board type, hand-over to one reader.
#pragma once

#include <string>

namespace door {

struct Door;

// commandLine: the program's arguments joined by blanks, as the board passed them.
void StartDoor(Door& d, const std::string& commandLine);
// Calls exactly one reader (or the local login) by BoardType.
void ReadDropFile(Door& d);

}  // namespace door

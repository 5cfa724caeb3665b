// Start-up: windows, command line, configuration file, board type, hand-over to one reader.
#pragma once

#include <string>
#include <string_view>

namespace frame {
struct Door;
struct DoorState;
}  // namespace frame

namespace door {

// commandLine: the program's arguments joined by blanks, as the board passed them.
void StartDoor(frame::Door& d, const std::string& commandLine);
// The command line as start-up reads it: leading blanks removed, a-z upper-cased.
std::string NormaliseCommandLine(std::string_view raw);
// The fixed settings start-up stores before the hand-over (colours, menu keys and hints,
// inactivity limit, accepted characters, the file-not-found text), in that order.
void StoreFixedDefaults(frame::DoorState& s);
// The drop file of BoardType's format read and parsed, the caller's line opened and the time
// started (or the local login run). Ends the program when the file cannot serve.
void ReadDropFile(frame::Door& d);

}  // namespace door

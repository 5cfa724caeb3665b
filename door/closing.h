// The one closing sequence: farewell, drop file back, port closed, program ended.
#pragma once

#include <string>

namespace frame {
struct Door;
}  // namespace frame

namespace door {

[[noreturn]] void CloseDoor(frame::Door& d);
// Writes the drop file back by BoardType ("LOCAL" and DOOR32.SYS write nothing). On failure
// the file is left as it was, the local screen shows why, and the same line comes back
// ("Could not write back ( path ): reason"); empty when all went well.
std::string WriteDropFile(frame::Door& d);
// What the lower layers hand back: the one way to close the door, and the pause prompts
// markup asks for. Start-up installs them (a test door too).
void InstallUpcalls(frame::Door& d);

}  // namespace door

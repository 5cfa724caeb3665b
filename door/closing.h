// The one closing sequence: farewell, drop file back, port closed, program ended.
#pragma once

#include <string>

namespace frame {
struct Door;
struct Upcalls;
}  // namespace frame

namespace door {

[[noreturn]] void CloseDoor(frame::Door& d);
// Writes the drop file back by BoardType ("LOCAL" and DOOR32.SYS write nothing). On failure
// the file is left as it was, the local screen shows why, and the same line comes back
// ("Could not write back ( path ): reason"); empty when all went well.
std::string WriteDropFile(frame::Door& d);
// What the lower layers call to close the door and to pause; start-up installs it.
const frame::Upcalls& DoorUpcalls();

}  // namespace door

// The one closing sequence: farewell, drop file back, port closed, program ended.
#pragma once

namespace frame {
struct Door;
struct Upcalls;
}  // namespace frame

namespace door {

[[noreturn]] void CloseDoor(frame::Door& d);
// Writes the drop file back by BoardType ("LOCAL" writes nothing); false on failure.
bool WriteDropFile(frame::Door& d);
// What the lower layers call to close the door and to pause; start-up installs it.
const frame::Upcalls& DoorUpcalls();

}  // namespace door

// The one closing sequence: farewell, drop file back, port closed, program ended.
#pragma once

namespace door {

struct Door;

[[noreturn]] void CloseDoor(Door& d);
// Writes the drop file back by BoardType ("LOCAL" writes nothing); false on failure.
bool WriteDropFile(Door& d);

}  // namespace door

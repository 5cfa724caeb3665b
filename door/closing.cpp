#include "door/closing.h"

#include "door/door.h"
#include "door/program_end.h"

namespace door {

void CloseDoor(Door&) { throw ProgramEnd{kExitOk, ""}; }
bool WriteDropFile(Door&) { return true; }

}  // namespace door

#include "console/status_line.h"

#include "door/door.h"

namespace console {

void StatusLine(door::Door&) {}

}  // namespace console

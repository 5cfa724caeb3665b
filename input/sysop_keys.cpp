#include "input/sysop_keys.h"

#include "door/door.h"

namespace input {

void HandleSysopKey(door::Door&, std::string_view, int64_t&) {}

}  // namespace input

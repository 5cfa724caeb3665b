#include "output/text_commands.h"

#include "door/door.h"

namespace output {

void TextCommand(door::Door&) {}
void ProperName(door::Door&) {}

}  // namespace output

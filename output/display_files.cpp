#include "output/display_files.h"

#include "door/door.h"

namespace output {

void DisplayFile(door::Door&, std::string&, int, int, int) {}
void DisplayFile(door::Door& d, const char* name, int variant, int morePrompts, int pauseAtEnd) {
  std::string copy(name);
  DisplayFile(d, copy, variant, morePrompts, pauseAtEnd);
}
void MorePrompt(door::Door&) {}
void PressAnyKey(door::Door&) {}

}  // namespace output

#include "output/colour_codes.h"

#include "door/door.h"

namespace output {

void ColourPrint(door::Door&, std::string_view) {}
std::string VisibleText(door::Door&, std::string_view text) { return std::string(text); }
std::string ExpandMacro(door::Door&, std::string_view, bool) { return ""; }
std::string MacroNumber(double) { return " 0"; }

}  // namespace output

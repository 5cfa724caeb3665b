#include "console/line_printing.h"

#include "door/door.h"

namespace console {

void PrintLine(door::Door&, const std::string&, int) {}
void ShowLines(door::Door&, const std::vector<std::string>&, int, int) {}

}  // namespace console

#include "console/selection_menu.h"

#include "door/door.h"

namespace console {

void SelectMenu(door::Door&, const std::vector<std::string>&, int, int, int, int, int, int, int& choice) { choice = 3; }

}  // namespace console

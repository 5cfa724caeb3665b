// The door's numbered menu: highlight bar for ANSI callers, typed number otherwise.
#pragma once

#include <string>
#include <vector>

namespace frame {
struct Keys;
}

namespace input {

// items[0] is item 1.
void SelectMenu(frame::Keys& in, const std::vector<std::string>& items, int centre, int itemColour, int count,
                int hintColour, int highlightFore, int highlightBack, int& choice);

}  // namespace input

// Printing one marked-up line, and a list of lines that either side can cut short.
#pragma once

#include <string>
#include <vector>

namespace frame {
struct Door;
}

namespace input {

void PrintLine(frame::Door& d, const std::string& text, int newLines);
// lines[0] is line 1.
void ShowLines(frame::Door& d, const std::vector<std::string>& lines, int centre, int count);

}  // namespace input

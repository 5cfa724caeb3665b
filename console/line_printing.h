// Printing one marked-up line, and a list of lines that either side can cut short.
#pragma once

#include <string>
#include <vector>

namespace door { struct Door; }

namespace console {

void PrintLine(door::Door& d, const std::string& text, int newLines);
// lines[0] is line 1.
void ShowLines(door::Door& d, const std::vector<std::string>& lines, int centre, int count);

}  // namespace console

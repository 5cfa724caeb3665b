// Printing one marked-up line, and a list of lines that either side can cut short.
#pragma once

#include <string>
#include <vector>

namespace frame {
struct Keys;
}

namespace input {

void PrintLine(frame::Keys& in, const std::string& text, int newLines);
// lines[0] is line 1.
void ShowLines(frame::Keys& in, const std::vector<std::string>& lines, int centre, int count);

}  // namespace input

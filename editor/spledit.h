// SPLEDIT: appends dunk expressions to SYSOP.DNK and lists them, on a plain console.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace editor {

// Runs the menu until Quit or end of input; returns the exit status. Works on SYSOP.DNK in
// the current folder, its name resolved as SPLASH resolves it (files::ResolvePath).
int RunSpledit(std::FILE* in, std::FILE* out, bool outIsTerminal);
// The same on the expression file named.
int RunSpledit(std::FILE* in, std::FILE* out, bool outIsTerminal, const std::string& dataPath);

// The listing line of one record: number at column 1, two blanks at the next 14-column print
// zone, the expression at the zone after that.
std::string ZoneLine(std::string_view number, std::string_view text);

}  // namespace editor

// SPLEDIT: appends dunk expressions to SYSOP.DNK and lists them, on a plain console.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace editor {

// Runs the menu until Quit or end of input; returns the exit status. Works on SYSOP.DNK in
// the current folder.
int RunSpledit(std::FILE* in, std::FILE* out, bool outIsTerminal);
// The same on the expression file named.
int RunSpledit(std::FILE* in, std::FILE* out, bool outIsTerminal, const std::string& dataPath);

// The file's name in the folder as it is written there: the name itself when it exists, else the
// one entry that matches it ignoring case (sysops on this system write sysop.dnk), else the name.
std::string NameInFolder(const std::string& folder, const std::string& name);

// The listing line of one record: number at column 1, two blanks at the next 14-column print
// zone, the expression at the zone after that.
std::string ZoneLine(std::string_view number, std::string_view text);

}  // namespace editor

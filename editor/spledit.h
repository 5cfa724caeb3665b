// SPLEDIT: appends dunk expressions to SYSOP.DNK and lists them, on a plain console.
#pragma once

#include <cstdio>

namespace editor {

// Runs the menu until Quit or end of input; returns the exit status.
int RunSpledit(std::FILE* in, std::FILE* out, bool outIsTerminal);

}  // namespace editor

// The curses terminal on a given descriptor, for the program and for tests on a pty.
#pragma once

#include <sys/stat.h>

#include <memory>

#include "platform/sysop_terminal.h"

namespace platform {

// Takes fd (closed on every path). Headless when termName is unknown or newterm fails.
std::unique_ptr<SysopTerminal> OpenCursesTerminal(int fd, const char* termName);

// True when the terminal tty is the caller's line: callerFd's device (standard output's too
// when callerFd is standard input), or without a line (callerFd -1) a device named by
// SPLASH_COM1..SPLASH_COM8.
bool IsCallersLine(const struct stat& tty, int callerFd);

}  // namespace platform

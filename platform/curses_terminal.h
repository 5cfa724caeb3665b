// The curses terminal on a given descriptor, for the program and for tests on a pty.
#pragma once

#include <sys/stat.h>

#include <memory>

#include "platform/sysop_terminal.h"

namespace platform {

// Takes fd (closed on every path). Headless when termName is unknown or newterm fails. The
// sysop's shell runs when the settings turn it on.
std::unique_ptr<SysopTerminal> OpenCursesTerminal(int fd, const char* termName,
                                                  const Settings& settings = {});

// True when the terminal tty is the caller's line: callerFd's device (standard output's too
// when callerFd is standard input), or without a line (callerFd -1) a device the settings name
// for ports 1 to 8.
bool IsCallersLine(const struct stat& tty, int callerFd, const Settings& settings = {});

}  // namespace platform

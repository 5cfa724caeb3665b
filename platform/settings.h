// What the sysop set for a program in its environment, read once at the program's start and
// handed to the parts that use it, so nothing below the program reads the environment itself.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

struct Settings {
  std::map<int, std::string> lines;  // SPLASH_COM<N> set and not empty, by port N
  std::string charset;               // SPLASH_CHARSET ("" when unset)
  std::string logFile;               // SPLASH_LOG: a file that also gets the log lines
  std::string attachDir;             // SPLASH_ATTACH_DIR: folder of the attach sockets
  bool headless = false;             // SPLASH_HEADLESS=1: never a sysop screen
  // SPLASH_SHELL=on (any case): the sysop's F5 opens a shell. Off unless set so: whoever holds
  // the local keys gets a shell as the door's user, and on a headless board that could be anyone.
  bool shellOn = false;
  // SPLASH_SYSOP_SCREEN=on (any case): the door's terminal is the sysop's. A session with a drop
  // file opens the sysop's screen there only then: the door cannot tell a sysop's terminal from
  // the caller's pty a board left as its controlling terminal.
  bool sysopScreenOn = false;
  std::string term;   // TERM: the sysop's terminal type
  std::string shell;  // SHELL: the sysop's shell

  // SPLASH_COM<port> when set, else /dev/ttyS<port-1>.
  std::string LinePath(int port) const;
  // Every line a SPLASH_COM<N> names.
  std::vector<std::string> LineNames() const;
  // SPLASH_ATTACH_DIR, else the working folder.
  std::string AttachFolder() const;
};

// The settings in an environment block ("NAME=value" strings ending in a null pointer, as
// environ is); the program passes its own once.
Settings SettingsFrom(const char* const* environment);

}  // namespace platform

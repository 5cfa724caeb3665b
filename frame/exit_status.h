// Ending the program: thrown by the closing sequence and by start-up failures, caught only in main.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace frame {

struct Door;

enum ExitStatus : int {
  kExitOk = 0,             // every end through the closing sequence
  kExitUsage = 1,          // empty command line, LOCAL without a configuration file
  kExitConfig = 2,         // configuration file missing, unreadable or too short
  kExitDropFile = 3,       // drop file missing, unreadable or too short
  kExitPort = 4,           // the caller's port could not be opened
  kExitWriteBack = 5,      // the drop file could not be written back at closing
  kExitFault = 6,          // an unexpected internal failure, reported once the terminal is back
  kExitScoreNotSaved = 7,  // a finished game's hits could not be saved in SYSOP.DAT
};

struct ProgramEnd {
  int status = kExitOk;
  std::string message;  // printed on standard error once the terminal is restored; may be empty
};

// A line shown on the local screen before the door ends; colour < 0 keeps the window's.
struct EndLine {
  std::string_view text;
  int colour = 12;
};

// The one way a door ends with a message: the lines on the local screen, each to the event
// log, then the program ends with status (the lines go to standard error from main, once
// the terminal is back, unless standard error is the caller's line).
[[noreturn]] void EndWithLines(Door& d, int status, std::initializer_list<EndLine> lines);
// One line in light red.
[[noreturn]] void EndWithMessage(Door& d, int status, std::string_view message);

}  // namespace frame

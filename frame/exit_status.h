// Ending the program: thrown by the closing sequence and by start-up failures, caught only in main.
#pragma once

#include <string>

namespace frame {

enum ExitStatus : int {
  kExitOk = 0,            // every end through the closing sequence
  kExitUsage = 1,         // empty command line, LOCAL without a configuration file
  kExitConfig = 2,        // configuration file missing, unreadable or too short
  kExitDropFile = 3,      // drop file missing, unreadable or too short
  kExitPort = 4,          // the caller's port could not be opened
  kExitWriteBack = 5,     // the drop file could not be written back at closing
  kExitFault = 6,         // an unexpected internal failure, reported once the terminal is back
};

struct ProgramEnd {
  int status = kExitOk;
  std::string message;  // printed on standard error once the terminal is restored; may be empty
};

}  // namespace frame

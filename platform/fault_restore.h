// What a crash gives back. The lines and terminals whose modes the door changed are kept here,
// with the bytes that take a terminal out of full-screen mode, so a fatal signal or a broken
// invariant restores them with async-signal-safe calls only, logs one line and ends the program.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform {

// One kept descriptor, given up when this goes (or at Forget).
class FaultRestore {
 public:
  FaultRestore() = default;
  ~FaultRestore() { Forget(); }
  FaultRestore(const FaultRestore&) = delete;
  FaultRestore& operator=(const FaultRestore&) = delete;

  // fd: a caller's line or the sysop's terminal. saved: its modes to put back (nullptr: none,
  // the descriptor is only known as a line, so the fault report does not go there). leave:
  // bytes written on it first (leaving full-screen mode, cursor shown, attributes off).
  // fileFlags: its status flags as found (fcntl F_GETFL), put back too; -1: left alone.
  void Keep(int fd, const struct termios* saved, bool callersLine, std::string_view leave = {},
            int fileFlags = -1);
  void Forget();

 private:
  int slot_ = -1;
};

// A fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) restores what is kept, writes one
// line to the log file (SetFaultLogFd), the system log and standard error (unless standard
// error is a kept caller's line or a socket), and ends the program with status. program names
// it in the line ("splash: internal failure: SIGSEGV ...").
void InstallFaultHandlers(int status, const char* program = "splash");
// The log file a fault line goes to (-1 for none); returns the one before, for its owner to
// hand back when it closes.
int SetFaultLogFd(int fd);

// For a broken invariant, which reports itself: restore what is kept, then end with status.
void RestoreAfterFault();
[[noreturn]] void EndAfterFault(int status);

}  // namespace platform

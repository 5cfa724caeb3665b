// DOOR32.SYS: the eleven-line drop file of today's boards. It names the caller's line itself
// (a socket handle, or standard input/output), and no board reads it back.
#pragma once

#include <string>

namespace door {

// Where the caller is, from the comm type and handle of lines 1 and 2.
struct Door32Line {
  bool remote = false;
  std::string lineName;  // "fd:<n>" or "-"; empty: the port as the sysop configured it
  std::string problem;   // why the file's line cannot be used (the door ends with it)
};
// stdinIsSysop: standard input is the terminal the door was started from (a sysop by hand);
// stdioNamed: the sysop set the line to "-" anyway.
Door32Line ChooseDoor32Line(double commType, double handle, bool stdinIsSysop, bool stdioNamed);

}  // namespace door

// DOOR32.SYS: the eleven-line drop file of today's boards. It names the caller's line itself
// (a socket handle, or standard input/output), and no board reads it back.
#pragma once

#include <string>

#include "door/drop_file_formats.h"

namespace door {

// Where the caller is, from the comm type and handle of lines 1 and 2.
struct Door32Line {
  bool remote = false;
  std::string lineName;  // "fd:<n>" or "-"; empty: the port as the sysop configured it
  std::string problem;   // why the file's line cannot be used (the door ends with it)
};
// Handle -1 (comm type 0, or 2 from boards that write it for every door) is the line the
// sysop named, else standard input/output, unless standard input is the sysop's own terminal.
Door32Line ChooseDoor32Line(double commType, double handle, const LineFacts& facts);

}  // namespace door

#include "door/door32_sys.h"

#include <array>
#include <cmath>

#include "door/drop_file_layouts.h"
#include "door/drop_file_rules.h"
#include "door/drop_files.h"
#include "serial/serial_driver.h"

namespace door {

namespace {

using S = frame::DoorState;
using O = DropFileFields;
using R = ItemRead;
using W = ItemWrite;

const std::array<LineItem, 11> kLines{{
    {1, "comm type", R::kSpecial, W::kSpecial},
    {2, "comm handle", R::kSpecial, W::kSpecial},
    {3, "line speed", R::kSpecial, W::kSpecial},
    {4, "board software", R::kNone, W::kSpecial},
    {5, "user record number", R::kNumber, W::kField, &O::UserRecordNumber},
    {6, "real name", R::kSpecial, W::kSpecial},
    {7, "alias", R::kSpecial, W::kSpecial},
    {8, "security level", R::kNumber, W::kField, &S::SecurityLevel},
    {9, "minutes left", R::kNumber, W::kField, &O::DropMinutesLeft},
    {10, "emulation", R::kSpecial, W::kSpecial},
    {11, "node number", R::kNumber, W::kField, &S::NodeNumber},
}};

// A socket or a pty has no speed of its own; the door's waits still count by one.
constexpr int32_t kStreamSpeed = 115200;

std::string NumberShown(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9)
    return std::to_string(static_cast<long long>(v));
  return "that";
}

// Names keep their commas and inner blanks; trailing blanks are the editor's.
std::string NameLine(const DropLines& f, int line) {
  std::string name = f.Line(line);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  size_t start = name.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : name.substr(start);
}

}  // namespace

std::span<const LineItem> Door32SysLayout() { return kLines; }

Door32Line ChooseDoor32Line(double commType, double handle, const LineFacts& facts) {
  Door32Line line;
  if ((commType == 0 || commType == 2) && handle == -1) {
    // No handle: a board that hands the caller over some other way. The line the sysop named
    // for the door (a descriptor, a port to connect to), else standard input and output,
    // unless that is the sysop's own terminal and the sysop said so.
    if (facts.lineNamed && !facts.stdioNamed) {
      line.remote = true;
    } else if (!facts.stdinIsSysop || facts.stdioNamed) {
      line.remote = true;
      line.lineName = "-";
    }
  } else if (commType == 0) {
    // Local: a handle of its own is some other system's.
  } else if (commType == 1) {
    // The handle is another system's; the serial line is the one the sysop configured.
    line.remote = true;
  } else if (commType == 2) {
    line.remote = true;
    if (handle >= 0 && handle == std::floor(handle) && handle < 1e6) {
      line.lineName = "fd:" + std::to_string(static_cast<int>(handle));
    } else {
      line.problem = "line 2: comm type 2 needs a socket handle, not " + NumberShown(handle);
    }
  } else {
    line.problem =
        "line 1: comm type " + NumberShown(commType) + " is not 0 (local), 1 (serial) or 2 (telnet)";
  }
  return line;
}

DropFileRead ParseDoor32Sys(const DropLines& f, frame::DoorState& s, DropFileFields& own,
                            const LineFacts& facts) {
  for (const LineItem& item : kLines) ReadItem(s, own, f, item);
  double commType = NumberItem(f.Line(1));
  double handle = NumberItem(f.Line(2));
  Door32Line line = ChooseDoor32Line(commType, handle, facts);
  DropFileRead read;
  if (!line.problem.empty()) {
    read.problem = line.problem + "!";
    return read;
  }
  if (line.remote) {
    s.ComPort = 1;
    read.lineName = line.lineName;
    read.namedOn = 2;
    // A telnet board's handle is its caller's socket; anything else is some other file the
    // board happened to leave open.
    read.socketOnly = commType == 2 && handle != -1;
    int32_t speed = WholeNumber(NumberItem(f.Line(3)));
    s.BaudRate = serial::SpeedDivisor(speed) != 0 ? speed : kStreamSpeed;
  } else {
    s.BaudRate = 1;
    s.ComPort = 0;
  }
  s.UserName = NameLine(f, 6);
  if (s.UserName.empty()) s.UserName = NameLine(f, 7);
  // Emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max graphics; each of 1 and up speaks ANSI.
  s.GraphicsMode = NumberItem(f.Line(10)) >= 1 ? 1 : 0;
  SplitUserName(s, own);
  return read;
}

void Door32Defaults(frame::DoorState& s, DropFileFields&) {
  s.PageBell = 0;
  s.CallerAlarm = 0;
  if (s.NodeNumber <= 0) s.NodeNumber = 1;
}

}  // namespace door

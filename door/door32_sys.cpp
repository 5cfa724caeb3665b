#include "door/door32_sys.h"

#include <array>
#include <cmath>

#include "frame/door.h"
#include "door/drop_file_rules.h"
#include "platform/stream_device.h"
#include "platform/termios_device.h"
#include "serial/serial_driver.h"

namespace door {

namespace {

using S = frame::DoorState;
using R = ItemRead;
using W = ItemWrite;

const std::array<LineItem, 11> kLines{{
    {1, "comm type", R::kSpecial, W::kSpecial},
    {2, "comm handle", R::kSpecial, W::kSpecial},
    {3, "line speed", R::kSpecial, W::kSpecial},
    {4, "board software", R::kNone, W::kSpecial},
    {5, "user record number", R::kNumber, W::kField, &S::UserRecordNumber},
    {6, "real name", R::kSpecial, W::kSpecial},
    {7, "alias", R::kSpecial, W::kSpecial},
    {8, "security level", R::kNumber, W::kField, &S::SecurityLevel},
    {9, "minutes left", R::kNumber, W::kField, &S::DropMinutesLeft},
    {10, "emulation", R::kSpecial, W::kSpecial},
    {11, "node number", R::kNumber, W::kField, &S::NodeNumber},
}};

// Boards leave out the emulation and node lines now and then; the minutes left decide
// whether the caller may stay at all.
constexpr int kNeededLines = 9;

// A socket or a pty has no speed of its own; the door's waits still count by one.
constexpr int32_t kStreamSpeed = 115200;

std::string NumberShown(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9) return std::to_string(static_cast<long long>(v));
  return "that";
}

void Door32Defaults(frame::Door& d) {
  d.st.PageBell = 0;
  d.st.CallerAlarm = 0;
  if (d.st.NodeNumber <= 0) d.st.NodeNumber = 1;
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

Door32Line ChooseDoor32Line(double commType, double handle, bool stdinIsSysop, bool stdioNamed) {
  Door32Line line;
  if (commType == 0) {
    // Local, unless the board put the caller on our standard input and output.
    if (handle == -1 && (!stdinIsSysop || stdioNamed)) {
      line.remote = true;
      line.lineName = "-";
    }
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
    line.problem = "line 1: comm type " + NumberShown(commType) + " is not 0 (local), 1 (serial) or 2 (telnet)";
  }
  return line;
}

void ReadDoor32Sys(frame::Door& d) {
  DropLines f = LoadDropLines(d, kNeededLines, "minutes left");
  for (const LineItem& item : kLines) ReadItem(d.st, f, item);

  bool stdioNamed = platform::SerialDevicePath(1) == "-";
  double commType = NumberItem(f.Line(1));
  // The sysop's terminal is the local screen, when there is one, on the controlling terminal.
  bool stdinIsSysop = d.pf.terminal.Attached() && platform::IsControllingTerminal(0);
  Door32Line line = ChooseDoor32Line(commType, NumberItem(f.Line(2)), stdinIsSysop, stdioNamed);
  if (line.problem.empty() && !line.lineName.empty()) {
    int fd = platform::StreamLineFd(line.lineName);
    if (std::string why = platform::StreamLineProblem(line.lineName); !why.empty()) {
      line.problem = "line 2: " + why;
    } else if (commType == 2 && !platform::IsSocketDescriptor(fd)) {
      // A telnet board's handle is its caller's socket; anything else is some other file
      // the board happened to leave open.
      line.problem = "line 2: descriptor " + std::to_string(fd) + " is not a socket";
    }
  }
  if (!line.problem.empty()) RefuseDropFile(d, "Drop file ( " + d.st.DropFilePath + " ) " + line.problem + "!");

  if (line.remote) {
    d.st.ComPort = 1;
    if (!line.lineName.empty()) d.pf.serial.NameLine(1, line.lineName);
    int32_t speed = WholeNumber(NumberItem(f.Line(3)));
    d.st.BaudRate = serial::SpeedDivisor(speed) != 0 ? speed : kStreamSpeed;
  } else {
    d.st.BaudRate = 1;
    d.st.ComPort = 0;
  }
  d.st.UserName = NameLine(f, 6);
  if (d.st.UserName.empty()) d.st.UserName = NameLine(f, 7);
  // Emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max graphics; each of 1 and up speaks ANSI.
  d.st.GraphicsMode = NumberItem(f.Line(10)) >= 1 ? 1 : 0;

  SplitUserName(d);
  CompleteDoorState(d, Door32Defaults);
}

bool WriteDoor32Sys(frame::Door&) { return true; }

}  // namespace door

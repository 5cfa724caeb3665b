// DORINFO: 12 lines; the writer copies the board's lines back with city, security level,
// graphics and minutes left from the door.
#include <array>

#include "door/drop_file_layouts.h"
#include "door/drop_file_rules.h"
#include "door/drop_files.h"

namespace door {

namespace {

using S = frame::DoorState;
using O = DropFileFields;
using R = ItemRead;
using W = ItemWrite;

const std::array<LineItem, 12> kLines{{
    {1, "board name", R::kNone, W::kSpecial},
    {2, "sysop first name", R::kNone, W::kSpecial},
    {3, "sysop last name", R::kNone, W::kSpecial},
    {4, "port", R::kSpecial, W::kSpecial},
    {5, "line settings", R::kSpecial, W::kSpecial},
    {6, "line 6", R::kNone, W::kSpecial},
    {7, "caller's first name", R::kWhole, W::kField, &S::UserFirstName},
    {8, "caller's last name", R::kWhole, W::kSpecial, &O::UserLastName},
    {9, "city", R::kWhole, W::kField, &S::City, 24},
    {10, "graphics", R::kNumber, W::kField, &S::GraphicsMode},
    {11, "security level", R::kNumber, W::kField, &S::SecurityLevel},
    {12, "minutes left", R::kNumber, W::kSpecial, &O::DropMinutesLeft},
}};

}  // namespace

std::span<const LineItem> DorinfoLayout() { return kLines; }

DropFileRead ParseDorinfo(const DropLines& f, frame::DoorState& s, DropFileFields& own, const LineFacts&) {
  for (const LineItem& item : kLines) ReadItem(s, own, f, item);
  const std::string& port = f.Line(4);
  const std::string& settings = f.Line(5);
  // "19200 BAUD,N,8,1": the speed before the first blank, the data bits 8 places after it.
  size_t blank = settings.find(' ');
  if (blank == std::string::npos) {
    s.BaudRate = WholeNumber(TextValue(settings));
  } else {
    s.BaudRate = WholeNumber(TextValue(std::string_view(settings).substr(0, blank)));
    own.DataBits = DigitAt(settings, blank + 8);
  }
  char digit = port.size() > 3 ? port[3] : '\0';
  s.ComPort = DigitAt(port, 3);
  s.UserName = s.UserFirstName + " " + own.UserLastName;
  // Boards write "COM0" with the real speed for a local logon; port 0 can never be opened.
  if (s.BaudRate == 0 || digit == '0') {
    s.BaudRate = 1;
    s.ComPort = 0;
  }
  return {};
}

std::string WriteDorinfo(frame::DoorState& s, DropFileFields& own, const DropLines& f,
                         const WriteFacts& now) {
  double line6 = NumberItem(f.Line(6));
  s.UserFirstName = f.Line(7);
  s.GraphicsMode = WholeNumber(NumberItem(f.Line(10)));
  std::string out = WriteLines(s, own, kLines, f.lineEnd, [&](const LineItem& item) -> std::string {
    switch (item.line) {
      case 6:
        return NumberText(line6, true, "");
      case 12:
        return NumberText(now.minutesLeft, true, "");
      default:
        return f.Line(item.line);  // the board's lines as they are now
    }
  });
  return out + f.Tail(static_cast<int>(kLines.size()));
}

}  // namespace door

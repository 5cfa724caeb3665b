// DORINFO: 12 lines; the writer copies the board's lines back with city, security level,
// graphics and minutes left from the door.
#include <array>

#include "frame/door.h"
#include "door/drop_file_layouts.h"
#include "door/drop_file_rules.h"
#include "door/drop_files.h"
#include "line/time_accounting.h"

namespace door {

namespace {

using S = frame::DoorState;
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
    {8, "caller's last name", R::kWhole, W::kSpecial, &S::UserLastName},
    {9, "city", R::kWhole, W::kField, &S::City, 24},
    {10, "graphics", R::kNumber, W::kField, &S::GraphicsMode},
    {11, "security level", R::kNumber, W::kField, &S::SecurityLevel},
    {12, "minutes left", R::kNumber, W::kSpecial, &S::DropMinutesLeft},
}};

constexpr int kNeededLines = 12;
// The writer reads the board's lines 1 to 10 back.
constexpr int kRereadLines = 10;

}  // namespace

std::span<const LineItem> DorinfoLayout() { return kLines; }

void ReadDorinfo(frame::Door& d) {
  DropLines f = LoadDropLines(d, kNeededLines, "minutes left");

  for (const LineItem& item : kLines) ReadItem(d.st, f, item);
  const std::string& port = f.Line(4);
  const std::string& settings = f.Line(5);
  // "19200 BAUD,N,8,1": the speed before the first blank, the data bits 8 places after it.
  size_t blank = settings.find(' ');
  if (blank == std::string::npos) {
    d.st.BaudRate = WholeNumber(TextValue(settings));
  } else {
    d.st.BaudRate = WholeNumber(TextValue(std::string_view(settings).substr(0, blank)));
    d.st.DataBits = DigitAt(settings, blank + 8);
  }
  char digit = port.size() > 3 ? port[3] : '\0';
  d.st.ComPort = DigitAt(port, 3);
  d.st.UserName = d.st.UserFirstName + " " + d.st.UserLastName;
  // Boards write "COM0" with the real speed for a local logon; port 0 can never be opened.
  if (d.st.BaudRate == 0 || digit == '0') {
    d.st.BaudRate = 1;
    d.st.ComPort = 0;
  }
  CompleteDoorState(d, NodeOneDefaults);
}

bool WriteDorinfo(frame::Door& d) {
  auto f = ReloadDropLines(d, kRereadLines, "graphics");
  if (!f) return false;
  double line6 = NumberItem(f->Line(6));
  d.st.UserFirstName = f->Line(7);
  d.st.GraphicsMode = WholeNumber(NumberItem(f->Line(10)));

  std::string out = WriteLines(d.st, kLines, f->lineEnd, [&](const LineItem& item) -> std::string {
    switch (item.line) {
      case 6: return NumberText(line6, true, "");
      case 12: return NumberText(line::MinutesLeftNow(d), true, "");
      default: return f->Line(item.line);  // the board's lines as they are now
    }
  });
  out += f->Tail(static_cast<int>(kLines.size()));
  return ReplaceDropFile(d, out);
}

}  // namespace door

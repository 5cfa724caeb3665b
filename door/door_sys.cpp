// DOOR.SYS: one item per line; the door reads the first 31 lines and rewrites them at closing.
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

const std::array<LineItem, 31> kLines{{
    {1, "port", R::kSpecial, W::kSpecial},
    {2, "connect speed", R::kSpecial, W::kSpecial},
    {3, "data bits", R::kNumber, W::kField, &O::DataBits},
    {4, "node number", R::kNumber, W::kField, &S::NodeNumber},
    {5, "fixed line speed", R::kSpecial, W::kSpecial},
    {6, "display flag", R::kNumber, W::kField, &O::DisplayOn},
    {7, "printer flag", R::kNumber, W::kField, &S::PrinterOn},
    {8, "page bell flag", R::kNumber, W::kField, &S::PageBell},
    {9, "caller alarm flag", R::kNumber, W::kField, &S::CallerAlarm},
    {10, "caller's name", R::kText, W::kField, &S::UserName},
    {11, "city", R::kWhole, W::kField, &S::City, 24},
    {12, "home phone", R::kText, W::kField, &S::HomePhone, 13},
    {13, "data phone", R::kText, W::kField, &S::DataPhone, 13},
    {14, "password", R::kText, W::kField, &O::Password, 12},
    {15, "security level", R::kNumber, W::kField, &S::SecurityLevel},
    {16, "number of calls", R::kNumber, W::kField, &S::TimesOn},
    {17, "date of last call", R::kText, W::kField, &S::LastDateOn, 20},
    {18, "seconds left", R::kNone, W::kSpecial},
    {19, "minutes left", R::kNumber, W::kSpecial, &O::DropMinutesLeft},
    {20, "graphics", R::kSpecial, W::kSpecial},
    {21, "page length", R::kNumber, W::kField, &O::PageLength},
    {22, "expert flag", R::kText, W::kField, &O::ExpertFlag, 1},
    {23, "conferences joined", R::kText, W::kField, &O::Conferences, 50},
    {24, "conference", R::kNumber, W::kField, &O::Conference},
    {25, "expiration date", R::kText, W::kField, &O::ExpirationDate, 10},
    {26, "user record number", R::kNumber, W::kField, &O::UserRecordNumber},
    {27, "default protocol", R::kText, W::kField, &O::Protocol, 5},
    {28, "files uploaded", R::kNumber, W::kField, &S::Uploads},
    {29, "files downloaded", R::kNumber, W::kField, &S::Downloads},
    {30, "download total", R::kNumber, W::kField, &S::DownloadBytes},
    {31, "download limit", R::kNumber, W::kField, &S::ByteLimit},
}};

}  // namespace

std::span<const LineItem> DoorSysLayout() { return kLines; }

DropFileRead ParseDoorSys(const DropLines& f, frame::DoorState& s, DropFileFields& own, const LineFacts&) {
  std::string port = TextItem(f.Line(1));
  s.ComPort = DigitAt(port, 3);
  if (port.starts_with("COM0")) {
    s.BaudRate = 1;
    s.ComPort = 0;
  }
  int32_t speed = WholeNumber(NumberItem(f.Line(2)));
  if (s.BaudRate != 1) s.BaudRate = speed;
  for (const LineItem& item : kLines) ReadItem(s, own, f, item);
  if (TextItem(f.Line(5)) == "Y" && s.BaudRate != 1) s.BaudRate = 19200;
  s.GraphicsMode = TextItem(f.Line(20)) == "GR" ? 1 : 0;
  SplitUserName(s, own);
  return {};
}

std::string WriteDoorSys(frame::DoorState& s, DropFileFields& own, const DropLines& f,
                         const WriteFacts& now) {
  std::string port = TextItem(f.Line(1));
  int32_t speed = WholeNumber(NumberItem(f.Line(2)));
  own.DataBits = WholeNumber(NumberItem(f.Line(3)));
  std::string fixedSpeed = TextItem(f.Line(5));

  // Lines 18 and 19 from one reading of the time, so the board sees the same minutes twice.
  int minutes = now.minutesLeft;
  std::string out = WriteLines(s, own, kLines, f.lineEnd, [&](const LineItem& item) -> std::string {
    switch (item.line) {
      case 1:
        return port;
      case 2:
        return NumberText(speed, true, "");
      case 5:
        return fixedSpeed;
      case 18:
        return NumberText(minutes * 60.0, true, "");
      case 19:
        return NumberText(minutes, true, "");
      default:
        return s.GraphicsMode == 1 ? "GR" : own.DataBits == 7 ? "7E" : "NG";  // line 20
    }
  });
  return out + f.Tail(static_cast<int>(kLines.size()));
}

}  // namespace door

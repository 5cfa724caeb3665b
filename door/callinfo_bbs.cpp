// CALLINFO.BBS: 29 lines, rewritten at closing from the door state.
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

const std::array<LineItem, 29> kLines{{
    {1, "caller's name", R::kText, W::kField, &S::UserName},
    {2, "speed code", R::kSpecial, W::kSpecial},
    {3, "city", R::kWhole, W::kField, &S::City, 24},
    {4, "security level", R::kNumber, W::kField, &S::SecurityLevel},
    {5, "minutes left", R::kNumber, W::kSpecial, &O::DropMinutesLeft},
    {6, "graphics", R::kSpecial, W::kSpecial},
    {7, "password", R::kText, W::kField, &O::Password, 12},
    {8, "user record number", R::kNumber, W::kField, &O::UserRecordNumber},
    {9, "minutes used", R::kNumber, W::kField, &O::MinutesUsed},
    {10, "entry time", R::kText, W::kField, &O::EntryTime, 5},
    {11, "logon time", R::kText, W::kField, &O::LogonTime, 5},
    {12, "conferences", R::kText, W::kField, &O::Conferences, 50},
    {13, "line 13", R::kNumber, W::kField, &O::CallInfoLine13},
    {14, "line 14", R::kNumber, W::kField, &O::CallInfoLine14},
    {15, "download limit", R::kNumber, W::kField, &S::ByteLimit},
    {16, "download total", R::kNumber, W::kField, &S::DownloadBytes},
    {17, "home phone", R::kText, W::kField, &S::HomePhone, 13},
    {18, "date of last call", R::kText, W::kField, &S::LastDateOn, 20},
    {19, "expert flag", R::kSpecial, W::kSpecial},
    {20, "default protocol", R::kText, W::kField, &O::Protocol, 5},
    {21, "line 21", R::kText, W::kField, &O::CallInfoLine21, 10},
    {22, "number of calls", R::kNumber, W::kField, &S::TimesOn},
    {23, "page length", R::kNumber, W::kField, &O::PageLength},
    {24, "line 24", R::kNumber, W::kField, &O::CallInfoLine24},
    {25, "files uploaded", R::kNumber, W::kField, &S::Uploads},
    {26, "files downloaded", R::kNumber, W::kField, &S::Downloads},
    {27, "data bits", R::kSpecial, W::kSpecial},
    {28, "local or remote", R::kSpecial, W::kSpecial},
    {29, "port", R::kSpecial, W::kSpecial},
}};

}  // namespace

std::span<const LineItem> CallinfoBbsLayout() { return kLines; }

DropFileRead ParseCallinfoBbs(const DropLines& f, frame::DoorState& s, DropFileFields& own,
                              const LineFacts&) {
  for (const LineItem& item : kLines) ReadItem(s, own, f, item);
  static constexpr int32_t kSpeeds[] = {2400, 300, 1200, 9600};
  int32_t code = WholeNumber(NumberItem(f.Line(2)));
  if (code >= 0 && code <= 3) s.BaudRate = kSpeeds[code];
  s.GraphicsMode = TextItem(f.Line(6)) == "COLOR" ? 1 : 0;
  SetFixed(own.ExpertFlag, TextItem(f.Line(19)) == "NOVICE" ? "N" : "Y", 1);
  own.DataBits = TextItem(f.Line(27)) == "7" ? 7 : 8;
  std::string where = TextItem(f.Line(28));
  std::string port = TextItem(f.Line(29));
  s.ComPort = port.empty() ? 0 : DigitAt(port, port.size() - 1);
  if (where == "LOCAL") {
    s.BaudRate = 1;
    s.ComPort = 0;
  }
  SplitUserName(s, own);
  return {};
}

std::string WriteCallinfoBbs(frame::DoorState& s, DropFileFields& own, const DropLines& f,
                             const WriteFacts& now) {
  int32_t code = WholeNumber(NumberItem(f.Line(2)));
  std::string out = WriteLines(s, own, kLines, f.lineEnd, [&](const LineItem& item) -> std::string {
    switch (item.line) {
      case 2:
        return NumberText(code, true, "");
      case 5:
        return NumberText(now.minutesLeft, true, "");
      case 6:
        return s.GraphicsMode == 1 ? "COLOR" : "MONO";
      case 19:
        return own.ExpertFlag == "N" ? "NOVICE" : "EXPERT";
      case 27: {
        std::string bits = NumberText(own.DataBits, true, "");
        bits.pop_back();  // " 8": no blank after the digits on this line
        return bits;
      }
      // A lost carrier leaves BaudRate 1; the board must still learn the call was remote.
      case 28:
        return now.startedRemote ? "REMOTE" : "LOCAL";
      default:
        return "COM" + std::to_string(s.ComPort);  // line 29
    }
  });
  return out + f.Tail(static_cast<int>(kLines.size()));
}

}  // namespace door

// PCBOARD.SYS: one 128-byte record, versions 14 and 12. The readers and writers walk the
// record's field table; the writers change only the fields marked written back and hand every
// other byte (and anything after the record) back as it was.
#include <array>
#include <bit>
#include <cmath>
#include <type_traits>

#include "door/drop_file_layouts.h"
#include "door/drop_file_rules.h"
#include "door/drop_files.h"
#include "text/text_ops.h"

namespace door {

namespace {

using K = RecordKind;
using S = frame::DoorState;
using O = DropFileFields;

// Version 14.
constexpr int kDisplay = 0, kPrinter = 2, kPageBell = 4, kCallerAlarm = 6, kSysopFlag = 8;
constexpr int kGraphics14 = 11, kPortSpeed = 13, kConnectSpeed = 18, kCredit = 78, kPortDigit = 125;
// Version 12.
constexpr int kSpeed12 = 10, kGraphics12 = 56, kSeconds12 = 76;

const std::array<RecordField, 18> kFields14{{
    {kDisplay, 2, K::kFlagText, "display on", true, &O::DisplayOn},
    {kPrinter, 2, K::kFlagText, "printer on", true, &S::PrinterOn},
    {kPageBell, 2, K::kFlagText, "page bell", true, &S::PageBell},
    {kCallerAlarm, 2, K::kFlagText, "caller alarm", true, &S::CallerAlarm},
    {kSysopFlag, 1, K::kText, "sysop flag", true},
    {kGraphics14, 1, K::kText, "graphics", false},
    {kPortSpeed, 5, K::kText, "port speed", false},
    {kConnectSpeed, 5, K::kText, "connect speed", false},
    {23, 2, K::kInt16, "user record number", false, &O::UserRecordNumber},
    {40, 12, K::kText, "password", true, &O::Password},
    {63, 2, K::kInt16, "allowed download size", false, &S::ByteLimit},
    {65, 1, K::kByte, "conference", false, &O::Conference},
    {kCredit, 2, K::kInt16, "credit minutes", true},
    {84, 25, K::kPaddedText, "caller's name", false, &S::UserName},
    {109, 2, K::kInt16, "minutes remaining", false, &O::DropMinutesLeft},
    {111, 1, K::kByte, "node number", false, &S::NodeNumber},
    {121, 4, K::kInt32, "memorized message number", true, &O::MessageNumber},
    {kPortDigit, 1, K::kText, "port digit", false},
}};

const std::array<RecordField, 10> kFields12{{
    {kDisplay, 2, K::kFlagText, "display on", true, &O::DisplayOn},
    {kPrinter, 2, K::kFlagText, "printer on", true, &S::PrinterOn},
    {kPageBell, 2, K::kFlagText, "page bell", true, &S::PageBell},
    {kCallerAlarm, 2, K::kFlagText, "caller alarm", true, &S::CallerAlarm},
    {kSysopFlag, 2, K::kText, "sysop flag", true},
    {kSpeed12, 4, K::kText, "speed", false},
    {14, 27, K::kPaddedText, "caller's name", false, &S::UserName},
    {kGraphics12, 2, K::kText, "graphics", false},
    {70, 2, K::kInt16, "user record number", false, &O::UserRecordNumber},
    {kSeconds12, 4, K::kReal, "seconds remaining", true},
}};

uint8_t Byte(std::string_view r, int at) { return static_cast<uint8_t>(r[static_cast<size_t>(at)]); }
std::string_view Text(std::string_view r, int at, int size) {
  return r.substr(static_cast<size_t>(at), static_cast<size_t>(size));
}
uint32_t U32At(std::string_view r, int at) {
  return Byte(r, at) | Byte(r, at + 1) << 8 | Byte(r, at + 2) << 16 |
         static_cast<uint32_t>(Byte(r, at + 3)) << 24;
}
int16_t Int16At(std::string_view r, int at) {
  return static_cast<int16_t>(static_cast<uint16_t>(Byte(r, at) | Byte(r, at + 1) << 8));
}
float RealAt(std::string_view r, int at) { return std::bit_cast<float>(U32At(r, at)); }

void PutU32(std::string& r, int at, uint32_t v, int size) {
  for (int i = 0; i < size; ++i) r[static_cast<size_t>(at + i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}
void PutText(std::string& r, int at, int size, const std::string& text) {
  r.replace(static_cast<size_t>(at), static_cast<size_t>(size), FixedOut(text, size));
}

// The board's flags are only ever raised here; the sysop's keys clear them.
void RaiseSysopFlags(S& s, std::string_view sysopFlag) {
  if (sysopFlag == "N") s.SysopNext = -1;
  if (sysopFlag == "X") s.ExitToDos = -1;
}

std::string SysopFlag(const S& s) {
  if (s.ExitToDos == -1) return "X";
  if (s.SysopNext == -1) return "N";
  return " ";
}

void LocalWhenNoPort(S& s, const O& own) {
  if (own.PortName == "COM0:" || own.PortName == "COM :") {
    s.BaudRate = 1;
    s.ComPort = 0;
  }
}

void ReadFields(S& s, O& own, std::string_view r, std::span<const RecordField> fields) {
  for (const RecordField& f : fields) ReadRecordField(s, own, r, f);
}

// The fields written back from the state as they are; the others by the format's own code.
template <typename Special>
std::string WriteFields(const S& s, const O& own, const DropLines& board, std::span<const RecordField> fields,
                        Special special) {
  std::string r = board.raw;
  for (const RecordField& f : fields) {
    if (!f.writtenBack) continue;
    if (std::holds_alternative<std::monostate>(f.field))
      special(r, f);
    else
      WriteRecordField(s, own, r, f);
  }
  return r;
}

}  // namespace

std::span<const RecordField> Pcboard14Layout() { return kFields14; }
std::span<const RecordField> Pcboard12Layout() { return kFields12; }

void ReadRecordField(S& s, O& own, std::string_view r, const RecordField& f) {
  if (std::holds_alternative<std::monostate>(f.field)) return;
  std::string* text = std::visit(
      [&](auto ref) -> std::string* {
        if constexpr (std::is_same_v<decltype(ref), std::monostate>) {
          return nullptr;
        } else {
          auto& field = FieldAt(s, own, ref);
          if constexpr (std::is_same_v<std::remove_reference_t<decltype(field)>, std::string>)
            return &field;
          else
            return nullptr;
        }
      },
      f.field);
  if (text) {
    if (f.kind == K::kPaddedText)
      *text = text::TrimRight(Text(r, f.offset, f.size));
    else
      SetFixed(*text, Text(r, f.offset, f.size), f.size);
    return;
  }
  double v = 0;
  switch (f.kind) {
    case K::kFlagText:
      v = WholeNumber(TextValue(Text(r, f.offset, f.size)));
      break;
    case K::kInt16:
      v = Int16At(r, f.offset);
      break;
    case K::kInt32:
      v = static_cast<int32_t>(U32At(r, f.offset));
      break;
    case K::kReal:
      v = RealAt(r, f.offset);
      break;
    case K::kByte:
      v = Byte(r, f.offset);
      break;
    case K::kText:
    case K::kPaddedText:
      v = TextValue(Text(r, f.offset, f.size));
      break;
  }
  StoreNumber(s, own, f.field, v);
}

void WriteRecordField(const S& s, const O& own, std::string& r, const RecordField& f) {
  std::visit(
      [&](auto ref) {
        using R = decltype(ref);
        if constexpr (std::is_same_v<R, std::monostate>) {
          return;
        } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(FieldAt(s, own, ref))>,
                                            std::string>) {
          PutText(r, f.offset, f.size, FieldAt(s, own, ref));
        } else {
          double v = static_cast<double>(FieldAt(s, own, ref));
          switch (f.kind) {
            // "-1" or "0 ": the value without a leading blank, left-aligned.
            case K::kFlagText:
            case K::kText:
            case K::kPaddedText:
              PutText(r, f.offset, f.size, std::to_string(WholeNumber(v)));
              break;
            case K::kInt16:
              PutU32(r, f.offset, static_cast<uint16_t>(Int16Of(v)), 2);
              break;
            case K::kInt32:
              PutU32(r, f.offset, static_cast<uint32_t>(WholeNumber(v)), 4);
              break;
            case K::kReal:
              PutU32(r, f.offset, std::bit_cast<uint32_t>(static_cast<float>(v)), 4);
              break;
            case K::kByte:
              PutU32(r, f.offset, static_cast<uint8_t>(WholeNumber(v, 0, 255)), 1);
              break;
          }
        }
      },
      f.field);
}

DropFileRead ParsePcboardSys14(const DropLines& file, S& s, O& own, const LineFacts&) {
  std::string_view r = file.raw;
  ReadFields(s, own, r, kFields14);
  int32_t speed = WholeNumber(TextValue(Text(r, kPortSpeed, 5)));
  if (speed == 0) speed = WholeNumber(TextValue(Text(r, kConnectSpeed, 5)));
  s.BaudRate = r[kConnectSpeed] == 'L' ? 1 : speed;
  char digit = r[kPortDigit];
  own.PortName = std::string("COM") + digit + ":";
  SplitUserName(s, own);
  s.GraphicsMode = r[kGraphics14] == 'Y' ? 1 : 0;
  if (r[kGraphics14] == '7') own.DataBits = 7;
  // Each port digit names its own line: a caller on COM3 must not be served on another node's port.
  s.ComPort = digit >= '1' && digit <= '8' ? digit - '0' : 2;
  LocalWhenNoPort(s, own);
  RaiseSysopFlags(s, Text(r, kSysopFlag, 1));
  return {};
}

namespace {

// The version-12 record tells nothing of its port: the board type does (PCB121, PCB122).
DropFileRead ParsePcboardSys12(const DropLines& file, S& s, O& own, std::string_view portName) {
  std::string_view r = file.raw;
  ReadFields(s, own, r, kFields12);
  std::string_view speed = Text(r, kSpeed12, 4);
  s.BaudRate = speed[0] == 'L' ? 1 : WholeNumber(TextValue(speed));
  own.PortName = portName;
  SplitUserName(s, own);
  s.GraphicsMode = text::TrimRight(Text(r, kGraphics12, 2)) == "Y" ? 1 : 0;
  own.DropMinutesLeft = WholeNumber(std::floor(RealAt(r, kSeconds12) / 60.0));
  s.ComPort = own.PortName == "COM1:" ? 1 : 2;
  LocalWhenNoPort(s, own);
  RaiseSysopFlags(s, text::TrimRight(Text(r, kSysopFlag, 2)));
  return {};
}

}  // namespace

DropFileRead ParsePcboardSys121(const DropLines& file, S& s, O& own, const LineFacts&) {
  return ParsePcboardSys12(file, s, own, "COM1:");
}

DropFileRead ParsePcboardSys122(const DropLines& file, S& s, O& own, const LineFacts&) {
  return ParsePcboardSys12(file, s, own, "COM2:");
}

std::string WritePcboardSys14(S& s, O& own, const DropLines& board, const WriteFacts&) {
  return WriteFields(s, own, board, kFields14, [&](std::string& r, const RecordField& f) {
    if (f.offset == kSysopFlag) {
      PutText(r, f.offset, f.size, SysopFlag(s));
    } else {
      // Credit minutes: the board adds them to the caller's time itself.
      int16_t credit = Int16At(r, kCredit);
      PutU32(r, kCredit, static_cast<uint16_t>(Int16Of(static_cast<double>(credit) + s.CreditMinutes)), 2);
    }
  });
}

std::string WritePcboardSys12(S& s, O& own, const DropLines& board, const WriteFacts& now) {
  // The chat credit already moved EndMinute, so the minutes left hold it.
  s.MinutesLeft = now.minutesLeft;
  if (s.MinutesLeft <= 0) s.MinutesLeft = 0;
  return WriteFields(s, own, board, kFields12, [&](std::string& r, const RecordField& f) {
    if (f.offset == kSysopFlag)
      PutText(r, f.offset, f.size, SysopFlag(s));
    else  // seconds remaining
      PutU32(r, kSeconds12, std::bit_cast<uint32_t>(static_cast<float>(s.MinutesLeft * 60.0)), 4);
  });
}

}  // namespace door

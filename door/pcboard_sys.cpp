// PCBOARD.SYS: one 128-byte record, versions 14 and 12. The writers change only the fields
// they own and hand every other byte (and anything after the record) back as it was.
#include <array>
#include <bit>
#include <cmath>

#include "frame/door.h"
#include "door/drop_file_layouts.h"
#include "door/drop_file_rules.h"
#include "door/drop_files.h"
#include "line/time_accounting.h"

namespace door {

namespace {

using K = RecordKind;

// Version 14.
constexpr int kDisplay = 0, kPrinter = 2, kPageBell = 4, kCallerAlarm = 6, kSysopFlag = 8;
constexpr int kGraphics14 = 11, kPortSpeed = 13, kConnectSpeed = 18, kRecord14 = 23;
constexpr int kPassword = 40, kByteLimit = 63, kConference = 65, kCredit = 78, kName14 = 84;
constexpr int kMinutes14 = 109, kNode = 111, kMessage = 121, kPortDigit = 125;
// Version 12.
constexpr int kSpeed12 = 10, kName12 = 14, kGraphics12 = 56, kRecord12 = 70, kSeconds12 = 76;

const std::array<RecordField, 18> kFields14{{
    {kDisplay, 2, K::kFlagText, "display on", true},
    {kPrinter, 2, K::kFlagText, "printer on", true},
    {kPageBell, 2, K::kFlagText, "page bell", true},
    {kCallerAlarm, 2, K::kFlagText, "caller alarm", true},
    {kSysopFlag, 1, K::kText, "sysop flag", true},
    {kGraphics14, 1, K::kText, "graphics", false},
    {kPortSpeed, 5, K::kText, "port speed", false},
    {kConnectSpeed, 5, K::kText, "connect speed", false},
    {kRecord14, 2, K::kInt16, "user record number", false},
    {kPassword, 12, K::kText, "password", true},
    {kByteLimit, 2, K::kInt16, "allowed download size", false},
    {kConference, 1, K::kByte, "conference", false},
    {kCredit, 2, K::kInt16, "credit minutes", true},
    {kName14, 25, K::kText, "caller's name", false},
    {kMinutes14, 2, K::kInt16, "minutes remaining", false},
    {kNode, 1, K::kByte, "node number", false},
    {kMessage, 4, K::kInt32, "memorized message number", true},
    {kPortDigit, 1, K::kText, "port digit", false},
}};

const std::array<RecordField, 10> kFields12{{
    {kDisplay, 2, K::kFlagText, "display on", true},
    {kPrinter, 2, K::kFlagText, "printer on", true},
    {kPageBell, 2, K::kFlagText, "page bell", true},
    {kCallerAlarm, 2, K::kFlagText, "caller alarm", true},
    {kSysopFlag, 2, K::kText, "sysop flag", true},
    {kSpeed12, 4, K::kText, "speed", false},
    {kName12, 27, K::kText, "caller's name", false},
    {kGraphics12, 2, K::kText, "graphics", false},
    {kRecord12, 2, K::kInt16, "user record number", false},
    {kSeconds12, 4, K::kReal, "seconds remaining", true},
}};

uint8_t Byte(const std::string& r, int at) { return static_cast<uint8_t>(r[static_cast<size_t>(at)]); }
std::string_view Text(const std::string& r, int at, int size) {
  return std::string_view(r).substr(static_cast<size_t>(at), static_cast<size_t>(size));
}
uint32_t U32At(const std::string& r, int at) {
  return Byte(r, at) | Byte(r, at + 1) << 8 | Byte(r, at + 2) << 16 | static_cast<uint32_t>(Byte(r, at + 3)) << 24;
}
int16_t Int16At(const std::string& r, int at) {
  return static_cast<int16_t>(static_cast<uint16_t>(Byte(r, at) | Byte(r, at + 1) << 8));
}
int32_t Int32At(const std::string& r, int at) { return static_cast<int32_t>(U32At(r, at)); }
float RealAt(const std::string& r, int at) { return std::bit_cast<float>(U32At(r, at)); }

void PutU32(std::string& r, int at, uint32_t v, int size) {
  for (int i = 0; i < size; ++i) r[static_cast<size_t>(at + i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}
void PutInt16(std::string& r, int at, int16_t v) { PutU32(r, at, static_cast<uint16_t>(v), 2); }
void PutInt32(std::string& r, int at, int32_t v) { PutU32(r, at, static_cast<uint32_t>(v), 4); }
void PutReal(std::string& r, int at, float v) { PutU32(r, at, std::bit_cast<uint32_t>(v), 4); }
void PutText(std::string& r, int at, int size, const std::string& text) {
  r.replace(static_cast<size_t>(at), static_cast<size_t>(size), FixedOut(text, size));
}

std::string TrimRight(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1));
}

int FlagValue(const std::string& r, int at) { return WholeNumber(TextValue(Text(r, at, 2))); }
// "-1" or "0 ": the value without a leading blank, left-aligned in two characters.
void PutFlag(std::string& r, int at, int value) { PutText(r, at, 2, std::to_string(value)); }

std::string SysopFlag(const frame::Door& d) {
  if (d.st.ExitToDos == -1) return "X";
  if (d.st.SysopNext == -1) return "N";
  return " ";
}

void ReadFlags(frame::Door& d, const std::string& r, std::string_view sysopFlag) {
  d.st.PageBell = FlagValue(r, kPageBell);
  d.st.CallerAlarm = FlagValue(r, kCallerAlarm);
  d.st.DisplayOn = FlagValue(r, kDisplay);
  d.st.PrinterOn = FlagValue(r, kPrinter);
  // The board's flags are only ever raised here; the sysop's keys clear them.
  if (sysopFlag == "N") d.st.SysopNext = -1;
  if (sysopFlag == "X") d.st.ExitToDos = -1;
}

void WriteFlags(frame::Door& d, std::string& r, int sysopFlagSize) {
  PutFlag(r, kPageBell, d.st.PageBell);
  PutFlag(r, kCallerAlarm, d.st.CallerAlarm);
  PutFlag(r, kDisplay, d.st.DisplayOn);
  PutFlag(r, kPrinter, d.st.PrinterOn);
  PutText(r, kSysopFlag, sysopFlagSize, SysopFlag(d));
}

std::string Short(size_t size) {
  return "it holds " + std::to_string(size) + " bytes, not the " + std::to_string(kPcboardRecordSize) +
         "-byte record";
}

std::string LoadRecord(frame::Door& d) {
  BeginDropFileRead(d);
  std::string r = LoadDropFile(d);
  if (r.size() < kPcboardRecordSize)
    RefuseDropFile(d, "Drop file ( " + d.st.DropFilePath + " ) is too short: " + Short(r.size()));
  return r;
}

std::optional<std::string> ReloadRecord(frame::Door& d) {
  auto r = ReloadDropFile(d);
  if (r && r->size() < kPcboardRecordSize) {
    WriteBackFailed(d, Short(r->size()));
    return std::nullopt;
  }
  return r;
}

void LocalWhenNoPort(frame::Door& d) {
  if (d.st.PortName == "COM0:" || d.st.PortName == "COM :") {
    d.st.BaudRate = 1;
    d.st.ComPort = 0;
  }
}

}  // namespace

std::span<const RecordField> Pcboard14Layout() { return kFields14; }
std::span<const RecordField> Pcboard12Layout() { return kFields12; }

void ReadPcboardSys14(frame::Door& d) {
  std::string r = LoadRecord(d);
  int32_t speed = WholeNumber(TextValue(Text(r, kPortSpeed, 5)));
  if (speed == 0) speed = WholeNumber(TextValue(Text(r, kConnectSpeed, 5)));
  d.st.BaudRate = r[kConnectSpeed] == 'L' ? 1 : speed;
  SetFixed(d.st.Password, Text(r, kPassword, 12), 12);
  d.st.MessageNumber = Int32At(r, kMessage);
  d.st.ByteLimit = Int16At(r, kByteLimit);
  d.st.UserRecordNumber = Int16At(r, kRecord14);
  char digit = r[kPortDigit];
  d.st.PortName = std::string("COM") + digit + ":";
  d.st.UserName = TrimRight(Text(r, kName14, 25));
  SplitUserName(d);
  d.st.GraphicsMode = r[kGraphics14] == 'Y' ? 1 : 0;
  if (r[kGraphics14] == '7') d.st.DataBits = 7;
  d.st.DropMinutesLeft = Int16At(r, kMinutes14);
  // Each port digit names its own line: a caller on COM3 must not be served on another node's port.
  d.st.ComPort = digit >= '1' && digit <= '8' ? digit - '0' : 2;
  LocalWhenNoPort(d);
  ReadFlags(d, r, Text(r, kSysopFlag, 1));
  d.st.NodeNumber = Byte(r, kNode);
  d.st.Conference = Byte(r, kConference);
  CompleteDoorState(d);
}

void ReadPcboardSys12(frame::Door& d) {
  std::string r = LoadRecord(d);
  std::string_view speed = Text(r, kSpeed12, 4);
  d.st.BaudRate = speed[0] == 'L' ? 1 : WholeNumber(TextValue(speed));
  d.st.PortName = d.st.BoardType == "PCB121" ? "COM1:" : "COM2:";
  d.st.UserRecordNumber = Int16At(r, kRecord12);
  d.st.UserName = TrimRight(Text(r, kName12, 27));
  SplitUserName(d);
  d.st.GraphicsMode = TrimRight(Text(r, kGraphics12, 2)) == "Y" ? 1 : 0;
  d.st.DropMinutesLeft = WholeNumber(std::floor(RealAt(r, kSeconds12) / 60.0));
  d.st.ComPort = d.st.PortName == "COM1:" ? 1 : 2;
  LocalWhenNoPort(d);
  ReadFlags(d, r, TrimRight(Text(r, kSysopFlag, 2)));
  CompleteDoorState(d);
}

bool WritePcboardSys14(frame::Door& d) {
  auto r = ReloadRecord(d);
  if (!r) return false;
  int16_t credit = Int16At(*r, kCredit);
  PutInt32(*r, kMessage, d.st.MessageNumber);
  WriteFlags(d, *r, 1);
  // The board adds the credit to the caller's time itself.
  PutInt16(*r, kCredit, Int16Of(static_cast<double>(credit) + d.st.CreditMinutes));
  PutText(*r, kPassword, 12, d.st.Password);
  return ReplaceDropFile(d, *r);
}

bool WritePcboardSys12(frame::Door& d) {
  auto r = ReloadRecord(d);
  if (!r) return false;
  WriteFlags(d, *r, 2);
  // The chat credit already moved EndMinute, so the minutes left hold it.
  d.st.MinutesLeft = line::MinutesLeftNow(d);
  if (d.st.MinutesLeft <= 0) d.st.MinutesLeft = 0;
  PutReal(*r, kSeconds12, static_cast<float>(d.st.MinutesLeft * 60.0));
  return ReplaceDropFile(d, *r);
}

}  // namespace door

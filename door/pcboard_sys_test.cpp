#include <bit>
#include <cstring>
#include <span>

#include "door/drop_file_fields.h"
#include "door/drop_file_fixture.h"
#include "door/drop_file_layouts.h"
#include "door/drop_files.h"

namespace door_test {
namespace {

std::string Le(uint32_t v, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  return out;
}
std::string Le16(int16_t v) { return Le(static_cast<uint16_t>(v), 2); }
std::string LeReal(float v) { return Le(std::bit_cast<uint32_t>(v), 4); }
void Patch(std::string& r, size_t at, const std::string& bytes) { r.replace(at, bytes.size(), bytes); }

// A version-14 record of a remote caller on COM1 at 2400.
std::string Record14() {
  std::string r(128, ' ');
  Patch(r, 0, "-1 0 0-1N");
  Patch(r, 11, "Y");
  Patch(r, 13, "0    2400 ");
  Patch(r, 23, Le16(1234));
  Patch(r, 40, "SECRET      ");
  Patch(r, 63, Le16(512));
  Patch(r, 65, "\x05");
  Patch(r, 78, Le16(7));
  Patch(r, 84, "MARY SMITH");
  Patch(r, 109, Le16(45));
  Patch(r, 111, "\x02");
  Patch(r, 121, Le(123456, 4));
  Patch(r, 125, "1");
  return r;
}

// A version-12 record of a caller at 9600 with 1800 seconds left.
std::string Record12() {
  std::string r(128, ' ');
  Patch(r, 0, " 0-1 0 0X ");
  Patch(r, 10, "9600");
  Patch(r, 14, "JOHN Q PUBLIC");
  Patch(r, 56, "Y ");
  Patch(r, 70, Le16(77));
  Patch(r, 76, LeReal(1830.0f));
  return r;
}

class PcboardSysTest : public DropFileTest {
 protected:
  void Put14(const std::string& r) { Put("PCBOARD.SYS", r, "PCB14"); }
  void Put12(const std::string& r, const char* type = "PCB121") { Put("PCBOARD.SYS", r, type); }
};

TEST_F(PcboardSysTest, Version14ReadsItsFields) {
  t().serial.AddLine(1);
  Put14(Record14());
  ASSERT_TRUE(Reads()) << ended.message;
  const auto& s = t().door.st;
  const auto& own = door::DropFields(t().door);
  EXPECT_EQ(s.BaudRate, 2400);
  EXPECT_EQ(own.PortName, "COM1:");
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(own.Password, "SECRET      ");
  EXPECT_EQ(own.MessageNumber, 123456);
  EXPECT_EQ(s.ByteLimit, 512);
  EXPECT_EQ(own.UserRecordNumber, 1234);
  EXPECT_EQ(s.UserName, "MARY SMITH");
  EXPECT_EQ(s.UserFirstName, "MARY");
  EXPECT_EQ(own.UserLastName, "SMITH");
  EXPECT_EQ(s.GraphicsMode, 1);
  EXPECT_EQ(own.DataBits, 8);
  EXPECT_EQ(own.DropMinutesLeft, 45);
  EXPECT_EQ(own.DisplayOn, -1);
  EXPECT_EQ(s.PrinterOn, 0);
  EXPECT_EQ(s.PageBell, 0);
  EXPECT_EQ(s.CallerAlarm, -1);
  EXPECT_EQ(s.SysopNext, -1);
  EXPECT_EQ(s.ExitToDos, 0);
  EXPECT_EQ(s.NodeNumber, 2);
  EXPECT_EQ(own.Conference, 5);
  EXPECT_EQ(s.ForeColour, 7);
}

TEST_F(PcboardSysTest, Version14LineFields) {
  struct Case {
    const char* name;
    size_t at;
    std::string bytes;
    int32_t baud;
    int comPort, dataBits, graphics;
  } cases[] = {
      {"port speed wins over connect speed", 13, "19200 9600", 19200, 1, 8, 1},
      {"connect speed when the port speed is 0", 13, "0    2400 ", 2400, 1, 8, 1},
      {"connect speed Local is local", 13, "38400Local", 1, 1, 8, 1},
      {"port digit 3 is COM3", 125, "3", 2400, 3, 8, 1},
      {"port digit 8 is COM8", 125, "8", 2400, 8, 8, 1},
      {"port digit 0 is local", 125, "0", 1, 0, 8, 1},
      {"blank port digit is local", 125, " ", 1, 0, 8, 1},
      {"graphics 7 is plain text on a 7-bit line", 11, "7", 2400, 1, 7, 0},
      {"graphics N is plain text", 11, "N", 2400, 1, 8, 0},
  };
  for (const auto& c : cases) {
    Fresh();
    t().serial.AddLine(c.comPort);
    std::string r = Record14();
    Patch(r, c.at, c.bytes);
    Put14(r);
    ASSERT_TRUE(Reads()) << c.name << ": " << ended.message;
    ExpectLine(c.baud, c.comPort, c.dataBits, c.name);
    EXPECT_EQ(t().door.st.GraphicsMode, c.graphics) << c.name;
  }
}

TEST_F(PcboardSysTest, Version14NodeByteAndSysopFlag) {
  std::string r = Record14();
  Patch(r, 125, "0");
  Patch(r, 111, " ");
  Patch(r, 8, "X");
  Patch(r, 0, "0  0");
  Put14(r);
  t().door.st.SysopNext = -1;  // the reader raises flags and never clears them
  ASSERT_TRUE(Reads());
  EXPECT_EQ(t().door.st.NodeNumber, 32);
  EXPECT_EQ(t().door.st.ExitToDos, -1);
  EXPECT_EQ(t().door.st.SysopNext, -1);
  EXPECT_EQ(door::DropFields(t().door).DisplayOn, 0);
  EXPECT_EQ(t().door.st.PrinterOn, 0);
}

// Every byte the writer does not own comes back as it was; the owned ones exactly as given.
TEST_F(PcboardSysTest, Version14WriteBackChangesOnlyItsFieldsAndKeepsBytesAfterTheRecord) {
  std::string r = Record14();
  Patch(r, 125, "0");
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i] == ' ') r[i] = static_cast<char>(0x80 + i % 64);  // show any stray write
  Patch(r, 84, "MARY SMITH" + std::string(15, ' '));
  std::string extra = "sixteen more....";
  Put14(r + extra);
  ASSERT_TRUE(Reads());
  auto& s = t().door.st;
  auto& own = door::DropFields(t().door);
  s.PageBell = -1, s.CallerAlarm = 0, own.DisplayOn = 0, s.PrinterOn = -1;
  s.SysopNext = -1, s.ExitToDos = -1;
  s.CreditMinutes = 12;
  own.Password = "NEWPASS     ";
  own.MessageNumber = -2;
  ASSERT_TRUE(Writes());

  std::string want = r;
  Patch(want, 0, "0 -1-10 X");
  Patch(want, 40, "NEWPASS     ");
  Patch(want, 78, Le16(19));
  Patch(want, 121, Le(0xFFFFFFFE, 4));
  EXPECT_EQ(Contents(), want + extra);
}

// Walks the layout tables: fields lie inside the record without overlapping, and every byte a
// writer changes belongs to a field the table marks as written back.
TEST_F(PcboardSysTest, WritersChangeOnlyTheFieldsTheLayoutMarks) {
  struct Case {
    std::span<const door::RecordField> layout;
    std::string record;
    const char* type;
  } cases[] = {{door::Pcboard14Layout(), Record14(), "PCB14"},
               {door::Pcboard12Layout(), Record12(), "PCB121"}};
  for (auto& c : cases) {
    std::vector<int> owner(door::kPcboardRecordSize, -1);
    for (size_t i = 0; i < c.layout.size(); ++i)
      for (int b = c.layout[i].offset; b < c.layout[i].offset + c.layout[i].size; ++b) {
        ASSERT_LT(b, door::kPcboardRecordSize) << c.layout[i].content;
        EXPECT_EQ(owner[b], -1) << c.layout[i].content << " overlaps";
        owner[b] = static_cast<int>(i);
      }
    Put("PCBOARD.SYS", c.record, c.type);
    auto& s = t().door.st;
    auto& own = door::DropFields(t().door);
    own.DisplayOn = s.PrinterOn = s.PageBell = s.CallerAlarm = 7;
    s.ExitToDos = -1, s.CreditMinutes = 99, own.Password = "CHANGED!!!!!", own.MessageNumber = 0x01020304;
    MinutesLeftNow(77);
    ASSERT_TRUE(Writes()) << writeFailure;
    std::string out = Contents();
    ASSERT_EQ(out.size(), c.record.size());
    for (int b = 0; b < door::kPcboardRecordSize; ++b)
      if (out[b] != c.record[b]) {
        ASSERT_NE(owner[b], -1) << c.type << " byte " << b;
        EXPECT_TRUE(c.layout[owner[b]].writtenBack) << c.type << " " << c.layout[owner[b]].content;
      }
  }
}

TEST_F(PcboardSysTest, Version12ReadsItsFields) {
  t().serial.AddLine(1);
  Put12(Record12());
  ASSERT_TRUE(Reads()) << ended.message;
  const auto& s = t().door.st;
  const auto& own = door::DropFields(t().door);
  EXPECT_EQ(s.BaudRate, 9600);
  EXPECT_EQ(own.PortName, "COM1:");
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(own.UserRecordNumber, 77);
  EXPECT_EQ(s.UserName, "JOHN Q PUBLIC");
  EXPECT_EQ(s.UserFirstName, "JOHN");
  EXPECT_EQ(own.UserLastName, "Q PUBLIC");
  EXPECT_EQ(s.GraphicsMode, 1);
  EXPECT_EQ(own.DropMinutesLeft, 30);
  EXPECT_EQ(s.PrinterOn, -1);
  EXPECT_EQ(s.ExitToDos, -1);
  EXPECT_EQ(s.NodeNumber, 0);
  EXPECT_EQ(own.Password, std::string(12, '\0'));
}

TEST_F(PcboardSysTest, Version12PortFromTheBoardTypeAndLocalSpeed) {
  t().serial.AddLine(2);
  Put12(Record12(), "PCB122");
  ASSERT_TRUE(Reads());
  EXPECT_EQ(t().door.st.ComPort, 2);
  std::string r = Record12();
  Patch(r, 10, "LOC ");
  Put12(r);
  ASSERT_TRUE(Reads());
  EXPECT_EQ(t().door.st.BaudRate, 1);
}

TEST_F(PcboardSysTest, Version12WritesTheMinutesLeftAsSecondsWithoutAddingTheCreditAgain) {
  struct Case {
    int minutesLeft, credit;
    float seconds;
  } cases[] = {{25, 0, 1500.0f}, {25, 10, 1500.0f}, {0, 5, 0.0f}, {-4, 3, 0.0f}};
  for (const auto& c : cases) {
    std::string r = Record12();
    Patch(r, 10, "LOC ");
    Put12(r);
    ASSERT_TRUE(Reads());
    t().door.st.CreditMinutes = c.credit;
    t().door.st.SysopNext = -1, t().door.st.ExitToDos = 0;
    t().door.st.PageBell = -1;
    MinutesLeftNow(c.minutesLeft);
    ASSERT_TRUE(Writes());
    std::string want = r;
    Patch(want, 0, "0 -1-10 N ");  // off is written "0 ", left-aligned
    Patch(want, 76, LeReal(c.seconds));
    EXPECT_EQ(Contents(), want) << c.minutesLeft << " minutes, credit " << c.credit;
  }
}

TEST_F(PcboardSysTest, SampleRoundTripChangesOnlyTheFormOfTheOffFlags) {
  std::string sample = SampleFile("PCBOARD.SYS");
  ASSERT_EQ(sample.size(), 128u);
  Put14(sample);
  ASSERT_TRUE(Reads()) << ended.message;
  EXPECT_EQ(t().door.st.BaudRate, 1);
  EXPECT_EQ(t().door.st.UserName, "MARY SMITH");
  ASSERT_TRUE(Writes());
  std::string want = sample;
  Patch(want, 0, "-10 0 0 ");  // the board's " 0" comes back as "0 "
  EXPECT_EQ(Contents(), want);
}

}  // namespace
}  // namespace door_test

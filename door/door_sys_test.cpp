#include <sys/stat.h>

#include "door/drop_file_fields.h"
#include "door/drop_file_fixture.h"
#include "door/drop_file_layouts.h"
#include "door/drop_file_rules.h"
#include "door/drop_files.h"

namespace door_test {
namespace {

// A complete file as boards write it, 31 lines the door reads plus the board's own.
std::vector<std::string> BoardLines() {
  return {"COM2:",
          "38400",
          "8",
          "3",
          "N",
          "-1",
          "0",
          "0",
          "-1",
          "MARY SMITH",
          "Springfield, IL",
          "217 555-0134",
          "217 555-0178",
          "SPLASH",
          "110",
          "57",
          "12/21/26",
          "2700",
          "45",
          "GR",
          "24",
          "N",
          "1,2,3",
          "4",
          "12/31/27",
          "42",
          "Z",
          "12",
          "34",
          "2048",
          "9999",
          "04/15/61",
          "C:\\WETSPOT\\MAIN\\",
          "Bob Jones"};
}

class DoorSysTest : public DropFileTest {
 protected:
  void PutLines(std::vector<std::string> lines, const std::string& lineEnd = "\r\n") {
    Put("DOOR.SYS", Joined(lines, lineEnd), "DOORSYS");
  }
  bool ReadsFile() { return Reads(); }
};

TEST_F(DoorSysTest, ReadsEveryFieldOfABoardFile) {
  t().serial.AddLine(2);
  PutLines(BoardLines());
  ASSERT_TRUE(ReadsFile()) << ended.message;
  const auto& s = t().door.st;
  const auto& own = door::DropFields(t().door);
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.BaudRate, 38400);
  EXPECT_EQ(own.DataBits, 8);
  EXPECT_EQ(s.NodeNumber, 3);
  EXPECT_EQ(own.DisplayOn, -1);
  EXPECT_EQ(s.PrinterOn, 0);
  EXPECT_EQ(s.PageBell, 0);
  EXPECT_EQ(s.CallerAlarm, -1);
  EXPECT_EQ(s.UserName, "MARY SMITH");
  EXPECT_EQ(s.UserFirstName, "MARY");
  EXPECT_EQ(own.UserLastName, "SMITH");
  EXPECT_EQ(s.City, "Springfield, IL         ");
  EXPECT_EQ(s.HomePhone, "217 555-0134 ");
  EXPECT_EQ(s.DataPhone, "217 555-0178 ");
  EXPECT_EQ(own.Password, "SPLASH      ");
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(s.TimesOn, 57);
  EXPECT_EQ(s.LastDateOn, "12/21/26            ");
  EXPECT_EQ(own.DropMinutesLeft, 45);
  EXPECT_EQ(s.GraphicsMode, 1);
  EXPECT_EQ(own.PageLength, 24);
  EXPECT_EQ(own.ExpertFlag, "N");
  EXPECT_EQ(own.Conferences, "1" + std::string(49, ' '));  // a text item ends at the comma
  EXPECT_EQ(own.Conference, 4);
  EXPECT_EQ(own.ExpirationDate, "12/31/27  ");
  EXPECT_EQ(own.UserRecordNumber, 42);
  EXPECT_EQ(own.Protocol, "Z    ");
  EXPECT_EQ(s.Uploads, 12);
  EXPECT_EQ(s.Downloads, 34);
  EXPECT_EQ(s.DownloadBytes, 2048);
  EXPECT_EQ(s.ByteLimit, 9999);
  EXPECT_EQ(s.SysopName, "Bob Jones");
  EXPECT_EQ(s.ForeColour, 7);
}

TEST_F(DoorSysTest, LineSettingsDecideLocalModeAndSpeed) {
  struct Case {
    const char* name;
    std::string port, speed, bits, fixed;
    int32_t baud;
    int comPort, dataBits;
  } cases[] = {
      {"COM0 is local; speed and fixed speed unused", "COM0:", "2400", "8", "Y", 1, 0, 8},
      {"fixed speed Y sets 19200 on a remote line", "COM1:", "2400", "8", "Y", 19200, 1, 8},
      {"seven data bits", "COM1:", "2400", "7", "N", 2400, 1, 7},
      {"leading blanks before the port", "  COM4:", "9600", "8", "N", 9600, 4, 8},
  };
  for (const auto& c : cases) {
    Fresh();
    t().serial.AddLine(c.comPort);
    auto lines = BoardLines();
    lines[0] = c.port, lines[1] = c.speed, lines[2] = c.bits, lines[4] = c.fixed;
    PutLines(lines);
    ASSERT_TRUE(ReadsFile()) << c.name << ": " << ended.message;
    ExpectLine(c.baud, c.comPort, c.dataBits, c.name);
  }
}

TEST_F(DoorSysTest, TheCallersLineIsOpenedAtItsSpeedAndFormat) {
  auto line = t().serial.AddLine(2);
  auto lines = BoardLines();
  lines[2] = "7";
  PutLines(lines);
  ASSERT_TRUE(ReadsFile()) << ended.message;
  EXPECT_EQ(line->opens, 1);
  EXPECT_EQ(line->format.speed, 38400);
  EXPECT_EQ(line->format.dataBits, 7);
  EXPECT_EQ(line->format.parity, 2);  // even
  EXPECT_TRUE(t().door.startedRemote);
}

TEST_F(DoorSysTest, ACommaInTheNameShiftsNoLaterField) {
  t().serial.AddLine(2);
  auto lines = BoardLines();
  lines[9] = "SMITH, MARY";
  PutLines(lines);
  ASSERT_TRUE(ReadsFile());
  EXPECT_EQ(t().door.st.UserName, "SMITH");
  EXPECT_EQ(t().door.st.City, "Springfield, IL         ");
  EXPECT_EQ(t().door.st.SecurityLevel, 110);
  EXPECT_EQ(door::DropFields(t().door).DropMinutesLeft, 45);
}

TEST_F(DoorSysTest, QuotedNameKeepsItsComma) {
  t().serial.AddLine(2);
  auto lines = BoardLines();
  lines[9] = "\"SMITH, MARY\"";
  PutLines(lines);
  ASSERT_TRUE(ReadsFile());
  EXPECT_EQ(t().door.st.UserName, "SMITH, MARY");
  EXPECT_EQ(t().door.st.UserFirstName, "SMITH,");
}

TEST_F(DoorSysTest, LetterFlagsAndBadNumbersReadAsZero) {
  t().serial.AddLine(2);
  auto lines = BoardLines();
  lines[5] = "Y", lines[8] = "N", lines[14] = "high", lines[18] = "99999999999";
  PutLines(lines);
  ASSERT_TRUE(ReadsFile());
  EXPECT_EQ(door::DropFields(t().door).DisplayOn, 0);
  EXPECT_EQ(t().door.st.CallerAlarm, 0);
  EXPECT_EQ(t().door.st.SecurityLevel, 0);
  EXPECT_EQ(door::DropFields(t().door).DropMinutesLeft, INT32_MAX);
}

// Control and high bytes are the caller's name as the board stored it: read and written back
// byte for byte. An over-long line is cut only where a field has a width.
TEST_F(DoorSysTest, HostileBytesAndOverLongLinesStayInsideTheirFields) {
  std::string name;
  for (int c = 0; c < 256; ++c)
    if (c != '\n' && c != '\r' && c != ',' && c != '"' && c != 0x1A) name += static_cast<char>(c);
  auto lines = BoardLines();
  lines[0] = "COM0:";
  lines[9] = name;
  lines[10] = std::string(100000, 'C');
  lines[14] = std::string(100000, '9');
  PutLines(lines);
  ASSERT_TRUE(ReadsFile()) << ended.message;
  EXPECT_EQ(t().door.st.UserName, name);
  EXPECT_EQ(t().door.st.City, std::string(24, 'C'));
  EXPECT_EQ(t().door.st.SecurityLevel, INT16_MAX) << "a number too big to hold is clamped";
  ASSERT_TRUE(Writes());
  auto written = door::SplitDropLines(Contents());
  EXPECT_EQ(written.Line(10), t().door.st.UserName);
  EXPECT_EQ(written.Line(11), std::string(24, 'C'));
  EXPECT_EQ(written.Count(), 34);
}

TEST_F(DoorSysTest, AShortFileReadsWhatItHoldsWhenTheCallerAndLineAreThere) {
  t().serial.AddLine(2);
  auto lines = BoardLines();
  lines.resize(19);
  PutLines(lines);
  ASSERT_TRUE(ReadsFile()) << ended.message;
  EXPECT_EQ(door::DropFields(t().door).DropMinutesLeft, 45);
  EXPECT_EQ(t().door.st.GraphicsMode, 0);
  EXPECT_EQ(door::DropFields(t().door).Protocol, "     ");
}

// The bytes written back for a door state, line by line.
TEST_F(DoorSysTest, WritesTheThirtyOneLinesAndKeepsTheBoardsLaterLines) {
  t().serial.AddLine(2);
  PutLines(BoardLines());
  ASSERT_TRUE(ReadsFile());
  auto& s = t().door.st;
  auto& own = door::DropFields(t().door);
  s.PrinterOn = -1;
  own.DisplayOn = 0;
  s.City = "Shelbyville";  // a shorter value is padded to the field's width
  s.SecurityLevel = -5;
  MinutesLeftNow(-3);
  ASSERT_TRUE(Writes());
  std::vector<std::string> want = {"COM2:",
                                   " 38400 ",
                                   " 8 ",
                                   " 3 ",
                                   "N",
                                   " 0 ",
                                   "-1 ",
                                   " 0 ",
                                   "-1 ",
                                   "MARY SMITH",
                                   "Shelbyville" + std::string(13, ' '),
                                   "217 555-0134 ",
                                   "217 555-0178 ",
                                   "SPLASH      ",
                                   "-5 ",
                                   " 57 ",
                                   "12/21/26            ",
                                   "-180 ",
                                   "-3 ",
                                   "GR",
                                   " 24 ",
                                   "N",
                                   "1" + std::string(49, ' '),
                                   " 4 ",
                                   "12/31/27  ",
                                   " 42 ",
                                   "Z    ",
                                   " 12 ",
                                   " 34 ",
                                   " 2048 ",
                                   " 9999 ",
                                   "04/15/61",
                                   "C:\\WETSPOT\\MAIN\\",
                                   "Bob Jones"};
  EXPECT_EQ(Contents(), Joined(want));
}

TEST_F(DoorSysTest, GraphicsLineFollowsModeAndTheDataBitsOfTheFile) {
  struct Case {
    int graphics;
    std::string bits, line20;
  } cases[] = {{1, "7", "GR"}, {0, "7", "7E"}, {0, "8", "NG"}, {0, "9", "NG"}, {0, "", "NG"}};
  for (const auto& c : cases) {
    auto lines = BoardLines();
    lines[0] = "COM0:";
    PutLines(lines);
    ASSERT_TRUE(ReadsFile());
    // The board's line 3 as it is at closing decides.
    lines[2] = c.bits;
    PutLines(lines);
    t().door.st.GraphicsMode = c.graphics;
    ASSERT_TRUE(Writes());
    auto written = door::SplitDropLines(Contents());
    EXPECT_EQ(written.Line(20), c.line20) << c.bits;
    EXPECT_EQ(written.Count(), 34) << "no line may go missing";
  }
}

TEST_F(DoorSysTest, SecondsLeftAreAlwaysSixtyTimesTheMinutes) {
  PutLines(BoardLines());
  t().door.st.BaudRate = 1;
  for (int minutes : {0, 1, 45, -7}) {
    MinutesLeftNow(minutes);
    ASSERT_TRUE(Writes());
    auto written = door::SplitDropLines(Contents());
    EXPECT_EQ(door::NumberItem(written.Line(18)), 60.0 * door::NumberItem(written.Line(19)));
    EXPECT_EQ(door::NumberItem(written.Line(19)), minutes);
  }
}

// Reading the sample and writing it straight back changes only the forms the door writes:
// numbers in number text, fixed-width fields padded, the minutes as they are now.
TEST_F(DoorSysTest, SampleRoundTripChangesOnlyTheWrittenForms) {
  ExpectSampleRoundTrip("DOOR.SYS", "DOORSYS", [](const door::LineItem& item, const std::string& was) {
    if (item.read == door::ItemRead::kNumber || item.line == 2 || item.line == 18)
      return door::NumberText(door::TextValue(was), true, "");
    return item.width > 0 ? door::FixedOut(was, item.width) : was;
  });
}

}  // namespace
}  // namespace door_test

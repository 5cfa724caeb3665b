#include "door/drop_file_fields.h"
#include "door/drop_file_fixture.h"
#include "door/drop_file_layouts.h"
#include "door/drop_files.h"

namespace door_test {
namespace {

std::vector<std::string> BoardLines() {
  return {"The Wet Spot BBS",
          "Bob",
          "Jones",
          "COM2",
          "19200 BAUD,N,8,1",
          " 0",
          "MARY",
          "SMITH",
          "Springfield, IL",
          "1",
          "110",
          "45",
          "-1"};
}

class DorinfoTest : public DropFileTest {
 protected:
  void PutLines(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n") {
    Put("DORINFO1.DEF", Joined(lines, lineEnd), "RBBS");
  }
  bool ReadsFile() { return Reads(); }
};

TEST_F(DorinfoTest, ReadsEveryFieldOfABoardFile) {
  t().serial.AddLine(2);
  t().door.st.CallerAlarm = -1;
  PutLines(BoardLines());
  ASSERT_TRUE(ReadsFile()) << ended.message;
  const auto& s = t().door.st;
  const auto& own = door::DropFields(t().door);
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.BaudRate, 19200);
  EXPECT_EQ(own.DataBits, 8);
  EXPECT_EQ(s.UserFirstName, "MARY");
  EXPECT_EQ(own.UserLastName, "SMITH");
  EXPECT_EQ(s.UserName, "MARY SMITH");
  EXPECT_EQ(s.City, "Springfield, IL         ");
  EXPECT_EQ(s.GraphicsMode, 1);
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(own.DropMinutesLeft, 45);
  EXPECT_EQ(s.NodeNumber, 1);
  EXPECT_EQ(s.PageBell, 0);
  EXPECT_EQ(s.CallerAlarm, 0);
}

TEST_F(DorinfoTest, LineFields) {
  struct Case {
    const char* name;
    std::string port, settings, graphics, last;
    int32_t baud;
    int comPort, dataBits, graphicsMode;
    const char* userName;
  } cases[] = {
      {"seven data bits, parity letter not looked at", "COM1", "19200 BAUD,O,7,1", "0", "SMITH", 19200, 1, 7,
       0, "MARY SMITH"},
      {"speed 0 is local", "COM1", "0 BAUD,N,8,1", "1", "SMITH", 1, 0, 8, 1, "MARY SMITH"},
      {"COM0 with a real speed is local", "COM0", "38400 BAUD,N,8,1", "1", "SMITH", 1, 0, 8, 1, "MARY SMITH"},
      {"graphics 2 stays", "COM1", "2400 BAUD,N,8,1", "2", "SMITH", 2400, 1, 8, 2, "MARY SMITH"},
      {"no blank: speed only, data bits stay 8", "COM1", "9600", "1", "SMITH", 9600, 1, 8, 1, "MARY SMITH"},
      {"empty last name keeps the blank", "COM1", "2400 BAUD,N,8,1", "1", "", 2400, 1, 8, 1, "MARY "},
  };
  for (const auto& c : cases) {
    Fresh();
    t().serial.AddLine(c.comPort);
    auto lines = BoardLines();
    lines[3] = c.port, lines[4] = c.settings, lines[9] = c.graphics, lines[7] = c.last;
    PutLines(lines);
    ASSERT_TRUE(ReadsFile()) << c.name << ": " << ended.message;
    ExpectLine(c.baud, c.comPort, c.dataBits, c.name);
    EXPECT_EQ(t().door.st.GraphicsMode, c.graphicsMode) << c.name;
    EXPECT_EQ(t().door.st.UserName, c.userName) << c.name;
  }
}

TEST_F(DorinfoTest, NoDigitForTheDataBitsGivesZeroAndThePortOpeningFails) {
  t().serial.AddLine(1);
  auto lines = BoardLines();
  lines[3] = "COM1", lines[4] = "2400 BPS";
  PutLines(lines);
  EXPECT_FALSE(ReadsFile());
  EXPECT_EQ(door::DropFields(t().door).DataBits, 0);
  EXPECT_EQ(ended.status, frame::kExitPort);
  EXPECT_EQ(ended.message, "Error -4 opening comm port");
}

TEST_F(DorinfoTest, WritesTheBoardsLinesBackWithTheDoorsFields) {
  t().serial.AddLine(2);
  auto lines = BoardLines();
  lines[9] = "2";
  PutLines(lines, "\n");
  ASSERT_TRUE(ReadsFile());
  auto& s = t().door.st;
  s.City = "A city name far longer than twenty-four";
  s.SecurityLevel = 20;
  s.GraphicsMode = 0;  // the board's line 10 as it is at closing is written back
  s.UserFirstName = "CHANGED";
  MinutesLeftNow(-2);
  ASSERT_TRUE(Writes());
  std::vector<std::string> want = {"The Wet Spot BBS",
                                   "Bob",
                                   "Jones",
                                   "COM2",
                                   "19200 BAUD,N,8,1",
                                   " 0 ",
                                   "MARY",
                                   "SMITH",
                                   "A city name far longer t",
                                   " 2 ",
                                   " 20 ",
                                   "-2 ",
                                   "-1"};
  EXPECT_EQ(Contents(), Joined(want, "\n"));
  EXPECT_EQ(s.GraphicsMode, 2);
}

TEST_F(DorinfoTest, SampleRoundTripChangesOnlyTheWrittenForms) {
  ExpectSampleRoundTrip("DORINFO1.DEF", "RBBS", [](const door::LineItem& item, const std::string& was) {
    if (item.read == door::ItemRead::kNumber || item.line == 6) return " " + was + " ";
    return item.width > 0 ? door::FixedOut(was, item.width) : was;
  });
  EXPECT_EQ(t().door.st.BaudRate, 1);
}

}  // namespace
}  // namespace door_test

#include "door/drop_file_fields.h"
#include "door/drop_file_fixture.h"
#include "door/drop_file_layouts.h"
#include "door/drop_files.h"

namespace door_test {
namespace {

std::vector<std::string> BoardLines() {
  return {
      "MARY SMITH", "3",     "Springfield, IL", "110",   "45",  "COLOR", "SPLASH", "42",           "5",
      "21:40",      "21:35", "1,2,3",           "6",     "2.5", "9999",  "2048",   "217 555-0134", "12/21/26",
      "NOVICE",     "Z",     "WETSPOT",         "57",    "24",  "9",     "12",     "34",           "8",
      "REMOTE",     "COM2",  "12/23/26",        "19200", "N"};
}

class CallinfoBbsTest : public DropFileTest {
 protected:
  void PutLines(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n") {
    Put("CALLINFO.BBS", Joined(lines, lineEnd), "WILDCAT");
  }
  bool ReadsFile() { return Reads(); }
};

TEST_F(CallinfoBbsTest, ReadsEveryFieldOfABoardFile) {
  t().serial.AddLine(2);
  t().door.st.PageBell = -1;
  PutLines(BoardLines());
  ASSERT_TRUE(ReadsFile()) << ended.message;
  const auto& s = t().door.st;
  const auto& own = door::DropFields(t().door);
  EXPECT_EQ(s.UserName, "MARY SMITH");
  EXPECT_EQ(s.UserFirstName, "MARY");
  EXPECT_EQ(s.BaudRate, 9600);
  EXPECT_EQ(s.City, "Springfield, IL         ");
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(own.DropMinutesLeft, 45);
  EXPECT_EQ(s.GraphicsMode, 1);
  EXPECT_EQ(own.Password, "SPLASH      ");
  EXPECT_EQ(own.UserRecordNumber, 42);
  EXPECT_EQ(own.MinutesUsed, 5);
  EXPECT_EQ(own.EntryTime, "21:40");
  EXPECT_EQ(own.LogonTime, "21:35");
  EXPECT_EQ(own.Conferences, "1" + std::string(49, ' '));
  EXPECT_EQ(own.CallInfoLine13, 6);
  EXPECT_EQ(own.CallInfoLine14, 2.5);
  EXPECT_EQ(s.ByteLimit, 9999);
  EXPECT_EQ(s.DownloadBytes, 2048);
  EXPECT_EQ(s.HomePhone, "217 555-0134 ");
  EXPECT_EQ(s.LastDateOn, "12/21/26            ");
  EXPECT_EQ(own.ExpertFlag, "N");
  EXPECT_EQ(own.Protocol, "Z    ");
  EXPECT_EQ(own.CallInfoLine21, "WETSPOT   ");
  EXPECT_EQ(s.TimesOn, 57);
  EXPECT_EQ(own.PageLength, 24);
  EXPECT_EQ(own.CallInfoLine24, 9);
  EXPECT_EQ(s.Uploads, 12);
  EXPECT_EQ(s.Downloads, 34);
  EXPECT_EQ(own.DataBits, 8);
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.PageBell, 0);
  EXPECT_EQ(s.CallerAlarm, 0);
  EXPECT_EQ(s.NodeNumber, 1);
}

TEST_F(CallinfoBbsTest, LineFields) {
  struct Case {
    const char* name;
    std::string speed, graphics, expert, bits, where, port;
    int32_t baud;
    int comPort, dataBits, graphicsMode;
    const char* expertFlag;
  } cases[] = {
      {"code 0 is 2400", "0", "COLOR", "NOVICE", "8", "REMOTE", "COM1", 2400, 1, 8, 1, "N"},
      {"code 1 is 300", "1", "MONO", "EXPERT", "7", "REMOTE", "COM1", 300, 1, 7, 0, "Y"},
      {"code 2 is 1200, a blank before 7 is skipped", "2", "color", "novice", " 7", "REMOTE", "COM3", 1200, 3,
       7, 0, "Y"},
      {"LOCAL wins over speed and port", "3", "COLOR", "NOVICE", "8", "LOCAL", "COM2", 1, 0, 8, 1, "N"},
  };
  for (const auto& c : cases) {
    Fresh();
    t().serial.AddLine(c.comPort);
    auto lines = BoardLines();
    lines[1] = c.speed, lines[5] = c.graphics, lines[18] = c.expert, lines[26] = c.bits;
    lines[27] = c.where, lines[28] = c.port;
    PutLines(lines);
    ASSERT_TRUE(ReadsFile()) << c.name << ": " << ended.message;
    ExpectLine(c.baud, c.comPort, c.dataBits, c.name);
    EXPECT_EQ(t().door.st.GraphicsMode, c.graphicsMode) << c.name;
    EXPECT_EQ(door::DropFields(t().door).ExpertFlag, c.expertFlag) << c.name;
  }
}

TEST_F(CallinfoBbsTest, AnUnknownSpeedCodeLeavesNoSpeedAndThePortOpeningFails) {
  t().serial.AddLine(1);
  auto lines = BoardLines();
  lines[1] = "4", lines[28] = "COM1";
  PutLines(lines);
  EXPECT_FALSE(ReadsFile());
  EXPECT_EQ(t().door.st.BaudRate, 0);
  EXPECT_EQ(ended.status, frame::kExitPort);
  EXPECT_EQ(ended.message, "Error -2 opening comm port");
}

TEST_F(CallinfoBbsTest, WritesTheTwentyNineLinesAndKeepsTheBoardsLaterLines) {
  t().serial.AddLine(2);
  PutLines(BoardLines());
  ASSERT_TRUE(ReadsFile());
  auto& s = t().door.st;
  auto& own = door::DropFields(t().door);
  own.DataBits = 7;
  own.ExpertFlag = "Y";
  s.GraphicsMode = 0;
  MinutesLeftNow(12);
  ASSERT_TRUE(Writes());
  std::vector<std::string> want = {"MARY SMITH",
                                   " 3 ",
                                   "Springfield, IL         ",
                                   " 110 ",
                                   " 12 ",
                                   "MONO",
                                   "SPLASH      ",
                                   " 42 ",
                                   " 5 ",
                                   "21:40",
                                   "21:35",
                                   "1" + std::string(49, ' '),
                                   " 6 ",
                                   " 2.5 ",
                                   " 9999 ",
                                   " 2048 ",
                                   "217 555-0134 ",
                                   "12/21/26            ",
                                   "EXPERT",
                                   "Z    ",
                                   "WETSPOT   ",
                                   " 57 ",
                                   " 24 ",
                                   " 9 ",
                                   " 12 ",
                                   " 34 ",
                                   " 7",
                                   "REMOTE",
                                   "COM2",
                                   "12/23/26",
                                   "19200",
                                   "N"};
  EXPECT_EQ(Contents(), Joined(want));
}

TEST_F(CallinfoBbsTest, LocalAndRemoteLinesAtClosing) {
  struct Case {
    const char* name;
    std::string where;
    bool carrierLost;
    const char* line28;
    const char* line29;
  } cases[] = {
      {"a local call stays local", "LOCAL", false, "LOCAL", "COM0"},
      {"a remote call stays remote", "REMOTE", false, "REMOTE", "COM2"},
      {"a lost carrier does not make the call local", "REMOTE", true, "REMOTE", "COM2"},
  };
  for (const auto& c : cases) {
    Fresh();
    t().serial.AddLine(2);
    auto lines = BoardLines();
    lines[27] = c.where;
    PutLines(lines, "\n");
    ASSERT_TRUE(ReadsFile()) << c.name;
    if (c.carrierLost) t().door.st.BaudRate = 1;
    ASSERT_TRUE(Writes());
    auto written = door::SplitDropLines(Contents());
    EXPECT_EQ(written.lineEnd, "\n") << c.name;
    EXPECT_EQ(written.Line(28), c.line28) << c.name;
    EXPECT_EQ(written.Line(29), c.line29) << c.name;
  }
}

TEST_F(CallinfoBbsTest, SevenBitLineSurvivesASecondRun) {
  auto lines = BoardLines();
  lines[26] = "7";
  lines[27] = "LOCAL";
  PutLines(lines);
  ASSERT_TRUE(ReadsFile());
  ASSERT_TRUE(Writes());
  door::DropFields(t().door).DataBits = 8;
  ASSERT_TRUE(ReadsFile());
  EXPECT_EQ(door::DropFields(t().door).DataBits, 7);
}

TEST_F(CallinfoBbsTest, SampleRoundTripChangesOnlyTheWrittenForms) {
  ExpectSampleRoundTrip("CALLINFO.BBS", "WILDCAT", [](const door::LineItem& item, const std::string& was) {
    if (item.read == door::ItemRead::kNumber || item.line == 2) return " " + was + " ";
    if (item.line == 27) return " " + was;
    if (item.line == 29) return std::string("COM0");  // a local call
    return item.width > 0 ? door::FixedOut(was, item.width) : was;
  });
}

}  // namespace
}  // namespace door_test

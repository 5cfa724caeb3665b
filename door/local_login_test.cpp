#include "door/local_login.h"

#include <gtest/gtest.h>

#include "door/drop_file_fields.h"
#include "frame/exit_status.h"
#include "tests/support/fakes.h"

namespace door {
namespace {

using testing_support::TestDoor;

bool RowStarts(const TestDoor& t, int row, const std::string& text) {
  return t.ScreenRow(row).substr(0, text.size()) == text;
}

// A local login with every caller field as the program starts.
struct LoginDoor : TestDoor {
  LoginDoor() {
    door.st.UserName.clear();
    door.st.UserFirstName.clear();
    door::DropFields(door).UserLastName.clear();
    door.st.SysopName.clear();
    door.st.BaudRate = 0;
    door.st.NodeNumber = 0;
    door.st.ForeColour = 12;
  }
};

TEST(LocalLogin, FillsTheCallerAndLineFields) {
  LoginDoor t;
  t.clock.SetWall(14, 5, 0);
  t.terminal.Keys("john smith\ry\r");
  LocalLogin(t.door);
  const auto& s = t.door.st;
  const auto& own = door::DropFields(t.door);
  EXPECT_EQ(own.DataBits, 8);
  EXPECT_EQ(s.SysopName, "Bob Jones");
  EXPECT_EQ(s.BaudRate, 1);
  EXPECT_EQ(s.ComPort, 0);
  EXPECT_EQ(own.MessageNumber, 0);
  EXPECT_EQ(s.ByteLimit, 999);
  EXPECT_EQ(own.LogonTime, "14:05");
  EXPECT_EQ(own.MinutesUsed, 0);
  EXPECT_EQ(own.UserRecordNumber, 0);
  EXPECT_EQ(s.UserName, "JOHN SMITH");
  EXPECT_EQ(s.UserFirstName, "JOHN");
  EXPECT_EQ(own.UserLastName, "SMITH");
  EXPECT_EQ(s.GraphicsMode, 1);
  EXPECT_EQ(own.DropMinutesLeft, 500);
  EXPECT_EQ(s.PageBell, -1);
  EXPECT_EQ(s.CallerAlarm, -1);
  EXPECT_EQ(own.DisplayOn, 0);
  EXPECT_EQ(s.PrinterOn, 0);
  EXPECT_EQ(s.NodeNumber, 1);
  EXPECT_EQ(own.Conference, 0);
  EXPECT_EQ(s.ForeColour, 7);
  EXPECT_FALSE(t.door.startedRemote);
  EXPECT_EQ(s.City, frame::FixedText(24)) << "fields no one fills stay NUL";
}

TEST(LocalLogin, NameAnswers) {
  struct Case {
    const char* typed;
    const char* userName;
    const char* first;
    const char* last;
  } cases[] = {
      {"john smith\r", "JOHN SMITH", "JOHN", "SMITH"},
      {"  merlin  \r", "MERLIN", "MERLIN", ""},
      {"smith, john\rjohn\r", "JOHN", "JOHN", ""},
      {"\"smith, john\"\r", "SMITH, JOHN", "SMITH,", "JOHN"},
      {"\"  ann lee \"\r", "  ANN LEE ", "", " ANN LEE "},
      {"\"ann\" lee\rann\r", "ANN", "ANN", ""},  // text after the closing quote: typed again
      {"\"open quote, no end\r", "OPEN QUOTE, NO END", "OPEN", "QUOTE, NO END"},
      {"\"a\",b\rbo\r", "BO", "BO", ""},
      {"jx\bohn\x7f\x7fhn\r", "JOHN", "JOHN", ""},
      {"\b\bjo\x1b\tn\r", "JON", "JON", ""},
      {"\xe9lan\r", "\xe9LAN", "\xe9LAN", ""},
  };
  for (const auto& c : cases) {
    LoginDoor t;
    t.terminal.Keys(c.typed);
    t.terminal.Key(platform::keys::F10);  // sysop keys never enter an answer
    t.terminal.Keys("n\r");
    LocalLogin(t.door);
    EXPECT_EQ(t.door.st.UserName, c.userName) << c.typed;
    EXPECT_EQ(t.door.st.UserFirstName, c.first) << c.typed;
    EXPECT_EQ(door::DropFields(t.door).UserLastName, c.last) << c.typed;
    EXPECT_EQ(t.door.st.GraphicsMode, 0) << c.typed;
    EXPECT_TRUE(t.terminal.keys.empty()) << c.typed << ": every answer read, nothing more";
  }
}

TEST(LocalLogin, GraphicsAnswers) {
  struct Case {
    const char* typed;
    int graphics;
  } cases[] = {
      {"y\r", 1},  {"Y\r", 1}, {"yes\r", 1}, {"  Yup\r", 1},  {"n\r", 0},
      {"no\r", 0}, {"\r", 0},  {"x\r", 0},   {"y,n\ry\r", 1},
  };
  for (const auto& c : cases) {
    LoginDoor t;
    t.terminal.Keys("bo\r");
    t.terminal.Keys(c.typed);
    LocalLogin(t.door);
    EXPECT_EQ(t.door.st.GraphicsMode, c.graphics) << c.typed;
    EXPECT_TRUE(t.terminal.keys.empty()) << c.typed;
  }
}

TEST(LocalLogin, HeadlessRunEndsWithAMessage) {
  LoginDoor t;
  t.terminal.attached = false;
  try {
    LocalLogin(t.door);
    FAIL() << "nobody can answer without a terminal";
  } catch (const frame::ProgramEnd& e) {
    EXPECT_EQ(e.status, frame::kExitUsage);
    EXPECT_EQ(e.message, "Local mode needs the sysop's terminal to ask for the player's name!");
  }
}

TEST(LocalLogin, PromptsAndRedoOnTheLocalScreen) {
  TestDoor t;
  t.terminal.Keys("a,b\rjohn\ry\r");
  LocalLogin(t.door);
  EXPECT_TRUE(RowStarts(t, 1, "Please enter your full complete name? a,b")) << t.ScreenRow(1);
  EXPECT_EQ(t.door.video.At(1, 1).attr, 14);
  EXPECT_TRUE(RowStarts(t, 2, "Redo from start")) << t.ScreenRow(2);
  EXPECT_TRUE(RowStarts(t, 3, "Please enter your full complete name? john")) << t.ScreenRow(3);
  EXPECT_TRUE(RowStarts(t, 4, "Do you want ANSI graphics (Y/N)? y")) << t.ScreenRow(4);
  EXPECT_EQ(t.door.video.At(4, 1).attr, 10);
}

TEST(LocalLogin, TimeCountsFromTheSecondAnswer) {
  struct Case {
    int64_t answeredAfterMs;
    int endMinute;
  } cases[] = {
      {0, 440},              // 23:00 + 500 minutes = 07:20 the next morning
      {5 * 60 * 1000, 445},  // the questions took five minutes
  };
  for (const auto& c : cases) {
    TestDoor t;
    t.clock.SetWall(23, 0, 0);
    int64_t now = t.clock.MonotonicMs();
    t.terminal.Keys("john smith\r", now);
    t.terminal.Keys("n\r", now + c.answeredAfterMs);
    LocalLogin(t.door);
    EXPECT_EQ(t.door.st.EndMinute, c.endMinute);
    EXPECT_EQ(t.door.st.MinutesLeft, 500);
    EXPECT_EQ(door::DropFields(t.door).LogonTime, "23:00");
  }
}

}  // namespace
}  // namespace door

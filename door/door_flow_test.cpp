// The door frame working with the output, input, serial and drop-file code around it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/closing.h"
#include "door/local_login.h"
#include "door/program_end.h"
#include "door/scratch_folder.h"
#include "door/start_door.h"
#include "tests/support/fakes.h"

namespace door {
namespace {

using testing_support::TestDoor;

std::string Screen(const TestDoor& t) {
  std::string all;
  for (int row = 1; row <= 25; ++row) {
    std::string r = t.ScreenRow(row);
    r.erase(r.find_last_not_of(' ') + 1);
    all += r + "\n";
  }
  return all;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

bool RowStarts(const TestDoor& t, int row, const std::string& text) {
  return t.ScreenRow(row).substr(0, text.size()) == text;
}

ProgramEnd Close(TestDoor& t) {
  try {
    CloseDoor(t.door);
  } catch (const ProgramEnd& e) {
    return e;
  }
  ADD_FAILURE() << "CloseDoor returned";
  return {};
}

const char* const kFarewell = "Closing Door . . . Click!\r\nReturning you to PCBoard . . . Please wait . . .\r\n";

// A remote caller on port 1; the board type writes nothing back, so these tests see the
// closing's own order whatever the drop-file writers do.
struct RemoteDoor : TestDoor {
  RemoteDoor() {
    door.st.BoardType = "LOCAL";
    door.st.GraphicsMode = 0;
    line = ConnectCaller(2400, 1);
  }
  std::shared_ptr<testing_support::FakeLine> line;
};

TEST(CloseDoorFlow, FarewellThenPortClosed) {
  ScratchFolder folder;
  RemoteDoor t;
  int64_t before = t.clock.MonotonicMs();
  ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, kExitOk);
  EXPECT_NE(t.line->sent.find(kFarewell), std::string::npos) << t.line->sent;
  EXPECT_GE(t.clock.MonotonicMs() - before, 3000) << "three one-second pauses";
  EXPECT_TRUE(t.door.dropFileWritten);
  EXPECT_TRUE(t.line->restored) << "port closed";
  EXPECT_EQ(t.door.com.slots[0].device, nullptr);
  EXPECT_NE(Screen(t).find("Closing Door . . . Click!"), std::string::npos) << Screen(t);
}

TEST(CloseDoorFlow, CarrierLostDuringTheFarewellNestsOnce) {
  ScratchFolder folder;
  RemoteDoor t;
  t.line->carrier = false;
  ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, kExitOk);
  EXPECT_EQ(t.door.closingDepth, 2) << "the inner closing ends the program";
  EXPECT_EQ(t.door.st.BaudRate, 1);
  std::string screen = Screen(t);
  EXPECT_NE(screen.find("Carrier Dropped..."), std::string::npos) << screen;
  EXPECT_EQ(Count(screen, "Please wait . . ."), 1u) << screen;
  EXPECT_TRUE(t.door.dropFileWritten);
  EXPECT_FALSE(t.line->restored) << "left to the driver's clean-up";
  EXPECT_NE(t.door.com.slots[0].device, nullptr);
}

TEST(CloseDoorFlow, ThirdClosingGoesStraightToTheEnd) {
  ScratchFolder folder;
  TestDoor t;
  t.door.st.BoardType = "LOCAL";
  t.door.closingDepth = 2;
  ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, kExitOk);
  EXPECT_EQ(Screen(t).find("Closing Door"), std::string::npos);
  EXPECT_TRUE(t.door.dropFileWritten);
}

TEST(CloseDoorFlow, PortNamedComZeroIsNotClosed) {
  ScratchFolder folder;
  RemoteDoor t;
  t.door.st.PortName = "COM0:";
  ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, kExitOk);
  EXPECT_FALSE(t.line->restored);
  EXPECT_NE(t.door.com.slots[0].device, nullptr);
}


TEST(StartDoorFlow, MessagesShowOnTheLocalScreen) {
  ScratchFolder folder;
  TestDoor t;
  EXPECT_EQ(testing_support::ExitStatusOf([&] { StartDoor(t.door, ""); }), kExitUsage);
  EXPECT_TRUE(RowStarts(t, 1, "No configuration file given!")) << t.ScreenRow(1);
  EXPECT_EQ(t.door.video.At(1, 1).attr, 12);
  EXPECT_TRUE(RowStarts(t, 2, "Example: DOOR DOORCONF.CFG        (for local or remote use)")) << t.ScreenRow(2);
  EXPECT_EQ(t.door.video.At(2, 1).attr, 14);
  EXPECT_TRUE(RowStarts(t, 3, "         DOOR DOORCONF.CFG LOCAL  (for local mode use)")) << t.ScreenRow(3);
}



TEST(StartDoorFlow, FolderMissingOnTheWayCannotBeRead) {
  ScratchFolder folder;
  TestDoor t;
  try {
    StartDoor(t.door, "NODIR/DOOR.CFG LOCAL");
    FAIL();
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, kExitConfig);
    EXPECT_EQ(e.message.rfind("Configuration file ( NODIR/DOOR.CFG  ) cannot be read: ", 0), 0u) << e.message;
  }
}

TEST(StartDoorFlow, NamesResolveWithoutRegardToCase) {
  ScratchFolder folder;
  std::filesystem::create_directories("bbs/doors");
  ScratchFolder::Write("bbs/doors/door.cfg", "/bbs/door.sys\r\nBoard\r\nBob\r\nJones\r\n");
  TestDoor t;
  t.terminal.Keys("bo\rn\r");
  std::string path = (folder.Path() / "bbs/doors/door.cfg").string();
  EXPECT_EQ(testing_support::ExitStatusOf([&] { StartDoor(t.door, path + " local"); }), -1);
  EXPECT_EQ(t.door.st.BoardName, "Board");
  EXPECT_EQ(t.door.st.UserName, "BO");
}

TEST(StartDoorFlow, WindowsDefined) {
  ScratchFolder folder;
  ScratchFolder::Write("DOOR.CFG", "DOOR.SYS\r\nBoard\r\nBob\r\nJones\r\n");
  TestDoor t;
  t.door.win.win = {};
  t.terminal.Keys("bo\rn\r");
  ASSERT_EQ(testing_support::ExitStatusOf([&] { StartDoor(t.door, "DOOR.CFG LOCAL"); }), -1);
  const auto& w = t.door.win.win;
  EXPECT_TRUE(w[1].defined && w[1].ansi);
  EXPECT_EQ(w[1].top, 1);
  EXPECT_EQ(w[1].bottom, 23);
  EXPECT_EQ(w[1].right, 80);
  EXPECT_TRUE(w[2].defined && w[2].ansi);
  EXPECT_EQ(w[2].top, 24);
  EXPECT_EQ(w[2].bottom, 25);
}

TEST(LocalLoginFlow, PromptsAndRedoOnTheLocalScreen) {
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

TEST(LocalLoginFlow, TimeCountsFromTheSecondAnswer) {
  struct Case {
    int64_t answeredAfterMs;
    int endMinute;
  } cases[] = {
      {0, 440},                 // 23:00 + 500 minutes = 07:20 the next morning
      {5 * 60 * 1000, 445},     // the questions took five minutes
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
    EXPECT_EQ(t.door.st.LogonTime, "23:00");
  }
}

}  // namespace
}  // namespace door

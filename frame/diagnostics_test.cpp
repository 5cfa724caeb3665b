#include "frame/diagnostics.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "frame/exit_status.h"
#include "frame/invariant.h"
#include "platform/event_log.h"
#include "platform/fault_restore.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_folder.h"

namespace frame {
namespace {

using testing_support::TestDoor;

TEST(EndWithLines, ShowsEachLineReportsItAndEndsWithTheStatus) {
  TestDoor t;
  try {
    EndWithLines(t.door, kExitUsage,
                 {{"No configuration file given!", 12}, {"Example: DOOR DOORCONF.CFG", 14}});
    FAIL() << "returned";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, kExitUsage);
    EXPECT_EQ(e.message, "No configuration file given!\nExample: DOOR DOORCONF.CFG");
  }
  int row = t.RowWith("No configuration file given!");
  ASSERT_GT(row, 0);
  EXPECT_EQ(t.door.video.At(row, 1).attr, 12) << "light red on black";
  EXPECT_EQ(t.door.video.At(row + 1, 1).attr, 14);
  EXPECT_EQ(t.log.lines,
            (std::vector<std::string>{"No configuration file given!", "Example: DOOR DOORCONF.CFG"}));
}

TEST(Report, NamesTheNodeOnceTheDropFileGaveIt) {
  TestDoor t;
  Report(t.door, "before the drop file");
  t.door.st.NodeNumber = 2;
  TellSysop(t.door, "SYSOP.INS record 3: count is not a number");
  EXPECT_EQ(t.log.lines, (std::vector<std::string>{"before the drop file",
                                                   "node 2: SYSOP.INS record 3: count is not a number"}));
  EXPECT_GT(t.RowWith("SYSOP.INS record 3: count is not a number"), 0) << "and on the sysop's screen";
  t.door.log = nullptr;
  Report(t.door, "nowhere to go");  // a door without a log stays quiet
}

TEST(NoteSessionEnd, TheFirstReasonCounts) {
  TestDoor t;
  NoteSessionEnd(t.door, SessionEnd::kCarrierLost);
  NoteSessionEnd(t.door, SessionEnd::kTimeUp);
  EXPECT_EQ(t.door.session.end, SessionEnd::kCarrierLost);
}

// A broken invariant stops the door naming file, line and condition, leaves it in the log a
// headless door's sysop reads, gives the caller's line its modes back and ends as an internal
// failure.
TEST(InvariantDeathTest, StopsNamingWhereLogsItAndGivesTheLineBack) {
  testing_support::TempFolder folder;
  const std::string log = folder.File("splash.log");
  platform::Settings settings;
  settings.logFile = log;
  platform::SetFaultSettings(&settings);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios found {};
  ASSERT_EQ(tcgetattr(slave, &found), 0);
  EXPECT_EXIT(
      {
        platform::FaultRestore kept;
        kept.Keep(slave, &found, true);
        struct termios raw = found;
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        SPLASH_INVARIANT(1 + 1 == 3);
      },
      ::testing::ExitedWithCode(kExitFault), "internal error at .*diagnostics_test.cpp:[0-9]+: 1 \\+ 1 == 3");
  platform::SetFaultSettings(nullptr);
  EXPECT_NE(folder.Read("splash.log").find("internal error at"), std::string::npos);
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace frame

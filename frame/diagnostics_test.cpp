#include "frame/diagnostics.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "frame/exit_status.h"
#include "frame/invariant.h"
#include "platform/event_log.h"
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

// A broken invariant stops the door naming file, line and condition, and leaves it in the log
// a headless door's sysop reads.
TEST(InvariantDeathTest, StopsNamingWhereAndLogsIt) {
  testing_support::TempFolder folder;
  const std::string log = folder.File("splash.log");
  platform::Settings settings;
  settings.logFile = log;
  platform::SetFaultSettings(&settings);
  EXPECT_DEATH(SPLASH_INVARIANT(1 + 1 == 3), "internal error at .*diagnostics_test.cpp:[0-9]+: 1 \\+ 1 == 3");
  platform::SetFaultSettings(nullptr);
  EXPECT_NE(folder.Read("splash.log").find("internal error at"), std::string::npos);
}

}  // namespace
}  // namespace frame

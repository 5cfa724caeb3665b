#include "door/closing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "door/drop_file_fields.h"
#include "door/scratch_folder.h"
#include "frame/exit_status.h"
#include "input/line_input.h"
#include "input/sysop_keys.h"
#include "input/time_warnings.h"
#include "line/time_accounting.h"
#include "output/output_primitives.h"
#include "platform/sysop_terminal.h"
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

frame::ProgramEnd Close(TestDoor& t) {
  try {
    door::CloseDoor(t.door);
  } catch (const frame::ProgramEnd& e) {
    return e;
  }
  ADD_FAILURE() << "CloseDoor returned";
  return {};
}

const char* const kFarewell =
    "Closing Door . . . Click!\r\nReturning you to PCBoard . . . Please wait . . .\r\n";

// A remote caller on port 1. By default the board type writes nothing back, so the closing's
// own order shows whatever the drop-file writers do.
struct RemoteDoor : TestDoor {
  explicit RemoteDoor(const char* boardType = "LOCAL") {
    door::DropFields(door).BoardType = boardType;
    door::DropFields(door).DropFilePath = "DOOR.SYS";
    door.st.GraphicsMode = 0;
    line = ConnectCaller(2400, 1);
  }
  std::shared_ptr<testing_support::FakeLine> line;
};

TEST(CloseDoor, LocalEndsWithStatusZeroAndWritesNothing) {
  ScratchFolder folder;
  TestDoor t;
  door::DropFields(t.door).BoardType = "LOCAL";
  door::DropFields(t.door).DropFilePath = "DOOR.SYS";
  frame::ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, frame::kExitOk);
  EXPECT_EQ(end.message, "");
  EXPECT_EQ(t.door.closingDepth, 1);
  EXPECT_TRUE(t.door.dropFileWritten);
  EXPECT_FALSE(std::filesystem::exists("DOOR.SYS"));
}

TEST(CloseDoor, FarewellThenPortClosed) {
  ScratchFolder folder;
  RemoteDoor t;
  int64_t before = t.clock.MonotonicMs();
  frame::ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, frame::kExitOk);
  EXPECT_NE(t.line->sent.find(kFarewell), std::string::npos) << t.line->sent;
  EXPECT_GE(t.clock.MonotonicMs() - before, 3000) << "three one-second pauses";
  EXPECT_TRUE(t.door.dropFileWritten);
  EXPECT_TRUE(t.line->restored) << "port closed";
  EXPECT_EQ(t.door.com.slots[0].device, nullptr);
  EXPECT_NE(Screen(t).find("Closing Door . . . Click!"), std::string::npos) << Screen(t);
}

TEST(CloseDoor, CarrierLostDuringTheFarewellNestsOnce) {
  ScratchFolder folder;
  RemoteDoor t;
  t.line->carrier = false;
  frame::ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, frame::kExitOk);
  EXPECT_EQ(t.door.closingDepth, 2) << "the inner closing ends the program";
  EXPECT_EQ(t.door.st.BaudRate, 1);
  std::string screen = Screen(t);
  EXPECT_NE(screen.find("Carrier Dropped..."), std::string::npos) << screen;
  EXPECT_EQ(Count(screen, "Please wait . . ."), 1u) << screen;
  EXPECT_TRUE(t.door.dropFileWritten);
  EXPECT_FALSE(t.line->restored) << "left to the driver's clean-up";
  EXPECT_NE(t.door.com.slots[0].device, nullptr);
}

TEST(CloseDoor, ThirdClosingGoesStraightToTheEnd) {
  ScratchFolder folder;
  TestDoor t;
  door::DropFields(t.door).BoardType = "LOCAL";
  t.door.closingDepth = 2;
  frame::ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, frame::kExitOk);
  EXPECT_EQ(Screen(t).find("Closing Door"), std::string::npos);
  EXPECT_TRUE(t.door.dropFileWritten);
}

TEST(CloseDoor, PortNamedComZeroIsNotClosed) {
  ScratchFolder folder;
  RemoteDoor t;
  door::DropFields(t.door).PortName = "COM0:";
  frame::ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, frame::kExitOk);
  EXPECT_FALSE(t.line->restored);
  EXPECT_NE(t.door.com.slots[0].device, nullptr);
}

std::string Sample(const std::string& name) {
  return ScratchFolder::Read(std::string(SPLASH_SOURCE_DIR) + "/sample/" + name);
}

// The board's file as it was handed over an hour ago; returns its time stamp.
std::filesystem::file_time_type HandOver(const std::string& name) {
  ScratchFolder::Write(name, Sample(name));
  std::filesystem::last_write_time(name,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  return std::filesystem::last_write_time(name);
}

TEST(CloseDoor, DropFileWrittenBackByBoardType) {
  struct Case {
    const char* boardType;
    const char* file;
  } cases[] = {
      {"PCB14", "PCBOARD.SYS"},
      {"DOORSYS", "DOOR.SYS"},
      {"WILDCAT", "CALLINFO.BBS"},
      {"RBBS", "DORINFO1.DEF"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    auto before = HandOver(c.file);
    RemoteDoor t(c.boardType);
    door::DropFields(t.door).DropFilePath = c.file;
    frame::ProgramEnd end = Close(t);
    EXPECT_EQ(end.status, frame::kExitOk) << c.boardType << ": " << end.message;
    EXPECT_NE(std::filesystem::last_write_time(c.file), before) << c.boardType << ": written back";
    EXPECT_TRUE(t.line->restored) << c.boardType;
  }
}

TEST(CloseDoor, LostCarrierStillWritesTheDropFile) {
  ScratchFolder folder;
  auto before = HandOver("DOOR.SYS");
  RemoteDoor t("DOORSYS");
  t.line->carrier = false;
  frame::ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, frame::kExitOk) << end.message;
  EXPECT_EQ(t.door.closingDepth, 2);
  EXPECT_NE(std::filesystem::last_write_time("DOOR.SYS"), before) << "written back";
}

TEST(CloseDoor, WriteBackFailureStillClosesThePort) {
  ScratchFolder folder;
  RemoteDoor t("DOORSYS");
  door::DropFields(t.door).DropFilePath = "gone/DOOR.SYS";
  frame::ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, frame::kExitWriteBack);
  // The reason comes with it, for standard error and the sysop's log.
  EXPECT_EQ(end.message, "Could not write back ( gone/DOOR.SYS ): No such file or directory");
  EXPECT_TRUE(t.line->restored);
}

TEST(CloseDoor, DropFileNeverWrittenTwice) {
  ScratchFolder folder;
  RemoteDoor t("DOORSYS");
  door::DropFields(t.door).DropFilePath = "gone/DOOR.SYS";  // a second write would fail
  t.door.dropFileWritten = true;
  frame::ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, frame::kExitOk);
}

// However the caller goes (carrier detect down, the line hung up so reads and writes fail),
// whether the door is waiting for a key or printing, nobody watches the farewell: its three
// one-second waits are skipped and the drop file goes straight back. The fake clock moves
// only when the door waits, so the time from the loss to the end is what the door waited.
TEST(CloseDoor, CallerGoneSkipsTheFarewellWaits) {
  struct Form {
    const char* name;
    void (*drop)(testing_support::FakeLine&);
  } forms[] = {
      {"carrier detect down", [](testing_support::FakeLine& l) { l.carrier = false; }},
      {"line hung up (end of file, EIO, a failed write)",
       [](testing_support::FakeLine& l) { l.hungUp = true; }},
  };
  for (const Form& form : forms) {
    for (bool printing : {false, true}) {
      SCOPED_TRACE(std::string(form.name) + (printing ? ", while printing" : ", while waiting for a key"));
      ScratchFolder folder;
      auto before = HandOver("DOOR.SYS");
      RemoteDoor t("DOORSYS");
      line::StartTimeAccount(t.door.minutes, 30);
      int64_t lostAt = -1;
      const int64_t dropAt = t.clock.MonotonicMs() + 5000;
      if (printing) {
        form.drop(*t.line);
        lostAt = t.clock.MonotonicMs();
      } else {
        t.waiter.onWait = [&] {
          if (lostAt < 0 && t.clock.MonotonicMs() >= dropAt) {
            form.drop(*t.line);
            lostAt = t.clock.MonotonicMs();
          }
        };
      }
      int status = testing_support::ExitStatusOf([&] {
        if (printing) output::DoorPrint(t.door.screen, "Hello", 0, 1, 7);
        input::GetInput(t.door.keys, "Name? ", 10, 7);
      });
      EXPECT_EQ(status, frame::kExitOk);
      ASSERT_GE(lostAt, 0);
      // One wait step may pass before the loss is seen; the farewell alone would take 3000 ms.
      EXPECT_LE(t.clock.MonotonicMs() - lostAt, 1000) << "the farewell waited";
      EXPECT_NE(std::filesystem::last_write_time("DOOR.SYS"), before) << "written back";
      EXPECT_NE(Screen(t).find("Carrier Dropped..."), std::string::npos) << Screen(t);
      EXPECT_EQ(t.log.Count("carrier lost"), 1) << testing::PrintToString(t.log.lines);
    }
  }
}

// Every way a session ends leaves one line for the sysop: node, caller, how, minutes, hits.
TEST(CloseDoor, SessionEndLineSaysHowItEnded) {
  struct Case {
    const char* how;
    void (*end)(RemoteDoor&);
  } cases[] = {
      {"normal", [](RemoteDoor& t) { door::CloseDoor(t.door); }},
      {"carrier lost",
       [](RemoteDoor& t) {
         t.line->carrier = false;
         input::GetInput(t.door.keys, "Name? ", 10, 7);
       }},
      {"time up", [](RemoteDoor& t) { input::CheckTimeWarnings(t.door.keys, 0); }},
      {"inactivity", [](RemoteDoor& t) { input::GetInput(t.door.keys, "Name? ", 10, 7); }},
      {"sysop",
       [](RemoteDoor& t) {
         int64_t deadline = t.clock.MonotonicMs() + 300000;
         input::HandleSysopKey(t.door.keys, platform::keys::F8, deadline);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ScratchFolder folder;
    RemoteDoor t;
    t.door.st.NodeNumber = 3;
    t.door.st.UserName = "JOHN SMITH";
    line::StartTimeAccount(t.door.minutes, 30);
    EXPECT_EQ(testing_support::ExitStatusOf([&] { c.end(t); }), frame::kExitOk);
    ASSERT_EQ(t.log.Count("session end:"), 1) << testing::PrintToString(t.log.lines);
    const std::string& line = t.log.lines.back();
    EXPECT_EQ(line.rfind("session end: node 3, caller JOHN SMITH, " + std::string(c.how) + ", ", 0), 0u)
        << line;
    EXPECT_NE(line.find(" minutes left, no game"), std::string::npos) << line;
  }
}

TEST(CloseDoor, SessionEndLineTellsWhatBecameOfTheHits) {
  struct Case {
    frame::HitsOutcome hits;
    int count;
    const char* text;
    int status;
  } cases[] = {
      {frame::HitsOutcome::kCutShort, 0, "game cut short, no hits saved", frame::kExitOk},
      {frame::HitsOutcome::kSaved, 3, "3 hits saved", frame::kExitOk},
      {frame::HitsOutcome::kSaved, 1, "1 hit saved", frame::kExitOk},
      {frame::HitsOutcome::kNotSaved, 2, "2 hits NOT saved", frame::kExitScoreNotSaved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScratchFolder folder;
    TestDoor t;
    door::DropFields(t.door).BoardType = "LOCAL";
    t.door.session.hits = c.hits;
    t.door.session.hitCount = c.count;
    t.door.session.saveProblem = "SYSOP.DAT: Permission denied";
    frame::ProgramEnd end = Close(t);
    EXPECT_EQ(end.status, c.status);
    if (c.status == frame::kExitScoreNotSaved) {
      EXPECT_EQ(end.message, "SYSOP.DAT was not saved: SYSOP.DAT: Permission denied");
    }
    ASSERT_FALSE(t.log.lines.empty());
    EXPECT_NE(t.log.lines.back().find(c.text), std::string::npos) << t.log.lines.back();
  }
}

TEST(CloseDoor, WriteBackFailureIsReported) {
  ScratchFolder folder;
  RemoteDoor t("DOORSYS");
  door::DropFields(t.door).DropFilePath = "gone/DOOR.SYS";
  frame::ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, frame::kExitWriteBack);
  EXPECT_EQ(t.log.Count("Could not write back ( gone/DOOR.SYS ): No such file or directory"), 1)
      << testing::PrintToString(t.log.lines);
}

}  // namespace
}  // namespace door

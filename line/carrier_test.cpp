#include "line/carrier.h"

#include <gtest/gtest.h>

#include <csignal>

#include "frame/door.h"
#include "input/line_input.h"
#include "line/time_accounting.h"
#include "line/wait.h"
#include "platform/signals.h"
#include "tests/support/fakes.h"

namespace line {
namespace {

using testing_support::ExitStatusOf;
using testing_support::TestDoor;

TEST(Carrier, LocalModeReadsNothingAndNeverDrops) {
  TestDoor t;
  EXPECT_EQ(CarrierTest(t.door.link), 1);
  EXPECT_EQ(RemoteBytesWaiting(t.door.link), 0);
  EXPECT_EQ(ReadRemoteKey(t.door.link), "");
  std::string text = "kept";
  ReadRemoteChar(t.door.link, text);
  EXPECT_EQ(text, "kept");
  int64_t start = t.clock.MonotonicMs();
  EXPECT_EQ(ExitStatusOf([&] { Delay(t.door.link, 5); }), -1);
  EXPECT_EQ(t.clock.MonotonicMs() - start, 5000);
}

TEST(Carrier, ReadsOneCharacterAtATime) {
  TestDoor t;
  auto line = t.ConnectCaller();
  std::string text = "kept";
  ReadRemoteChar(t.door.link, text);
  EXPECT_EQ(text, "kept");  // nothing waiting
  line->incoming.push_back({0, "ab"});
  WaitStep(t.door.link, 0);
  EXPECT_EQ(RemoteBytesWaiting(t.door.link), 2);
  ReadRemoteChar(t.door.link, text);
  EXPECT_EQ(text, "a");
  EXPECT_EQ(ReadRemoteKey(t.door.link), "b");
  EXPECT_EQ(ReadRemoteKey(t.door.link), "");
}

TEST(Carrier, TheLfOfACrLfIsNeverCounted) {
  TestDoor t;
  auto line = t.ConnectCaller();
  line->incoming.push_back({0, "\r\n\r\rx"});
  WaitStep(t.door.link, 0);
  EXPECT_EQ(ReadRemoteKey(t.door.link), "\r");
  EXPECT_EQ(RemoteBytesWaiting(t.door.link), 3);  // CR CR x: the LF is gone
  EXPECT_EQ(ReadRemoteKey(t.door.link), "\r");
  EXPECT_EQ(ReadRemoteKey(t.door.link), "\r");
  EXPECT_EQ(ReadRemoteKey(t.door.link), "x");
  EXPECT_EQ(RemoteBytesWaiting(t.door.link), 0);
}

TEST(Carrier, LostCarrierEndsTheDoor) {
  struct Case {
    const char* name;
    bool dropCarrier, hangUp;
  } cases[] = {{"carrier detect drops", true, false}, {"far end closes", false, true}};
  for (const auto& c : cases) {
    TestDoor t;
    auto line = t.ConnectCaller();
    if (c.dropCarrier) line->carrier = false;
    if (c.hangUp) line->hungUp = true;
    WaitStep(t.door.link, 0);
    EXPECT_EQ(CarrierTest(t.door.link), 0) << c.name;
    EXPECT_EQ(ExitStatusOf([&] { RemoteBytesWaiting(t.door.link); }), 0) << c.name;
    EXPECT_EQ(t.door.st.BaudRate, 1) << c.name;
    EXPECT_TRUE(t.door.dropFileWritten) << c.name;
  }
}

TEST(Delay, CarrierLostWhileWaiting) {
  TestDoor t;
  auto line = t.ConnectCaller();
  int64_t start = t.clock.MonotonicMs();
  size_t sentAtDrop = 0;
  t.waiter.onWait = [&] {
    if (line->carrier && t.clock.MonotonicMs() - start >= 4000) {
      line->carrier = false;
      sentAtDrop = line->sent.size();
    }
  };
  EXPECT_EQ(ExitStatusOf([&] { Delay(t.door.link, 60); }), 0);
  // Found on the next pass, long before the delay was over.
  EXPECT_LT(t.clock.MonotonicMs() - start, 10000);
  EXPECT_EQ(line->sent.size(), sentAtDrop);
  int row = t.RowWith("Carrier Dropped...");
  ASSERT_GT(row, 0);
  EXPECT_EQ(t.door.video.At(row, 1).attr, 12);
}

TEST(Delay, AcrossMidnight) {
  TestDoor t;
  t.clock.SetWall(23, 59, 58);
  Delay(t.door.link, 3);
  auto now = t.clock.Now();
  EXPECT_EQ(now.day, 24);
  EXPECT_EQ(platform::TimeText(now), "00:00:01");
}

TEST(Delay, BlocksInsteadOfSpinning) {
  TestDoor t;
  Delay(t.door.link, 10);
  // One wait per second at most: every pass blocked until its deadline or the next second.
  EXPECT_LE(t.waiter.waits, 11);
}

TEST(Delay, ReturnsAtOnceWhenTheDoorIsEnding) {
  TestDoor t;
  t.door.ending = true;
  int64_t start = t.clock.MonotonicMs();
  Delay(t.door.link, 30);
  EXPECT_EQ(t.clock.MonotonicMs(), start);
}

TEST(WaitStep, PresentsOnlyAChangedScreen) {
  TestDoor t;
  WaitStep(t.door.link, 100);
  EXPECT_EQ(t.terminal.presentCount, 1);
  WaitStep(t.door.link, 100);
  EXPECT_EQ(t.terminal.presentCount, 1);
  t.door.video.At(3, 4).ch = 'x';
  ++t.door.video.generation;
  WaitStep(t.door.link, 100);
  EXPECT_EQ(t.terminal.presentCount, 2);
  EXPECT_EQ(t.terminal.presented.At(3, 4).ch, 'x');
}

TEST(WaitStep, SleepsUntilWhatFallsDue) {
  struct Case {
    const char* name;
    bool askedLine;     // a line whose carrier is only known by asking its modem lines
    int wallSecond;     // seconds into the wall clock's minute
    int accountSecond;  // -1: no time account; else started at this second of the minute
    int64_t advanceMs;  // moved on after the start
    int maxMs;
    int64_t slept;
  } cases[] = {
      {"idle: the next minute on the status line", false, 30, -1, 0, -1, 30000},
      {"the caller's limit when sooner", false, 30, -1, 0, 5000, 5000},
      {"a line asked for its carrier: the next second", true, 30, -1, 250, -1, 750},
      {"minutes left and the clock turn together: one wake-up after the later", false, 20, 20, 500, -1,
       40000},
      {"minutes left turn first", false, 50, 20, 0, -1, 10000},
  };
  for (const auto& c : cases) {
    TestDoor t;
    if (c.askedLine) t.ConnectCaller();
    if (c.accountSecond >= 0) {
      t.clock.SetWall(12, 0, c.accountSecond);
      line::StartTimeAccount(t.door.minutes, 60);
    }
    t.clock.Advance(c.advanceMs);
    // A wall clock stepped after the account started (or no account): set it now.
    if (c.wallSecond != c.accountSecond) t.clock.SetWall(12, 0, c.wallSecond);
    int64_t start = t.clock.MonotonicMs();
    WaitStep(t.door.link, c.maxMs);
    EXPECT_EQ(t.clock.MonotonicMs() - start, c.slept) << c.name;
  }
}

TEST(WaitStep, InputTakenInBeforeTheSleepIsNotSlept) {
  // Bytes that reach the line just before the wait: its service moves them into the ring.
  for (WaitFor what : {WaitFor::kKeys, WaitFor::kLocalKeys, WaitFor::kTime}) {
    TestDoor t;
    auto line = t.ConnectCaller();
    line->incoming.push_back({t.clock.MonotonicMs(), "x"});
    int64_t start = t.clock.MonotonicMs();
    WaitStep(t.door.link, 5000, what);
    // A reader of the caller's keys takes them at once; a reader of the keyboard alone, a
    // delay or a drain leaves them for it (the line is asked for its carrier every second).
    EXPECT_EQ(t.clock.MonotonicMs() - start, what == WaitFor::kKeys ? 0 : 1000);
    EXPECT_EQ(ReadRemoteKey(t.door.link), "x");
  }
}

TEST(WaitStep, AnAttachedSysopsKeyTakenInIsNotSlept) {
  struct Case {
    WaitFor what;
    int64_t slept;
  } cases[] = {{WaitFor::kKeys, 0}, {WaitFor::kLocalKeys, 0}, {WaitFor::kTime, 5000}};
  for (const auto& c : cases) {
    TestDoor t;
    t.terminal.queued = true;
    int64_t start = t.clock.MonotonicMs();
    WaitStep(t.door.link, 5000, c.what);
    EXPECT_EQ(t.clock.MonotonicMs() - start, c.slept) << static_cast<int>(c.what);
  }
}

TEST(WaitStep, ASignalEndsTheDoorAsALostCarrierWithoutWaiting) {
  platform::InstallSignalHandlers();
  if (platform::SignalFd() < 0) GTEST_SKIP() << "signals are not turned into flags in this build";
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    platform::ClearSignalsForTest();
    TestDoor t;
    auto line = t.ConnectCaller();
    int64_t start = t.clock.MonotonicMs();
    t.waiter.onWait = [&] {
      if (t.clock.MonotonicMs() - start == 5000) raise(sig);
    };
    EXPECT_EQ(ExitStatusOf([&] { input::GetInput(t.door.keys, "", 0, 7); }), 0) << sig;
    EXPECT_TRUE(t.door.ending) << sig;
    EXPECT_EQ(t.door.st.BaudRate, 1) << sig;
    EXPECT_EQ(t.door.closingDepth, 1) << sig;
    EXPECT_TRUE(t.door.dropFileWritten) << sig;
    EXPECT_GT(t.RowWith("Carrier Dropped..."), 0) << sig;
    // The farewell's delays were skipped: the drop file went back at once.
    EXPECT_EQ(t.clock.MonotonicMs() - start, 5000) << sig;
  }
  platform::ClearSignalsForTest();
}

}  // namespace
}  // namespace line

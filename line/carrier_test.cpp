#include "line/carrier.h"

#include <gtest/gtest.h>

#include <csignal>

#include "frame/door.h"
#include "input/line_input.h"
#include "platform/signals.h"
#include "line/wait.h"
#include "tests/support/fakes.h"

namespace line {
namespace {

using testing_support::ExitStatusOf;
using testing_support::TestDoor;

TEST(Carrier, LocalModeReadsNothingAndNeverDrops) {
  TestDoor t;
  EXPECT_EQ(CarrierTest(t.door), 1);
  EXPECT_EQ(RemoteBytesWaiting(t.door), 0);
  EXPECT_EQ(ReadRemoteKey(t.door), "");
  std::string text = "kept";
  ReadRemoteChar(t.door, text);
  EXPECT_EQ(text, "kept");
  int64_t start = t.clock.MonotonicMs();
  EXPECT_EQ(ExitStatusOf([&] { Delay(t.door, 5); }), -1);
  EXPECT_EQ(t.clock.MonotonicMs() - start, 5000);
}

TEST(Carrier, ReadsOneCharacterAtATime) {
  TestDoor t;
  auto line = t.ConnectCaller();
  std::string text = "kept";
  ReadRemoteChar(t.door, text);
  EXPECT_EQ(text, "kept");  // nothing waiting
  line->incoming.push_back({0, "ab"});
  WaitStep(t.door, 0);
  EXPECT_EQ(RemoteBytesWaiting(t.door), 2);
  ReadRemoteChar(t.door, text);
  EXPECT_EQ(text, "a");
  EXPECT_EQ(ReadRemoteKey(t.door), "b");
  EXPECT_EQ(ReadRemoteKey(t.door), "");
}

TEST(Carrier, TheLfOfACrLfIsNeverCounted) {
  TestDoor t;
  auto line = t.ConnectCaller();
  line->incoming.push_back({0, "\r\n\r\rx"});
  WaitStep(t.door, 0);
  EXPECT_EQ(ReadRemoteKey(t.door), "\r");
  EXPECT_EQ(RemoteBytesWaiting(t.door), 3);  // CR CR x: the LF is gone
  EXPECT_EQ(ReadRemoteKey(t.door), "\r");
  EXPECT_EQ(ReadRemoteKey(t.door), "\r");
  EXPECT_EQ(ReadRemoteKey(t.door), "x");
  EXPECT_EQ(RemoteBytesWaiting(t.door), 0);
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
    WaitStep(t.door, 0);
    EXPECT_EQ(CarrierTest(t.door), 0) << c.name;
    EXPECT_EQ(ExitStatusOf([&] { RemoteBytesWaiting(t.door); }), 0) << c.name;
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
  EXPECT_EQ(ExitStatusOf([&] { Delay(t.door, 60); }), 0);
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
  Delay(t.door, 3);
  auto now = t.clock.Now();
  EXPECT_EQ(now.day, 24);
  EXPECT_EQ(platform::TimeText(now), "00:00:01");
}

TEST(Delay, BlocksInsteadOfSpinning) {
  TestDoor t;
  Delay(t.door, 10);
  // One wait per second at most: every pass blocked until its deadline or the next second.
  EXPECT_LE(t.waiter.waits, 11);
}

TEST(Delay, ReturnsAtOnceWhenTheDoorIsEnding) {
  TestDoor t;
  t.door.ending = true;
  int64_t start = t.clock.MonotonicMs();
  Delay(t.door, 30);
  EXPECT_EQ(t.clock.MonotonicMs(), start);
}

TEST(WaitStep, PresentsOnlyAChangedScreen) {
  TestDoor t;
  WaitStep(t.door, 100);
  EXPECT_EQ(t.terminal.presentCount, 1);
  WaitStep(t.door, 100);
  EXPECT_EQ(t.terminal.presentCount, 1);
  t.door.video.At(3, 4).ch = 'x';
  ++t.door.video.generation;
  WaitStep(t.door, 100);
  EXPECT_EQ(t.terminal.presentCount, 2);
  EXPECT_EQ(t.terminal.presented.At(3, 4).ch, 'x');
}

TEST(WaitStep, NeverPastTheNextWholeSecond) {
  TestDoor t;
  t.clock.Advance(250);
  int64_t start = t.clock.MonotonicMs();
  WaitStep(t.door, 5000);
  EXPECT_EQ(t.clock.MonotonicMs() % 1000, 0);
  EXPECT_EQ(t.clock.MonotonicMs() - start, 750);
  EXPECT_EQ(MsToNextSecond(t.door), 1000);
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
    EXPECT_EQ(ExitStatusOf([&] { input::GetInput(t.door, "", 0, 7); }), 0) << sig;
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

#include "input/carrier.h"

#include <gtest/gtest.h>

#include "door/door.h"
#include "input/wait.h"
#include "tests/support/fakes.h"

namespace input {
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

}  // namespace
}  // namespace input

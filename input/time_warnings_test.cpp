#include "input/time_warnings.h"

#include <gtest/gtest.h>

#include "frame/door.h"
#include "line/time_accounting.h"
#include "tests/support/fakes.h"

namespace input {
namespace {

using line::CreditChatTime;
using line::MinutesLeftNow;
using line::StartTimeAccount;
using testing_support::ExitStatusOf;
using testing_support::TestDoor;

constexpr int64_t kMinute = 60 * 1000;

TEST(TimeWarnings, EachGivenOnceAtItsMinute) {
  TestDoor t;
  StartTimeAccount(t.door.minutes, 6);
  auto check = [&] { CheckTimeWarnings(t.door.keys, MinutesLeftNow(t.door.minutes)); };
  check();
  EXPECT_EQ(t.door.keys.LastWarning, 0);
  struct Step {
    int64_t advanceMs;
    int wantWarning;
  } steps[] = {{kMinute, 5}, {10 * 1000, 5}, {kMinute, 5}, {kMinute, 3}, {kMinute, 3}, {kMinute, 1}};
  for (const auto& s : steps) {
    t.clock.Advance(s.advanceMs);
    check();
    check();  // more text in the same minute gives no second warning
    EXPECT_EQ(t.door.keys.LastWarning, s.wantWarning) << MinutesLeftNow(t.door.minutes);
  }
}

TEST(TimeWarnings, TimeUpClosesTheDoorOnce) {
  TestDoor t;
  StartTimeAccount(t.door.minutes, 1);
  t.clock.Advance(kMinute);
  EXPECT_EQ(ExitStatusOf([&] { CheckTimeWarnings(t.door.keys, MinutesLeftNow(t.door.minutes)); }), 0);
  EXPECT_EQ(t.door.keys.LastWarning, 99);
  EXPECT_EQ(t.door.closingDepth, 1);
  // Given once: with 99 set, later checks (the closing's own prints) end nothing.
  EXPECT_EQ(ExitStatusOf([&] { CheckTimeWarnings(t.door.keys, -3); }), -1);
}

TEST(TimeWarnings, MissedMinuteIsNotGivenLater) {
  TestDoor t;
  StartTimeAccount(t.door.minutes, 10);
  t.clock.Advance(6 * kMinute);  // 4 left: the 5-minute warning passed unseen
  CheckTimeWarnings(t.door.keys, MinutesLeftNow(t.door.minutes));
  EXPECT_EQ(t.door.keys.LastWarning, 0);
}

TEST(ChatCredit, BringsTheWarningsBack) {
  TestDoor t;
  StartTimeAccount(t.door.minutes, 5);
  CheckTimeWarnings(t.door.keys, MinutesLeftNow(t.door.minutes));
  EXPECT_EQ(t.door.keys.LastWarning, 5);
  int64_t chatStart = t.clock.MonotonicMs();
  t.clock.Advance(2 * kMinute);  // 3 left: the 3-minute warning
  CheckTimeWarnings(t.door.keys, MinutesLeftNow(t.door.minutes));
  EXPECT_EQ(t.door.keys.LastWarning, 3);
  t.clock.Advance(kMinute);
  CreditChatTime(t.door.minutes, chatStart);  // three minutes back: 5 left again
  EXPECT_EQ(MinutesLeftNow(t.door.minutes), 5);
  CheckTimeWarnings(t.door.keys, MinutesLeftNow(t.door.minutes));
  EXPECT_EQ(t.door.keys.LastWarning, 5);
  EXPECT_EQ(t.door.st.EndMinute, 12 * 60 + 8);
}

}  // namespace
}  // namespace input

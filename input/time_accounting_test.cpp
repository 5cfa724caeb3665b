#include "input/time_accounting.h"

#include <gtest/gtest.h>

#include "door/door.h"
#include "tests/support/fakes.h"

namespace input {
namespace {

using testing_support::ExitStatusOf;
using testing_support::TestDoor;

constexpr int64_t kMinute = 60 * 1000;

TEST(TimeAccount, MinutesLeftAcrossMidnightAndPastTheEnd) {
  struct Case {
    const char* name;
    int hour, minute, second, granted;
    int64_t laterMs;
    int wantLeft, wantEndMinute;
  } cases[] = {
      {"end after midnight, at the start", 23, 50, 0, 60, 0, 60, 50},
      {"end after midnight, at midnight", 23, 50, 0, 60, 10 * kMinute, 50, 50},
      {"end 00:30 seen at 23:50", 23, 50, 0, 40, 0, 40, 30},
      {"end 00:30 seen at 00:10", 23, 50, 0, 40, 20 * kMinute, 20, 30},
      {"entry 23:58 with 10, two minutes on", 23, 58, 0, 10, 2 * kMinute, 8, 8},
      {"a second before the minute turns", 12, 0, 59, 10, 0, 10, 730},
      {"the minute turns", 12, 0, 59, 10, 1000, 9, 730},
      {"a grant over a day stays whole", 10, 0, 0, 1500, 0, 1500, 660},
      {"a missed end minute is not a new day", 12, 0, 0, 10, 15 * kMinute, -5, 730},
      {"a drop file with no time", 12, 0, 0, 0, 0, 0, 720},
      {"a drop file with negative time", 12, 0, 0, -5, 0, -5, 715},
      {"a long stay across two midnights", 23, 0, 0, 3000, 49 * 60 * kMinute, 60, 60},
  };
  for (const auto& c : cases) {
    TestDoor t;
    t.clock.SetWall(c.hour, c.minute, c.second);
    StartTimeAccount(t.door, c.granted);
    EXPECT_EQ(t.door.st.EndMinute, c.wantEndMinute) << c.name;
    t.clock.Advance(c.laterMs);
    int left = 12345;
    CalcMinutesLeft(t.door, left);
    EXPECT_EQ(left, c.wantLeft) << c.name;
    EXPECT_EQ(MinutesLeftNow(t.door), c.wantLeft) << c.name;
  }
}

TEST(TimeAccount, StartFillsTheDoorState) {
  TestDoor t;
  t.clock.SetWall(23, 58, 17);
  StartTimeAccount(t.door, 10);
  EXPECT_EQ(t.door.st.MinutesLeft, 10);
  EXPECT_EQ(t.door.st.EndMinute, 8);
  EXPECT_EQ(t.door.st.DoorStartTime, "23:58");
}

TEST(TimeAccount, BeforeTheStartTheStoredMinutesStand) {
  TestDoor t;
  t.door.st.MinutesLeft = 42;
  t.clock.Advance(90 * kMinute);
  EXPECT_EQ(MinutesLeftNow(t.door), 42);
}

TEST(TimeWarnings, EachGivenOnceAtItsMinute) {
  TestDoor t;
  StartTimeAccount(t.door, 6);
  auto check = [&] { CheckTimeWarnings(t.door, MinutesLeftNow(t.door)); };
  check();
  EXPECT_EQ(t.door.st.LastWarning, 0);
  struct Step {
    int64_t advanceMs;
    int wantWarning;
  } steps[] = {{kMinute, 5}, {10 * 1000, 5}, {kMinute, 5}, {kMinute, 3}, {kMinute, 3}, {kMinute, 1}};
  for (const auto& s : steps) {
    t.clock.Advance(s.advanceMs);
    check();
    check();  // more text in the same minute gives no second warning
    EXPECT_EQ(t.door.st.LastWarning, s.wantWarning) << MinutesLeftNow(t.door);
    // The warning's own print skipped its time check and set the guard back.
    EXPECT_NE(t.door.st.TimeCheckGuard, "N");
  }
}

TEST(TimeWarnings, TimeUpClosesTheDoorOnce) {
  TestDoor t;
  StartTimeAccount(t.door, 1);
  t.clock.Advance(kMinute);
  EXPECT_EQ(ExitStatusOf([&] { CheckTimeWarnings(t.door, MinutesLeftNow(t.door)); }), 0);
  EXPECT_EQ(t.door.st.LastWarning, 99);
  EXPECT_EQ(t.door.closingDepth, 1);
  // Given once: with 99 set, later checks (the closing's own prints) end nothing.
  EXPECT_EQ(ExitStatusOf([&] { CheckTimeWarnings(t.door, -3); }), -1);
}

TEST(TimeWarnings, MissedMinuteIsNotGivenLater) {
  TestDoor t;
  StartTimeAccount(t.door, 10);
  t.clock.Advance(6 * kMinute);  // 4 left: the 5-minute warning passed unseen
  CheckTimeWarnings(t.door, MinutesLeftNow(t.door));
  EXPECT_EQ(t.door.st.LastWarning, 0);
}

TEST(ChatCredit, WholeMinutesOfTheChat) {
  struct Case {
    const char* name;
    int hour, minute, second;
    int64_t chatMs;
    int wantCredit;
  } cases[] = {
      {"23:58:30 to 00:03:10", 23, 58, 30, (4 * 60 + 40) * 1000, 4},
      {"under a minute", 12, 0, 0, 59 * 1000, 0},
      {"exactly three minutes", 12, 0, 0, 3 * kMinute, 3},
  };
  for (const auto& c : cases) {
    TestDoor t;
    t.clock.SetWall(c.hour, c.minute, c.second);
    StartTimeAccount(t.door, 30);
    int64_t chatStart = t.clock.MonotonicMs();
    t.clock.Advance(c.chatMs);
    int before = MinutesLeftNow(t.door);
    CreditChatTime(t.door, chatStart);
    EXPECT_EQ(t.door.st.CreditMinutes, c.wantCredit) << c.name;
    EXPECT_EQ(MinutesLeftNow(t.door), before + c.wantCredit) << c.name;
  }
}

TEST(ChatCredit, BringsTheWarningsBack) {
  TestDoor t;
  StartTimeAccount(t.door, 5);
  CheckTimeWarnings(t.door, MinutesLeftNow(t.door));
  EXPECT_EQ(t.door.st.LastWarning, 5);
  int64_t chatStart = t.clock.MonotonicMs();
  t.clock.Advance(2 * kMinute);  // 3 left: the 3-minute warning
  CheckTimeWarnings(t.door, MinutesLeftNow(t.door));
  EXPECT_EQ(t.door.st.LastWarning, 3);
  t.clock.Advance(kMinute);
  CreditChatTime(t.door, chatStart);  // three minutes back: 5 left again
  EXPECT_EQ(MinutesLeftNow(t.door), 5);
  CheckTimeWarnings(t.door, MinutesLeftNow(t.door));
  EXPECT_EQ(t.door.st.LastWarning, 5);
  EXPECT_EQ(t.door.st.EndMinute, 12 * 60 + 8);
}

TEST(ChatCredit, KeepsEndMinuteWithinTheDay) {
  TestDoor t;
  t.clock.SetWall(23, 0, 0);
  StartTimeAccount(t.door, 50);
  int64_t chatStart = t.clock.MonotonicMs();
  t.clock.Advance(20 * kMinute);
  CreditChatTime(t.door, chatStart);
  EXPECT_EQ(t.door.st.EndMinute, 10);  // 23:50 + 20 is 00:10
  EXPECT_EQ(MinutesLeftNow(t.door), 50);
}

}  // namespace
}  // namespace input

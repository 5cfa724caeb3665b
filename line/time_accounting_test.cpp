#include "line/time_accounting.h"

#include <gtest/gtest.h>

#include "frame/door.h"
#include "tests/support/fakes.h"

namespace line {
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
    StartTimeAccount(t.door.minutes, c.granted);
    EXPECT_EQ(t.door.st.EndMinute, c.wantEndMinute) << c.name;
    t.clock.Advance(c.laterMs);
    int left = 12345;
    CalcMinutesLeft(t.door.minutes, left);
    EXPECT_EQ(left, c.wantLeft) << c.name;
    EXPECT_EQ(MinutesLeftNow(t.door.minutes), c.wantLeft) << c.name;
  }
}

TEST(TimeAccount, StartFillsTheDoorState) {
  TestDoor t;
  t.clock.SetWall(23, 58, 17);
  StartTimeAccount(t.door.minutes, 10);
  EXPECT_EQ(t.door.st.MinutesLeft, 10);
  EXPECT_EQ(t.door.st.EndMinute, 8);
  EXPECT_EQ(t.door.st.DoorStartTime, "23:58");
}

TEST(TimeAccount, BeforeTheStartTheStoredMinutesStand) {
  TestDoor t;
  t.door.st.MinutesLeft = 42;
  t.clock.Advance(90 * kMinute);
  EXPECT_EQ(MinutesLeftNow(t.door.minutes), 42);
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
    StartTimeAccount(t.door.minutes, 30);
    int64_t chatStart = t.clock.MonotonicMs();
    t.clock.Advance(c.chatMs);
    int before = MinutesLeftNow(t.door.minutes);
    CreditChatTime(t.door.minutes, chatStart);
    EXPECT_EQ(t.door.st.CreditMinutes, c.wantCredit) << c.name;
    EXPECT_EQ(MinutesLeftNow(t.door.minutes), before + c.wantCredit) << c.name;
  }
}

TEST(ChatCredit, KeepsEndMinuteWithinTheDay) {
  TestDoor t;
  t.clock.SetWall(23, 0, 0);
  StartTimeAccount(t.door.minutes, 50);
  int64_t chatStart = t.clock.MonotonicMs();
  t.clock.Advance(20 * kMinute);
  CreditChatTime(t.door.minutes, chatStart);
  EXPECT_EQ(t.door.st.EndMinute, 10);  // 23:50 + 20 is 00:10
  EXPECT_EQ(MinutesLeftNow(t.door.minutes), 50);
}

}  // namespace
}  // namespace line

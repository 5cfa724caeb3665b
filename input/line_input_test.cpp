#include "input/line_input.h"

#include <gtest/gtest.h>

#include "frame/door.h"
#include "line/time_accounting.h"
#include "platform/sysop_terminal.h"
#include "tests/support/fakes.h"

namespace input {
namespace {

using testing_support::ExitStatusOf;
using testing_support::TestDoor;

constexpr int64_t kSecond = 1000;

struct EditCase {
  const char* name;
  int maxLength;
  std::string typed;
  std::string want;
  std::string wantEchoed;  // what the caller saw after the prompt
};

const EditCase kEditCases[] = {
    {"single key returns at once", -1, "xy", "x", "x\r\n"},
    {"single key: ENTER alone is empty", -1, "\r", "", "\r\n"},
    {"single key: backspace does nothing", -1, "\bq", "q", "q\r\n"},
    {"plain answer", 0, "hello\r", "hello", "hello\r\n"},
    {"third key over a maximum of 2", 2, "abc\r", "ab", "ab\r\n"},
    {"backspace then more after the maximum", 2, "abc\bd\r", "ad", "ab\b \bd\r\n"},
    {"backspace on an empty answer", 0, "\b\bz\r", "z", "z\r\n"},
    {"NUL from the line is ignored", 0, std::string("a\0b\r", 4), "ab", "ab\r\n"},
    {"DEL is a backspace", 0, "ab\x7f\r", "a", "ab\b \b\r\n"},
    {"ESC from the caller is a character", 0, "\x1b\r", "\x1b", "\x1b\r\n"},
};

TEST(GetInput, EditingFromTheCaller) {
  for (const auto& c : kEditCases) {
    TestDoor t;
    auto line = t.ConnectCaller();
    line->incoming.push_back({0, c.typed});
    EXPECT_EQ(GetInput(t.door.keys, "Go? ", c.maxLength, 14), c.want) << c.name;
    EXPECT_EQ(line->sent, "Go? " + c.wantEchoed) << c.name;
  }
}

TEST(GetInput, TheSysopCanAnswerForTheCaller) {
  for (const auto& c : kEditCases) {
    if (c.typed.find('\0') != std::string::npos || c.typed.find('\x7f') != std::string::npos) continue;
    TestDoor t;
    t.terminal.Keys(c.typed);
    EXPECT_EQ(GetInput(t.door.keys, "Go? ", c.maxLength, 14), c.want) << c.name;
  }
}

TEST(GetInput, EchoShowsOnTheLocalScreenInTheInputColour) {
  TestDoor t;
  t.terminal.Keys("42\r");
  GetInput(t.door.keys, "Number: ", 2, 14);
  int row = t.RowWith("Number: 42");
  ASSERT_GT(row, 0);
  EXPECT_EQ(t.door.video.At(row, 1).attr, 14);
  EXPECT_EQ(t.door.video.At(row, 9).attr, 11);
  EXPECT_EQ(t.door.video.cursorRow, row + 1);
}

TEST(GetInput, OneEnterFromCrLfOrCrNul) {
  for (std::string enter : {std::string("\r\n"), std::string("\r\0", 2)}) {
    TestDoor t;
    auto line = t.ConnectCaller();
    line->incoming.push_back({0, "1" + enter + "2" + enter});
    EXPECT_EQ(GetInput(t.door.keys, "", 0, 7), "1");
    EXPECT_EQ(GetInput(t.door.keys, "", -1, 7), "2");
  }
}

TEST(GetInput, LfAloneOrAfterAnotherKeyStaysAKey) {
  TestDoor t;
  auto line = t.ConnectCaller();
  line->incoming.push_back({0, "a\n\r"});
  EXPECT_EQ(GetInput(t.door.keys, "", 0, 7), "a\n");
}

TEST(GetInput, SkipEnterNewline) {
  TestDoor t;
  auto line = t.ConnectCaller();
  t.door.st.SkipEnterNewline = 1;
  line->incoming.push_back({0, "y\r"});
  GetInput(t.door.keys, "", 0, 7);
  EXPECT_EQ(line->sent, "y");
  EXPECT_EQ(t.door.st.SkipEnterNewline, 0);
}

TEST(GetInput, KeysOutsideTheValidSetAreIgnored) {
  TestDoor t;
  t.door.st.ValidChars = "0123456789";
  t.terminal.Keys("a1b2\r");
  EXPECT_EQ(GetInput(t.door.keys, "", 0, 7), "12");
}

TEST(GetInput, FunctionKeysNeverEnterTheAnswer) {
  TestDoor t;
  t.terminal.Key(platform::keys::F3);
  t.terminal.Key(std::string{'\0', char(59)});  // F1: not a sysop key, ignored
  t.terminal.Keys("\r");
  EXPECT_EQ(GetInput(t.door.keys, "", 0, 7), "");
  EXPECT_EQ(t.door.st.PrinterOn, -1);
}

TEST(GetInput, TheCallerCannotSendSysopKeys) {
  TestDoor t;
  auto line = t.ConnectCaller();
  // What a terminal sends for F5, and the old two-byte key code.
  line->incoming.push_back({0, std::string("\x1b[15~\0?\0=\0B\r", 13)});
  EXPECT_EQ(GetInput(t.door.keys, "", 0, 7), "\x1b[15~?=B");
  EXPECT_EQ(t.terminal.shellRuns, 0);
  EXPECT_EQ(t.door.st.PrinterOn, 0);
}

TEST(GetInput, InactivityEndsTheDoor) {
  struct Case {
    int hour, minute;
  } cases[] = {{12, 0}, {23, 58}};  // the second period spans midnight
  for (const auto& c : cases) {
    TestDoor t;
    t.clock.SetWall(c.hour, c.minute, 0);
    auto line = t.ConnectCaller();
    int64_t start = t.clock.MonotonicMs();
    int64_t lastQuietWait = 0;  // the message comes right after the wait that reached the deadline
    t.waiter.onWait = [&] {
      if (line->sent.find("expired") == std::string::npos) lastQuietWait = t.clock.MonotonicMs();
    };
    line->incoming.push_back({200 * kSecond + start, "ab"});  // typing restarts the period
    EXPECT_EQ(ExitStatusOf([&] { GetInput(t.door.keys, "", 0, 7); }), 0) << c.hour;
    EXPECT_GT(t.RowWith("Sorry, but your keyboard time has expired!"), 0);
    EXPECT_NE(line->sent.find("Sorry, but your keyboard time has expired!\a\r\n"), std::string::npos);
    EXPECT_EQ(lastQuietWait - start, 500 * kSecond) << c.hour;
    EXPECT_TRUE(t.door.dropFileWritten);
  }
}

TEST(GetInput, WaitingBlocksUntilSomethingHappens) {
  TestDoor t;
  t.terminal.Keys("\r", 120 * kSecond);
  GetInput(t.door.keys, "", 0, 7);
  // Every pass that found nothing slept to the next second at least.
  EXPECT_LE(t.waiter.waits, 121);
}

TEST(GetInput, FiveMinuteWarningWhileWaiting) {
  TestDoor t;
  auto line = t.ConnectCaller();
  line::StartTimeAccount(t.door.minutes, 6);
  line->incoming.push_back({t.clock.MonotonicMs() + 90 * kSecond, "\r"});
  GetInput(t.door.keys, "", 0, 7);
  EXPECT_EQ(t.door.keys.LastWarning, 5);
  EXPECT_EQ(t.door.st.MinutesLeft, 5);
  EXPECT_EQ(line->sent, "\r\nYou have 5 minutes remaining.\a\r\n\r\n");
  EXPECT_GT(t.RowWith("You have 5 minutes remaining."), 0);
}

TEST(GetInput, TimeUpWhileWaiting) {
  TestDoor t;
  t.door.st.InactivitySeconds = 900;
  line::StartTimeAccount(t.door.minutes, 2);
  EXPECT_EQ(ExitStatusOf([&] { GetInput(t.door.keys, "", 0, 7); }), 0);
  EXPECT_EQ(t.door.keys.LastWarning, 99);
  EXPECT_GT(t.RowWith("You have 1 minute remaining."), 0);
  EXPECT_GT(t.RowWith("Sorry, but your time is up!"), 0);
}

TEST(GetInput, CarrierLostWhileWaiting) {
  TestDoor t;
  auto line = t.ConnectCaller();
  size_t sentBefore = 0;
  t.waiter.onWait = [&] {
    if (line->carrier && t.clock.MonotonicMs() > 1000000 + 30 * kSecond) {
      line->carrier = false;
      sentBefore = line->sent.size();
    }
  };
  EXPECT_EQ(ExitStatusOf([&] { GetInput(t.door.keys, "Name? ", 0, 7); }), 0);
  EXPECT_EQ(t.door.st.BaudRate, 1);
  EXPECT_GT(t.RowWith("Carrier Dropped..."), 0);
  EXPECT_EQ(line->sent.size(), sentBefore);  // the farewell went to the local screen only
  EXPECT_TRUE(t.door.dropFileWritten);
}

TEST(GetInput, StatusLineFollowsTheClock) {
  TestDoor t;
  t.clock.SetWall(12, 0, 30);
  t.terminal.Keys("\r", t.clock.MonotonicMs() + 45 * kSecond);
  GetInput(t.door.keys, "", 0, 7);
  EXPECT_NE(t.ScreenRow(25).find("12:01"), std::string::npos) << t.ScreenRow(25);
}

TEST(EraseLastChar, BackspacesBothSides) {
  TestDoor t;
  auto line = t.ConnectCaller();
  std::string text = "ab";
  EraseLastChar(t.door.keys, text);
  EXPECT_EQ(text, "a");
  EXPECT_EQ(line->sent, "\b \b");
  text.clear();
  EraseLastChar(t.door.keys, text);
  EXPECT_EQ(line->sent, "\b \b");
}

}  // namespace
}  // namespace input

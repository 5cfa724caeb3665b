// The sysop's chat inside a waiting line input.
#include <gtest/gtest.h>

#include "frame/door.h"
#include "input/line_input.h"
#include "line/time_accounting.h"
#include "platform/sysop_terminal.h"
#include "tests/support/fakes.h"

namespace input {
namespace {

using testing_support::TestDoor;

constexpr int64_t kSecond = 1000;
constexpr const char* kGreeting = "Hello, JOHN SMITH. This is Bob Jones. ";

int Count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

struct ChatDoor {
  ChatDoor() {
    line = t.ConnectCaller();
    t0 = t.clock.MonotonicMs();
  }
  void Caller(const std::string& bytes, int64_t atSeconds) {
    line->incoming.push_back({t0 + atSeconds * kSecond, bytes});
  }
  void Sysop(const std::string& key, int64_t atSeconds) { t.terminal.Key(key, t0 + atSeconds * kSecond); }
  void SysopTypes(const std::string& keys, int64_t atSeconds) {
    t.terminal.Keys(keys, t0 + atSeconds * kSecond);
  }
  TestDoor t;
  std::shared_ptr<testing_support::FakeLine> line;
  int64_t t0 = 0;
};

TEST(Chat, BothSidesTypeAndTheQuestionResumes) {
  ChatDoor c;
  c.t.door.st.ValidChars = "0123456789";
  c.Caller("1", 0);
  c.Sysop(platform::keys::F10, 1);
  c.Caller("hi\x1b", 2);            // ESC from the caller is only a character
  c.Sysop(platform::keys::F10, 3);  // a second F10 does nothing
  c.SysopTypes("yo", 4);
  c.Sysop("\x1b", 5);
  c.Caller("234\r", 6);
  std::string answer = GetInput(c.t.door.keys, "Which? ", 2, 14);

  auto& sent = c.line->sent;
  EXPECT_EQ(answer, "12");  // the kept answer, then the caller's maximum again
  EXPECT_EQ(Count(sent, "Sysop started chat at 12:00"), 1);
  EXPECT_NE(sent.find(std::string(kGreeting) + "hi\x1byo"), std::string::npos);
  EXPECT_NE(sent.find("Sysop ended chat at 12:00\r\n\r\n\r\nWhich? 12\r\n"), std::string::npos) << sent;
  // Letters were taken during the chat only; the valid set came back afterwards.
  EXPECT_EQ(c.t.door.st.ValidChars, "0123456789");
  EXPECT_GT(c.t.RowWith(kGreeting), 0);
}

TEST(Chat, ColoursOfEachSideOnTheLocalScreen) {
  ChatDoor c;
  c.t.door.st.GraphicsMode = 1;
  c.Sysop(platform::keys::F10, 0);
  c.Caller("a", 1);
  c.SysopTypes("b", 2);
  c.Sysop("\x1b", 3);
  c.Caller("\r", 4);
  GetInput(c.t.door.keys, "", 0, 7);
  int row = c.t.RowWith(std::string(kGreeting) + "ab");
  ASSERT_GT(row, 0);
  int col = static_cast<int>(std::string(kGreeting).size()) + 1;
  EXPECT_EQ(c.t.door.video.At(row, col).attr, 11);      // the caller's, in InputColour
  EXPECT_EQ(c.t.door.video.At(row, col + 1).attr, 10);  // the sysop's, light green
  EXPECT_NE(c.line->sent.find("\x1b[1;36;40ma\x1b[1;32;40mb"), std::string::npos);
}

TEST(Chat, EnterStartsAFreshChatLine) {
  ChatDoor c;
  c.Sysop(platform::keys::F10, 0);
  c.Caller("one\rtwo", 1);
  c.Sysop("\x1b", 2);
  c.Caller("\r", 3);
  GetInput(c.t.door.keys, "", 0, 7);
  int row = c.t.RowWith(std::string(kGreeting) + "one");
  ASSERT_GT(row, 0);
  EXPECT_EQ(c.t.ScreenRow(row + 1).substr(0, 4), "two ");
}

TEST(Chat, TheUnfinishedWordMovesToTheNextLine) {
  ChatDoor c;
  std::string greeting = kGreeting;
  // The 78th character of the line is the "r" of "wrapping": the cursor then stands in column 79.
  std::string words = "some words and then more words ok, wrapping";
  ASSERT_EQ(greeting.size() + words.size() - 3, 78u);
  c.Sysop(platform::keys::F10, 0);
  c.Caller(words + " on", 1);
  c.Sysop("\x1b", 2);
  c.Caller("\r", 3);
  GetInput(c.t.door.keys, "", 0, 7);
  int row = c.t.RowWith(greeting + "some words");
  ASSERT_GT(row, 0);
  std::string kept = greeting + "some words and then more words ok,";
  EXPECT_EQ(c.t.ScreenRow(row), kept.append(80 - kept.size(), ' '));
  EXPECT_EQ(c.t.ScreenRow(row + 1).substr(0, 12), "wrapping on ");
  // The caller's screen: the partial word rubbed out, a new line, the word again.
  EXPECT_NE(c.line->sent.find("wrapp\b \b\b \b\b \b\b \b\b \b\b \b\r\nwrapping on"), std::string::npos);
}

TEST(Chat, ALineWithoutABlankGoesOnBelow) {
  ChatDoor c;
  std::string longWord(78, 'x');
  c.Sysop(platform::keys::F10, 0);
  c.Caller("\r" + longWord + "yz", 1);
  c.Sysop("\x1b", 2);
  c.Caller("\r", 3);
  GetInput(c.t.door.keys, "", 0, 7);
  int row = c.t.RowWith(longWord);
  ASSERT_GT(row, 0);
  EXPECT_EQ(c.t.ScreenRow(row + 1).substr(0, 3), "yz ");
}

// A caller's escapes in a chat or an answer: the caller's own screen gets them back byte for
// byte, the sysop's shows their glyphs and nothing else changes there (no clear, no cursor
// move, no bell). The same run with as many plain letters is the measure of "nothing else".
TEST(Chat, CallersEscapesAreGlyphsOnTheSysopsScreen) {
  using namespace std::string_literals;
  const std::string hostile = "\x1b[2J\x1b[1;1HPWNED\x1b[25;1H\a\f\x1b[31m\x9b"s;
  const std::string tame(hostile.size(), 'x');
  struct Run {
    platform::VideoBuffer video;
    std::string sent;
    int bells = 0;
  };
  for (bool chat : {true, false}) {
    auto run = [chat](const std::string& typed) {
      ChatDoor c;
      c.t.door.st.GraphicsMode = 1;
      if (chat) {
        c.Sysop(platform::keys::F10, 0);
        c.Caller(typed, 1);
        c.Caller("\r", 2);
        c.Sysop("\x1b", 3);
        c.Caller("\r", 4);
      } else {
        c.Caller(typed + "\r", 1);
      }
      GetInput(c.t.door.keys, "Name? ", 0, 7);
      return Run{c.t.door.video, c.line->sent, c.t.terminal.bells};
    };
    Run bad = run(hostile), good = run(tame);
    const char* what = chat ? "chat" : "answer";
    // The caller's side: exactly the bytes typed, where the tame run has its letters (the
    // door's own text here has no "x"; a chat sends a colour before each key).
    std::string expected = good.sent;
    ASSERT_EQ(Count(expected, "x"), static_cast<int>(tame.size())) << what;
    for (size_t i = 0, at = 0; i < hostile.size(); ++i, ++at)
      expected[at = expected.find('x', at)] = hostile[i];
    EXPECT_EQ(bad.sent, expected) << what;
    EXPECT_EQ(bad.bells, good.bells) << what;
    int row = 0;
    for (int r = 1; r <= 23 && row == 0; ++r)
      if (good.video.RowText(r).find(tame) != std::string::npos) row = r;
    ASSERT_GT(row, 0) << what;
    const int col = static_cast<int>(good.video.RowText(row).find(tame)) + 1;
    for (int r = 1; r <= 25; ++r) {
      for (int k = 1; k <= 80; ++k) {
        bool typedCell = r == row && k >= col && k < col + static_cast<int>(hostile.size());
        uint8_t want =
            typedCell ? static_cast<uint8_t>(hostile[static_cast<size_t>(k - col)]) : good.video.At(r, k).ch;
        ASSERT_EQ(bad.video.At(r, k).ch, want) << what << " row " << r << " column " << k;
        ASSERT_EQ(bad.video.At(r, k).attr, good.video.At(r, k).attr)
            << what << " row " << r << " column " << k;
      }
    }
    EXPECT_EQ(bad.video.cursorRow, good.video.cursorRow) << what;
    EXPECT_EQ(bad.video.cursorCol, good.video.cursorCol) << what;
  }
}

TEST(Chat, TimeIsCreditedAndTheWarningsComeBack) {
  ChatDoor c;
  line::StartTimeAccount(c.t.door.minutes, 6);
  c.Sysop(platform::keys::F10, 60);   // 5 minutes left: the warning
  c.Sysop("\x1b", 60 + 3 * 60 + 10);  // three whole minutes of chat
  c.Caller("\r", 60 + 3 * 60 + 20);
  GetInput(c.t.door.keys, "", 0, 7);
  EXPECT_EQ(c.t.door.st.CreditMinutes, 3);
  EXPECT_EQ(line::MinutesLeftNow(c.t.door.minutes), 5);
  EXPECT_EQ(Count(c.line->sent, "You have 5 minutes remaining."), 2);  // before and after the chat
  EXPECT_EQ(Count(c.line->sent, "You have 3 minutes remaining."), 1);
}

TEST(Chat, InactivityStillEndsIt) {
  ChatDoor c;
  c.Sysop(platform::keys::F10, 0);
  EXPECT_EQ(testing_support::ExitStatusOf([&] { GetInput(c.t.door.keys, "", 0, 7); }), 0);
  EXPECT_NE(c.line->sent.find("Sorry, but your keyboard time has expired!"), std::string::npos);
}

TEST(Chat, F8SendsTheCallerBackAtOnce) {
  ChatDoor c;
  c.Sysop(platform::keys::F10, 0);
  c.Sysop(platform::keys::F8, 1);
  EXPECT_EQ(testing_support::ExitStatusOf([&] { GetInput(c.t.door.keys, "", 0, 7); }), 0);
  EXPECT_NE(c.line->sent.find("\r\n\r\n\r\nSysop requested you return to PCBoard...\a\r\n"),
            std::string::npos);
  EXPECT_TRUE(c.t.door.dropFileWritten);
}

}  // namespace
}  // namespace input

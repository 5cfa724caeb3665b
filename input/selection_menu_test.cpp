#include "input/selection_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sysop_terminal.h"
#include "tests/support/fakes.h"

namespace input {
namespace {

const std::vector<std::string> kItems = {"Play", "Scores", "Quit"};
// Where the game's call puts things: items centred on rows 1-3, the hint on row 4.
constexpr int kHintRow = 4;
constexpr uint8_t kHighlight = 0x79;  // light blue on light grey
constexpr uint8_t kItemAttr = 0x01;   // blue on black

struct MenuDoor : testing_support::TestDoor {
  explicit MenuDoor(int graphics) {
    line = ConnectCaller();
    door.st.GraphicsMode = graphics;
  }
  void Caller(const std::string& bytes, int64_t afterMs = 0) {
    line->incoming.push_back({clock.MonotonicMs() + afterMs, bytes});
  }
  // Runs the menu as the game does; returns the exit status when the door ended, else -1.
  int Run() {
    return testing_support::ExitStatusOf([&] { SelectMenu(door.keys, kItems, 1, 1, 3, 4, 9, 7, choice); });
  }
  uint8_t ItemAttr(int item) const {
    const int cols[] = {0, 38, 37, 38};
    return door.video.At(item, cols[item]).attr;
  }
  std::string Field() const { return ScreenRow(kHintRow).substr(66, 3); }
  std::shared_ptr<testing_support::FakeLine> line;
  int choice = -1;
};

TEST(SelectMenuBar, ListingHintFieldAndFirstHighlight) {
  MenuDoor t(1);
  t.Caller("\r");
  EXPECT_EQ(t.Run(), -1);
  EXPECT_EQ(t.choice, 1);
  EXPECT_EQ(t.ScreenRow(1).substr(37, 4), "Play");
  EXPECT_EQ(t.ScreenRow(2).substr(36, 6), "Scores");
  EXPECT_EQ(t.ScreenRow(kHintRow).substr(14, 50), "Use + and - keys to scroll - Press ENTER to select");
  EXPECT_EQ(t.Field(), "1  ");
  EXPECT_EQ(t.ItemAttr(1), kHighlight);
  EXPECT_EQ(t.ItemAttr(2), kItemAttr);
  // The caller got the bar as a colour sequence around the plain item text.
  EXPECT_NE(t.line->sent.find("\x1b[1;34;47mPlay\x1b[0m"), std::string::npos);
  EXPECT_NE(t.line->sent.find("\x1b[4;67f"), std::string::npos);
  EXPECT_TRUE(t.door.video.cursorVisible);
}

struct KeysCase {
  const char* name;
  std::string keys;
  int choice;
  std::string field;  // number field shown at the end
};

TEST(SelectMenuBar, KeysFromTheCaller) {
  const KeysCase cases[] = {
      {"ENTER at once takes item 1", "\r", 1, "1  "},
      {"+ moves down", "+\r", 2, "2  "},
      {"+ three times comes back to item 1", "+++\r", 1, "1  "},
      {"- from item 1 wraps to the last", "-\r", 3, "3  "},
      {"a digit is appended to the 1", "2\r\b\b2\r", 2, "2  "},
      {"ENTER on an invalid field does nothing", "2\r+\r", 2, "2  "},
      {"a third digit is ignored, and the key after it", "23x\b\b3\r", 3, "3  "},
      {"an unknown key makes the next one its pair", "x+\r", 1, "1  "},
      {"backspace moves the bar to what is left", "+\b\b3\r", 3, "3  "},
      {"DEL from today's clients is a backspace", "2\x7f\r", 1, "1  "},
      // Arrow keys as terminals send them: down moves as + does, up as -.
      {"down arrow moves as +", "\x1b[B\r", 2, "2  "},
      {"up arrow moves as -", "\x1b[A\r", 3, "3  "},
      {"arrows in application mode", "\x1bOB\x1bOB\r", 3, "3  "},
      {"up then down comes back", "\x1b[A\x1b[B+\r", 2, "2  "},
      {"an unknown key, then an arrow", "x\x1b[B\r", 2, "2  "},
      {"a lone ESC still makes the next key its pair", "\x1b+\r", 1, "1  "},
      {"another escape sequence still pairs its last key", "\x1b[C+\r", 1, "1  "},
      {"a letter alone is no arrow", "B+\r", 1, "1  "},
      {"ESC B is no arrow: a pair, and the + after it counts", std::string("\x1b") + "B+\r", 2, "2  "},
  };
  for (const auto& k : cases) {
    MenuDoor t(1);
    t.Caller(k.keys);
    EXPECT_EQ(t.Run(), -1) << k.name;
    EXPECT_EQ(t.choice, k.choice) << k.name;
    EXPECT_EQ(t.Field(), k.field) << k.name;
    EXPECT_EQ(t.ItemAttr(k.choice), kHighlight) << k.name;
    for (int i = 1; i <= 3; ++i) {
      if (i == k.choice) continue;
      EXPECT_EQ(t.ItemAttr(i), kItemAttr) << k.name << " item " << i;
    }
  }
}

TEST(SelectMenuBar, EndsOnTheLineAfterTheHint) {
  MenuDoor t(1);
  t.Caller("-\r");
  t.Run();
  int r = 0, c = 0;
  EXPECT_EQ(WinGetCursor(t.door.win, 1, r, c), 0);
  EXPECT_EQ(r, kHintRow + 1);
  EXPECT_EQ(c, 1);
}

TEST(SelectMenuBar, WaitsWithoutSpinning) {
  MenuDoor t(1);
  t.Caller("\r", 5000);
  EXPECT_EQ(t.Run(), -1);
  EXPECT_EQ(t.choice, 1);
  EXPECT_LT(t.waiter.waits, 20);  // a handful of blocking steps for five seconds, not a spin
}

TEST(SelectMenuBar, LocalKeyFirstThenTheCallersByte) {
  MenuDoor t(1);
  t.terminal.Key("+");
  t.Caller("\r");  // both wait at once: neither may be lost
  EXPECT_EQ(t.Run(), -1);
  EXPECT_EQ(t.choice, 2);
}

TEST(SelectMenuBar, SysopKeysAreHandledAndNeverEnterTheMenu) {
  MenuDoor t(1);
  t.terminal.Key(platform::keys::F3);
  t.terminal.Key("+", t.clock.MonotonicMs() + 1000);
  t.terminal.Key("\r", t.clock.MonotonicMs() + 2000);
  EXPECT_EQ(t.Run(), -1);
  EXPECT_EQ(t.choice, 2);  // the + after the function key is not swallowed as its pair
  EXPECT_EQ(t.door.st.PrinterOn, -1);
}

TEST(SelectMenuBar, AnIdleCallerIsEndedByInactivity) {
  MenuDoor t(1);
  int64_t start = t.clock.MonotonicMs();
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.choice, 0);
  EXPECT_GE(t.clock.MonotonicMs() - start, 300 * 1000);
  EXPECT_NE(t.line->sent.find("Sorry, but your keyboard time has expired!"), std::string::npos);
}

TEST(SelectMenuBar, CarrierLossEndsTheDoor) {
  MenuDoor t(1);
  t.line->carrier = false;
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.choice, 0);
}

struct PlainCase {
  const char* name;
  int graphics;
  std::string keys;
};

TEST(SelectMenuPlain, TypedNumberThroughLineInput) {
  const PlainCase cases[] = {
      {"plain text", 0, "2\r"},
      {"zero, out of range and letters are asked again", 0, "0\r4\rab\r2\r"},
      {"AVATAR callers get the numbered form too", 2, "2\r"},
      {"any mode but ANSI gets the numbered form", 7, "9\r2\r"},
  };
  for (const auto& k : cases) {
    MenuDoor t(k.graphics);
    t.Caller(k.keys);
    EXPECT_EQ(t.Run(), -1) << k.name;
    EXPECT_EQ(t.choice, 2) << k.name;
    EXPECT_EQ(t.ScreenRow(kHintRow).substr(14, 49), "Type the number of your selection and press ENTER")
        << k.name;
    EXPECT_EQ(t.line->sent.find("\x1b["), std::string::npos) << k.name << ": no cursor or colour sequences";
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(t.ItemAttr(i), kItemAttr) << k.name << " item " << i;
    EXPECT_TRUE(t.door.video.cursorVisible);
  }
}

TEST(SelectMenu, ItemsCarryMarkupAndUncentredStartInColumnOne) {
  MenuDoor t(1);
  t.Caller("+\r");
  std::vector<std::string> items = {"@X0EOne", "@X0CTwo"};
  int choice = 0;
  EXPECT_EQ(testing_support::ExitStatusOf([&] { SelectMenu(t.door.keys, items, 0, 1, 2, 4, 9, 7, choice); }),
            -1);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(t.ScreenRow(1).substr(0, 4), "One ");
  EXPECT_EQ(t.ScreenRow(2).substr(0, 4), "Two ");
  EXPECT_EQ(t.door.video.At(1, 1).attr, 0x0E);  // the item's own colour once the bar left it
  EXPECT_EQ(t.door.video.At(2, 1).attr, kHighlight);
  // Field column: hint length + 2 when nothing is centred.
  EXPECT_EQ(t.ScreenRow(3).substr(51, 3), "2  ");
}

}  // namespace
}  // namespace input

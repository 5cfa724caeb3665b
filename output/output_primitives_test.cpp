#include "output/output_primitives.h"

#include <gtest/gtest.h>

#include "door/door.h"
#include "tests/support/fakes.h"

namespace output {
namespace {

TEST(AnsiColour, Table) {
  struct Case {
    int fore, back;
    const char* want;
  } cases[] = {
      {12, 0, "\x1b[1;31;40m"},
      {7, 1, "\x1b[0;37;44m"},
      {0, 0, "\x1b[0;30;40m"},
      {8, 0, "\x1b[1;30;40m"},
      {15, 7, "\x1b[1;37;47m"},
      {6, 3, "\x1b[0;33;46m"},
      // Blinking and the upper backgrounds: what the local attribute shows, never SGR 19.
      {3, 9, "\x1b[0;5;36;44m"},
      {20, 0, "\x1b[0;5;31;40m"},
      {28, 1, "\x1b[1;5;31;44m"},
      {14, 8, "\x1b[1;5;33;40m"},
      {20, 8, "\x1b[0;31;40m"},  // the two blink bits cancel locally, so the caller sees none
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiColour(c.fore, c.back), c.want) << c.fore << " on " << c.back;
}

TEST(LocalAttribute, Table) {
  struct Case {
    int fore, back, want;
  } cases[] = {
      {7, 0, 0x07}, {12, 0, 0x0C}, {15, 1, 0x1F}, {3, 9, 0x93},
      {20, 0, 0x84}, {28, 1, 0x9C}, {20, 8, 0x04}, {31, 15, 0x7F},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalAttribute(c.fore, c.back), c.want) << c.fore << " on " << c.back;
}

TEST(SelectColour, SetsColoursAndCodeOnlyForAnsiCallers) {
  for (int mode : {0, 1, 2}) {
    testing_support::TestDoor t;
    t.door.st.GraphicsMode = mode;
    std::string code = "old";
    SelectColour(t.door, code, 12, 1);
    EXPECT_EQ(code, mode == 1 ? "\x1b[1;31;44m" : "") << mode;
    EXPECT_EQ(t.door.st.ForeColour, 12);
    EXPECT_EQ(t.door.st.BackColour, 1);
  }
}

TEST(SelectColour, KeepColourDoesNothing) {
  testing_support::TestDoor t;
  t.door.st.GraphicsMode = 1;
  t.door.st.ForeColour = 3;
  t.door.st.BackColour = 4;
  std::string code = "old";
  SelectColour(t.door, code, KeepColour, 0);
  EXPECT_EQ(code, "old");
  EXPECT_EQ(t.door.st.ForeColour, 3);
  EXPECT_EQ(t.door.st.BackColour, 4);
}

TEST(CentreNext, ColumnFromVisibleLength) {
  struct Case {
    std::string text;
    int want;
  } cases[] = {
      {"Hello", 37},
      {"@X0CHello@@", 37},  // colour codes take no room
      {"", 40},
      {std::string(79, 'x'), 0},
      {std::string(80, 'x'), 0},
      {std::string(81, 'x'), -1},  // rounded down
      {std::string(83, 'x'), -2},
  };
  for (const auto& c : cases) {
    testing_support::TestDoor t;
    CentreNext(t.door, c.text);
    EXPECT_EQ(t.door.st.CentreColumn, c.want) << c.text.size();
  }
}

TEST(DoorPrint, CentringBlanksBecomePartOfTheText) {
  testing_support::TestDoor t;
  std::string text = "Hello";
  CentreNext(t.door, text);
  DoorPrint(t.door, text, 0, 0, 7);
  EXPECT_EQ(text, std::string(36, ' ') + "Hello");
  EXPECT_EQ(t.door.st.CentreColumn, 0);

  std::string wide(81, 'x');
  CentreNext(t.door, wide);
  DoorPrint(t.door, wide, 0, 0, 7);
  EXPECT_EQ(wide, std::string(81, 'x'));
  EXPECT_EQ(t.door.st.CentreColumn, 0);
}

TEST(DoorPrint, GuardSkipsOneTimeCheck) {
  testing_support::TestDoor t;
  t.door.st.TimeCheckGuard = "N";
  DoorPrint(t.door, "x", 0, 0, KeepColour);
  EXPECT_EQ(t.door.st.TimeCheckGuard, "Y");
}

TEST(Locate, LimitsTheCallersVariablesForAnsiOnly) {
  testing_support::TestDoor t;
  int row = 25, col = 90;
  Locate(t.door, row, col);  // plain caller: nothing at all
  EXPECT_EQ(row, 25);
  EXPECT_EQ(col, 90);
  t.door.st.GraphicsMode = 1;
  Locate(t.door, row, col);
  EXPECT_EQ(row, 23);
  EXPECT_EQ(col, 80);
}

TEST(LocalKey, OnePollOfTheKeyboard) {
  testing_support::TestDoor t;
  t.terminal.Key(platform::keys::F10);
  int hit = 0;
  std::string key;
  LocalKey(t.door, hit, key);
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(key, platform::keys::F10);
  LocalKey(t.door, hit, key);
  EXPECT_EQ(hit, 0);
  EXPECT_EQ(key, "");
}

TEST(Beep, LocalBellOnlyWithPageBell) {
  testing_support::TestDoor t;
  Beep(t.door);
  EXPECT_EQ(t.terminal.bells, 0);
  t.door.st.PageBell = -1;
  Beep(t.door);
  EXPECT_EQ(t.terminal.bells, 1);
}

}  // namespace
}  // namespace output

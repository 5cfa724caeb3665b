#include "output/output_primitives.h"

#include <gtest/gtest.h>

#include "console/attribute.h"
#include "console/windows.h"
#include "frame/door.h"
#include "frame/exit_status.h"
#include "line/time_accounting.h"
#include "output/colour_codes.h"
#include "serial/serial_driver.h"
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
      {7, 0, 0x07},  {12, 0, 0x0C}, {15, 1, 0x1F}, {3, 9, 0x93},
      {20, 0, 0x84}, {28, 1, 0x9C}, {20, 8, 0x04}, {31, 15, 0x7F},
  };
  for (const auto& c : cases)
    EXPECT_EQ(console::LocalAttribute(c.fore, c.back), c.want) << c.fore << " on " << c.back;
}

TEST(SelectColour, SetsColoursAndCodeOnlyForAnsiCallers) {
  for (int mode : {0, 1, 2}) {
    testing_support::TestDoor t;
    t.door.st.GraphicsMode = mode;
    std::string code = "old";
    SelectColour(t.door.screen, code, 12, 1);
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
  SelectColour(t.door.screen, code, KeepColour, 0);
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
    CentreNext(t.door.screen, c.text);
    EXPECT_EQ(t.door.st.CentreColumn, c.want) << c.text.size();
  }
}

TEST(DoorPrint, CentringBlanksBecomePartOfTheText) {
  testing_support::TestDoor t;
  std::string text = "Hello";
  CentreNext(t.door.screen, text);
  DoorPrint(t.door.screen, text, 0, 0, 7);
  EXPECT_EQ(text, std::string(36, ' ') + "Hello");
  EXPECT_EQ(t.door.st.CentreColumn, 0);

  std::string wide(81, 'x');
  CentreNext(t.door.screen, wide);
  DoorPrint(t.door.screen, wide, 0, 0, 7);
  EXPECT_EQ(wide, std::string(81, 'x'));
  EXPECT_EQ(t.door.st.CentreColumn, 0);
}

TEST(DoorPrint, NeverChecksTheTimeNorEndsTheDoor) {
  testing_support::TestDoor t;
  auto line = t.ConnectCaller();
  line::StartTimeAccount(t.door.minutes, 6);
  t.clock.Advance(60 * 1000);  // 5 left: a reader would warn now
  DoorPrint(t.door.screen, "x", 0, 0, KeepColour);
  EXPECT_EQ(t.door.st.MinutesLeft, 6);
  EXPECT_EQ(t.door.keys.LastWarning, 0);
  t.clock.Advance(10 * 60 * 1000);  // time up: the readers end the door, a print does not
  EXPECT_EQ(testing_support::ExitStatusOf([&] { DoorPrint(t.door.screen, "y", 0, 0, KeepColour); }), -1);
  EXPECT_EQ(line->sent, "xy");
}

TEST(Locate, LimitsTheCallersVariablesForAnsiOnly) {
  testing_support::TestDoor t;
  int row = 25, col = 90;
  Locate(t.door.screen, row, col);  // plain caller: nothing at all
  EXPECT_EQ(row, 25);
  EXPECT_EQ(col, 90);
  t.door.st.GraphicsMode = 1;
  Locate(t.door.screen, row, col);
  EXPECT_EQ(row, 23);
  EXPECT_EQ(col, 80);
}

TEST(Beep, LocalBellOnlyWithPageBell) {
  testing_support::TestDoor t;
  Beep(t.door.screen);
  EXPECT_EQ(t.terminal.bells, 0);
  t.door.st.PageBell = -1;
  Beep(t.door.screen);
  EXPECT_EQ(t.terminal.bells, 1);
}

// What the caller's line and the local screen receive.
class Wire : public ::testing::Test {
 protected:
  Wire() { line = t.ConnectCaller(); }
  const std::string& Sent() const { return line->sent; }
  int CursorCol() {
    int row = 0, col = 0;
    EXPECT_EQ(console::WinGetCursor(t.door.win, 1, row, col), 0);
    return col;
  }
  testing_support::TestDoor t;
  std::shared_ptr<testing_support::FakeLine> line;
};

TEST_F(Wire, DoorPrintForAnsiAndPlainCallers) {
  struct Case {
    int graphics;
    const char* text;
    int bell, newLines, colour;
    std::string want;
  } cases[] = {
      {1, "Hi @X0CRed", 1, 1, 14, "\x1b[1;33;40mHi \x1b[1;31;40mRed\a\r\n"},
      {0, "Hi @X0CRed", 1, 1, 14, "Hi Red\a\r\n"},
      {2, "Hi @X0CRed", 0, 2, 14, "Hi Red\r\n\r\n"},
      {1, "@Xb4@Xi5@Xn6", 0, 0, KeepColour, "\x1b[5m4\x1b[7m5\x1b[0m6"},
      {0, "@Xb4@Xi5@Xn6", 0, 0, KeepColour, "456"},
      {1, "x", 2, 0, 7, "\x1b[0;37;40mx"},  // only a bell of 1 rings
      {1, "@X1F@USER@", 0, 0, KeepColour, "\x1b[1;37;44mJOHN SMITH"},
      {0, "a@BEEP@b@CLS@c", 0, 0, KeepColour, "a\ab\fc"},  // printing runs the actions
  };
  for (const auto& c : cases) {
    line->sent.clear();
    t.door.st.GraphicsMode = c.graphics;
    DoorPrint(t.door.screen, c.text, c.bell, c.newLines, c.colour);
    EXPECT_EQ(Sent(), c.want) << c.graphics << " " << c.text;
  }
  EXPECT_EQ(t.terminal.bells, 0);  // PageBell off: only the caller's terminal rings
}

TEST_F(Wire, LocalWindowIsColouredByAttributeNeverByEscapes) {
  t.door.st.GraphicsMode = 1;
  DoorPrint(t.door.screen, "Hi @X0CRed@Xb!", 0, 0, 14);
  EXPECT_EQ(t.ScreenRow(1).substr(0, 7), "Hi Red!");
  EXPECT_EQ(t.door.video.At(1, 1).attr, 0x0E);
  EXPECT_EQ(t.door.video.At(1, 4).attr, 0x0C);
  EXPECT_EQ(t.door.video.At(1, 7).attr, 0x8C);  // blink bit
  EXPECT_EQ(t.door.st.ForeColour, 12);          // blink changes only the local attribute
}

TEST_F(Wire, PromptMacrosRunThePrompts) {
  line->incoming.push_back({t.clock.MonotonicMs() + 1000, "n"});
  line->incoming.push_back({t.clock.MonotonicMs() + 2000, "k"});
  ColourPrint(t.door.screen, "@MORE@@WAIT@");
  EXPECT_NE(Sent().find("More [Y]es, [N]o, [C]ontinous? n"), std::string::npos);
  EXPECT_NE(Sent().find(std::string(25, ' ') + "Press [ANY KEY] to continue:k"), std::string::npos);
}

TEST_F(Wire, InverseSwapsTheLocalColoursAndNormalRestoresThem) {
  DoorPrint(t.door.screen, "a@Xib@Xnc", 0, 0, 14);
  EXPECT_EQ(t.door.video.At(1, 2).attr, 0xE0);
  EXPECT_EQ(t.door.video.At(1, 3).attr, 0x0E);
}

TEST_F(Wire, KeepColourSendsNoColourAndKeepsTheAttribute) {
  t.door.st.GraphicsMode = 1;
  DoorPrint(t.door.screen, "a", 0, 0, 12);
  line->sent.clear();
  DoorPrint(t.door.screen, "b", 0, 0, KeepColour);
  EXPECT_EQ(Sent(), "b");
  EXPECT_EQ(t.door.video.At(1, 2).attr, 0x0C);
}

TEST_F(Wire, CentringFromTheCursorColumn) {
  DoorPrint(t.door.screen, "Hello", 0, 1, 7);
  CentreNext(t.door.screen, "Hi");  // column 39
  DoorPrint(t.door.screen, "Hi", 0, 0, KeepColour);
  EXPECT_EQ(t.ScreenRow(2).substr(0, 40), std::string(38, ' ') + "Hi");
  // A cursor already past the column (41 now) adds no blanks, and the arming is used up.
  std::string x = "x";
  CentreNext(t.door.screen, x);
  DoorPrint(t.door.screen, x, 0, 0, KeepColour);
  EXPECT_EQ(x, "x");
  EXPECT_EQ(t.door.st.CentreColumn, 0);
}

TEST_F(Wire, LocateSendsTheUnlimitedValues) {
  t.door.st.GraphicsMode = 1;
  int row = 25, col = 90;
  Locate(t.door.screen, row, col);
  EXPECT_EQ(Sent(), "\x1b[25;90f");
  int r = 0, c = 0;
  EXPECT_EQ(console::WinGetCursor(t.door.win, 1, r, c), 0);
  EXPECT_EQ(r, 23);
  EXPECT_EQ(c, 80);
  line->sent.clear();
  t.door.st.GraphicsMode = 0;
  row = 5, col = 5;
  Locate(t.door.screen, row, col);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(console::WinGetCursor(t.door.win, 1, r, c), 0);
  EXPECT_EQ(r, 23);
}

TEST_F(Wire, ClearScreenSendsFormFeedAndAnsiCallersAlsoEraseAndHome) {
  struct Case {
    int graphics;
    std::string want;
  } cases[] = {
      {1, "\f\x1b[2J\x1b[H"},  // ANSI-BBS terminals clear on FF, xterm-like ones on ESC[2J
      {0, "\f"},               // plain callers never receive an escape byte
      {2, "\f"},
  };
  for (const auto& c : cases) {
    t.door.st.GraphicsMode = c.graphics;
    DoorPrint(t.door.screen, "old text", 0, 1, 10);
    line->sent.clear();
    t.door.st.CurrentWindow = 2;
    ClearScreen(t.door.screen);
    EXPECT_EQ(Sent(), c.want) << c.graphics;
    EXPECT_EQ(t.door.st.CurrentWindow, 1);
    EXPECT_EQ(t.ScreenRow(1), std::string(80, ' '));
    EXPECT_EQ(t.door.video.At(1, 1).attr, 0x0A);
  }
}

TEST_F(Wire, EraseLineBackspacesToColumnOne) {
  EraseLine(t.door.screen);
  EXPECT_EQ(Sent(), "");
  PlainPrint(t.door.screen, "abc");
  line->sent.clear();
  EraseLine(t.door.screen);
  EXPECT_EQ(Sent(), "\b \b\b \b\b \b");
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(t.ScreenRow(1).substr(0, 3), "   ");
  PlainPrint(t.door.screen, "abcdef");
  line->sent.clear();
  EraseFrom(t.door.screen, 5);  // the cursor is in column 7
  EXPECT_EQ(Sent(), "\b \b\b \b");
  EXPECT_EQ(CursorCol(), 5);
}

TEST_F(Wire, LocalPadToWritesBlanksOnlyLocally) {
  PlainPrint(t.door.screen, "ab");
  line->sent.clear();
  LocalPadTo(t.door.screen, 10);
  EXPECT_EQ(CursorCol(), 10);
  LocalPadTo(t.door.screen, 4);  // already past: nothing
  EXPECT_EQ(CursorCol(), 10);
  EXPECT_EQ(Sent(), "");
}

TEST_F(Wire, PlainPrintIsNeverMarkup) {
  t.door.st.GraphicsMode = 1;
  PlainPrint(t.door.screen, "@CLS@@X0C@USER@ 50% @");
  EXPECT_EQ(Sent(), "@CLS@@X0C@USER@ 50% @");
  EXPECT_EQ(t.ScreenRow(1).substr(0, 21), "@CLS@@X0C@USER@ 50% @");
}

TEST_F(Wire, LongTextsAreSentWhole) {
  // More than the driver's ring holds at once.
  std::string big(3 * serial::kRingSize + 17, 'z');
  SendRemote(t.door.link, big);
  EXPECT_EQ(Sent(), big);
}

TEST_F(Wire, CarrierLossInTheMiddleEndsTheDoorWithoutTheRest) {
  line->dropCarrierAfter = 6;
  int status = testing_support::ExitStatusOf(
      [&] { DoorPrint(t.door.screen, "Hello @USER@ and the rest", 0, 1, KeepColour); });
  EXPECT_EQ(status, frame::kExitOk);
  EXPECT_EQ(Sent().substr(0, 6), "Hello ");
  EXPECT_EQ(Sent().find("JOHN"), std::string::npos);
  EXPECT_EQ(t.door.st.BaudRate, 1);
  EXPECT_NE(t.RowWith("Carrier Dropped..."), 0);
  for (int row = 1; row <= 23; ++row)  // the main window; the status line below names the caller
    EXPECT_EQ(t.ScreenRow(row).find("JOHN"), std::string::npos) << row;
}

TEST_F(Wire, StalledLineIsALostCarrierNotAHang) {
  line->stalled = true;
  int64_t start = t.clock.MonotonicMs();
  int status = testing_support::ExitStatusOf([&] { DoorPrint(t.door.screen, "Hello", 0, 0, KeepColour); });
  EXPECT_EQ(status, frame::kExitOk);
  EXPECT_EQ(t.door.st.BaudRate, 1);
  // Gave up after the bounded drain time, long before the test's wait limit.
  EXPECT_LT(t.clock.MonotonicMs() - start, 60 * 1000);
}

TEST_F(Wire, LocalModeTouchesNoSerialOperation) {
  // The port is still open but the door is local: no byte, and no carrier test either.
  t.door.st.BaudRate = 1;
  line->carrier = false;
  t.door.st.GraphicsMode = 1;
  int status = testing_support::ExitStatusOf([&] {
    DoorPrint(t.door.screen, "Local @X0Conly", 1, 1, 14);
    ClearScreen(t.door.screen);
    int row = 3, col = 4;
    Locate(t.door.screen, row, col);
    EraseLine(t.door.screen);
  });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(Sent(), "");
}

}  // namespace
}  // namespace output

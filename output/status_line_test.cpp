#include "output/status_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/windows.h"
#include "tests/support/fakes.h"

namespace output {
namespace {

constexpr uint8_t kGrey = 0x70;      // black on light grey
constexpr uint8_t kNode = 0x4E;      // yellow on red
constexpr uint8_t kBanner = 0x71;    // blue on light grey
constexpr uint8_t kBlinking = 0x87;  // blinking light grey on black

struct StatusDoor : testing_support::TestDoor {
  StatusDoor() {
    door.st.DoorStartTime = "11:58";
    door.st.MinutesLeft = 45;
    clock.SetWall(12, 34, 56);
  }
  std::string Text(int row, int col, size_t n) const { return door.video.RowText(row).substr(col - 1, n); }
  uint8_t Attr(int row, int col) const { return door.video.At(row, col).attr; }
};

// Columns 1 to 79 of a row: each text at its column, blanks elsewhere.
std::string Layout(const std::vector<std::pair<int, std::string>>& items) {
  std::string row(79, ' ');
  for (const auto& [col, text] : items) row.replace(col - 1, text.size(), text);
  return row;
}

TEST(StatusLine, LocalCallerLayout) {
  StatusDoor t;
  StatusLine(t.door.screen);
  EXPECT_EQ(t.Text(24, 1, 79),
            Layout({{3, " (Local) JOHN SMITH"}, {40, "()"}, {46, "(NGR)"}, {62, "Timeleft :  45"}}));
  EXPECT_EQ(t.Text(25, 1, 79),
            Layout({{1, " Hatchway 4.0"}, {30, "Splashtank! 1.20"}, {68, "11:58"}, {74, "12:34"}}));
  for (int c = 1; c <= 79; ++c) {
    EXPECT_EQ(t.Attr(24, c), kGrey) << "row 24 column " << c;
    EXPECT_EQ(t.Attr(25, c), c <= 13 ? kBanner : kGrey) << "row 25 column " << c;
  }
  // Column 80 is never written.
  EXPECT_EQ(t.door.video.At(24, 80), platform::Cell{});
  EXPECT_EQ(t.door.video.At(25, 80), platform::Cell{});
}

struct Case {
  const char* name;
  std::function<void(frame::DoorState&)> set;
  int row, col;
  std::string shown;
  std::vector<uint8_t> attrs;  // attributes from (row, col); may be shorter than shown
};

TEST(StatusLine, FieldsFollowTheDoorState) {
  const std::string longName(70, 'N');
  const Case cases[] = {
      {"node of a network door in yellow on red",
       [](auto& s) {
         s.NetworkMode = 1;
         s.NodeNumber = 7;
       },
       24,
       1,
       "7  (Local)",
       {kNode, kNode, kGrey}},
      {"no node without network mode",
       [](auto& s) { s.NodeNumber = 7; },
       24,
       1,
       "   (Local)",
       {kGrey, kGrey}},
      {"two-digit node fills both columns",
       [](auto& s) {
         s.NetworkMode = 1;
         s.NodeNumber = 12;
       },
       24,
       1,
       "12 (Local)",
       {kNode, kNode, kGrey}},
      {"speed text of a remote caller", [](auto& s) { s.BaudRate = 2400; }, 24, 3, " (2400) JOHN SMITH ", {}},
      {"all flags", [](auto& s) { s.PrinterOn = s.PageBell = s.CallerAlarm = -1; }, 24, 40, "(PBA) ", {}},
      {"one flag", [](auto& s) { s.PageBell = -1; }, 24, 40, "(B) ", {}},
      {"ANSI caller", [](auto& s) { s.GraphicsMode = 1; }, 24, 46, "(GR) ", {}},
      {"AVATAR caller", [](auto& s) { s.GraphicsMode = 2; }, 24, 46, "(AVT) ", {}},
      {"negative minutes", [](auto& s) { s.MinutesLeft = -3; }, 24, 62, "Timeleft : -3 ", {}},
      {"a name past column 40 pushes the flags right behind it",
       [](auto& s) { s.UserName = std::string(35, 'L'); },
       24,
       45,
       "LL()(NGR)",
       {}},
      {"exit to DOS blinks directly before the clock",
       [](auto& s) { s.ExitToDos = -1; },
       25,
       68,
       "11:58X12:34 ",
       {kGrey, kGrey, kGrey, kGrey, kGrey, kBlinking, kGrey}},
      {"sysop next", [](auto& s) { s.SysopNext = -1; }, 25, 73, "N12:34", {kBlinking, kGrey}},
      {"both marks",
       [](auto& s) { s.ExitToDos = s.SysopNext = -1; },
       25,
       73,
       "XN12:34",
       {kBlinking, kBlinking, kGrey}},
      {"a title of 48 or more is not indented",
       [](auto& s) { s.ProgramTitle = std::string(47, 'T'); },
       25,
       13,
       "0TTT",
       {}},
      {"a long name is cut at column 79",
       [&](auto& s) { s.UserName = longName; },
       24,
       12,
       std::string(68, 'N') + " ",
       {}},
      {"the program's version", [](auto& s) { s.ProgramVersion = "9.99"; }, 25, 30, "Splashtank! 9.99", {}},
      {"the door's start time", [](auto& s) { s.DoorStartTime = "07:05"; }, 25, 68, "07:05 12:34", {}},
  };
  for (const auto& k : cases) {
    StatusDoor t;
    // Drawn once before the change, on the same screen: a redraw that wrongly thinks nothing
    // changed (a field its memo leaves out) keeps the old rows and fails here.
    StatusLine(t.door.screen);
    k.set(t.door.st);
    StatusLine(t.door.screen);
    EXPECT_EQ(t.Text(k.row, k.col, k.shown.size()), k.shown) << k.name;
    for (size_t i = 0; i < k.attrs.size(); ++i)
      EXPECT_EQ(t.Attr(k.row, k.col + static_cast<int>(i)), k.attrs[i]) << k.name << " column " << k.col + i;
  }
}

TEST(StatusLine, LongNameNeverScrollsTheStatusWindow) {
  StatusDoor t;
  t.door.st.UserName = std::string(200, 'N');
  t.door.st.ProgramTitle = std::string(200, 'T');
  StatusLine(t.door.screen);
  EXPECT_EQ(t.Text(24, 1, 12), "   (Local) N");
  EXPECT_EQ(t.Text(25, 1, 14), " Hatchway 4.0T");
  EXPECT_EQ(t.door.video.At(24, 80), platform::Cell{});
  EXPECT_EQ(t.door.video.At(25, 80), platform::Cell{});
}

TEST(StatusLine, OutputGoesOnInTheMainWindowWhereItWas) {
  StatusDoor t;
  auto& w = t.door.win;
  EXPECT_EQ(WinSetAttribute(w, 1, 0x1E), 0);
  EXPECT_EQ(WinPrint(w, 1, "\x1b[7;9Habc"), 0);
  t.door.st.InputColour = 11;
  t.door.st.BackColour = 1;
  StatusLine(t.door.screen);
  EXPECT_EQ(t.door.st.CurrentWindow, 1);
  int r = 0, c = 0;
  EXPECT_EQ(WinGetCursor(w, 1, r, c), 0);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(c, 12);
  EXPECT_EQ(t.door.video.cursorRow, 7);
  EXPECT_EQ(t.door.video.cursorCol, 12);
  EXPECT_TRUE(t.door.video.cursorVisible);
  EXPECT_EQ(w.win[1].attribute, 0x1E);
  EXPECT_EQ(w.win[2].attribute, 0x1B);  // input colour on the current background
  EXPECT_EQ(WinPrint(w, 1, "d"), 0);
  EXPECT_EQ(t.Text(7, 9, 4), "abcd");
}

// A second call with nothing changed may skip the drawing; after anything else changed it
// leaves what drawing leaves: the rows, the main window current with the cursor shown there,
// the status window's cursor and colour.
TEST(StatusLine, AfterAnyChangeASecondCallLeavesWhatTheFirstLeft) {
  const struct {
    const char* name;
    std::function<void(StatusDoor&)> change;
  } cases[] = {
      {"nothing", [](StatusDoor&) {}},
      {"cursor hidden", [](StatusDoor& t) { t.door.video.cursorVisible = false; }},
      {"status window's cursor moved", [](StatusDoor& t) { EXPECT_EQ(WinLocate(t.door.win, 2, 24, 5), 0); }},
      {"status window's colour", [](StatusDoor& t) { EXPECT_EQ(WinSetAttribute(t.door.win, 2, 0x4F), 0); }},
      {"status window current", [](StatusDoor& t) { t.door.st.CurrentWindow = 2; }},
      {"a status cell overwritten",
       [](StatusDoor& t) {
         t.door.video.At(25, 3) = {'#', 0x1F};
       }},
      {"a main window print", [](StatusDoor& t) { EXPECT_EQ(WinPrint(t.door.win, 1, "\x1b[3;4Hmoved"), 0); }},
      {"the hardware cursor elsewhere", [](StatusDoor& t) { t.door.video.cursorRow = 25; }},
      {"the minute", [](StatusDoor& t) { t.clock.SetWall(12, 35, 0); }},
      {"the user", [](StatusDoor& t) { t.door.st.UserName = "Someone Else"; }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    StatusDoor t;
    auto& w = t.door.win;
    EXPECT_EQ(WinPrint(w, 1, "\x1b[7;9Habc"), 0);
    StatusLine(t.door.screen);
    k.change(t);
    StatusDoor fresh;  // what drawing from scratch leaves for the state the change made
    fresh.clock.SetWall(t.clock.Now().hour, t.clock.Now().minute, 0);
    fresh.door.st.UserName = t.door.st.UserName;
    EXPECT_EQ(WinPrint(fresh.door.win, 1, "\x1b[7;9Habc"), 0);
    StatusLine(t.door.screen);
    StatusLine(fresh.door.screen);
    EXPECT_EQ(t.door.st.CurrentWindow, 1);
    EXPECT_TRUE(t.door.video.cursorVisible);
    EXPECT_EQ(t.door.video.cursorRow, w.win[1].row);
    EXPECT_EQ(t.door.video.cursorCol, w.win[1].col);
    EXPECT_EQ(w.win[2].attribute, fresh.door.win.win[2].attribute);
    EXPECT_EQ(w.win[2].row, fresh.door.win.win[2].row);
    EXPECT_EQ(w.win[2].col, fresh.door.win.win[2].col);
    for (int row : {24, 25}) {
      EXPECT_EQ(t.door.video.RowText(row), fresh.door.video.RowText(row)) << row;
      EXPECT_EQ(t.door.video.RowAttrs(row), fresh.door.video.RowAttrs(row)) << row;
    }
  }
}

}  // namespace
}  // namespace output

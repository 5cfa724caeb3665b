/*
 * Drives the window calls and checks what they leave in the cell buffer, the attributes and the
 * cursors. Short inputs are compared with hand-written results, a long fixed stream with pinned
 * hashes, and random streams with a second screen that prints at once. A Windows object writes
 * through a reference into a VideoBuffer the test owns, so the tests read cells straight from that
 * buffer. A window has to be defined before it can print, and has to have ANSI turned on before
 * escape sequences act. Text that is waiting in the deferred queue is not in the buffer yet, so it
 * has to be carried out before cells are read directly.
 */
#include "console/windows.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/attach_protocol.h"
#include "platform/attach_terminal.h"
#include "tests/support/platform_fakes.h"
#include "tests/support/temp_folder.h"

namespace console {
namespace {

// The two windows as the door defines them: main area rows 1-23, status rows 24-25.
struct Screen {
  Screen() {
    EXPECT_EQ(WinDefine(w, 1, 0, 1, 1, 23, 80), 0);
    EXPECT_EQ(WinAnsiOn(w, 1), 0);
    EXPECT_EQ(WinDefine(w, 2, 0, 24, 1, 25, 80), 0);
    EXPECT_EQ(WinAnsiOn(w, 2), 0);
  }
  // Screen columns count from 1 and string positions from 0, hence the minus one: Row(24, 80, 1)
  // reads index 79, the last cell of the row.
  std::string Row(int r, int from = 1, int n = 80) const { return video.RowText(r).substr(from - 1, n); }
  std::pair<int, int> Cursor(int window) {
    int r = 0, c = 0;
    EXPECT_EQ(WinGetCursor(w, window, r, c), 0);
    return {r, c};
  }
  uint8_t Attr(int r, int c) const { return video.At(r, c).attr; }
  // Members are initialised in declaration order and w keeps a reference to video, so video has to
  // stay above w. The constructor body, which already uses w, runs after both.
  platform::VideoBuffer video;
  Windows w{video};
};

TEST(WinErrors, BadNumbersPagesAndUndefinedWindows) {
  platform::VideoBuffer v;
  Windows w{v};
  int r = 0, c = 0;
  for (int bad : {0, 3, -1}) {
    EXPECT_EQ(WinDefine(w, bad, 0, 1, 1, 5, 5), kBadWindow);
    EXPECT_EQ(WinPrint(w, bad, "x"), kBadWindow);
    EXPECT_EQ(WinLocate(w, bad, 1, 1), kBadWindow);
    EXPECT_EQ(WinClear(w, bad), kBadWindow);
    EXPECT_EQ(WinGetCursor(w, bad, r, c), kBadWindow);
    EXPECT_EQ(WinSetAttribute(w, bad, 7), kBadWindow);
    EXPECT_EQ(WinAnsiOn(w, bad), kBadWindow);
    EXPECT_EQ(WinSetVideoSegment(w, bad, 0xB000), kBadWindow);
  }
  EXPECT_EQ(WinPrint(w, 1, "x"), kUndefinedWindow);
  EXPECT_EQ(WinClear(w, 1), kUndefinedWindow);  // would blank cells of no window
  EXPECT_EQ(v.RowText(1)[0], ' ');
  EXPECT_EQ(WinDefine(w, 1, 4, 2, 3, 10, 40), kBadPage);
  EXPECT_EQ(WinPrint(w, 1, "x"), 0);  // the bounds were stored before the page was refused
  EXPECT_EQ(WinDefine(w, 2, 3, 1, 1, 5, 5), 0);
}

TEST(WinPages, OnlyPageZeroIsShown) {
  platform::VideoBuffer v;
  Windows w{v};
  EXPECT_EQ(WinDefine(w, 1, 2, 1, 1, 25, 80), 0);
  // The counter is read after WinDefine, so the later comparison covers the print alone: writing
  // to a hidden page must not make the visible buffer look changed.
  uint64_t before = v.generation;
  EXPECT_EQ(WinPrint(w, 1, "hidden"), 0);
  EXPECT_EQ(v.RowText(1).substr(0, 6), "      ");
  EXPECT_EQ(v.generation, before);
  // Page 0 is the visible buffer, so the array starts with page 1, and page 2 is found at index 1.
  EXPECT_EQ(w.hiddenPages[1].RowText(1).substr(0, 6), "hidden");
}

TEST(WinDefine, CursorStartsTopLeftAndBoundsStayOnScreen) {
  platform::VideoBuffer v;
  Windows w{v};
  EXPECT_EQ(WinDefine(w, 1, 0, 5, 10, 30, 120), 0);
  int r = 0, c = 0;
  EXPECT_EQ(WinGetCursor(w, 1, r, c), 0);
  EXPECT_EQ(r, 5);
  EXPECT_EQ(c, 10);
  // The window asked for rows 5 to 30 and columns 10 to 120. Locating far outside shows which
  // bounds were really kept, because the cursor is held at the bottom right corner, here 25,80.
  EXPECT_EQ(WinLocate(w, 1, 99, 99), 0);
  EXPECT_EQ(WinGetCursor(w, 1, r, c), 0);
  EXPECT_EQ(r, 25);
  EXPECT_EQ(c, 80);
}

// One case: what is printed into which window, and what the screen shows after.
struct Case {
  const char* name;
  int window;
  std::string text;
  int row;             // row to look at
  int col;             // first column to compare
  // Its length decides how many cells are compared. Trailing blanks therefore assert that those
  // cells are blank, and an empty string compares no cells, leaving only the cursor check.
  std::string shown;   // expected text from (row, col)
  int curRow, curCol;  // expected cursor of the window
};

// One table serves both parameterised tests. Tab stops lie at columns 1, 9, 17 and so on: after
// "ab" the cursor is in column 3, the tab takes it to 9, X is written there and the cursor ends in
// 10. From column 75 the next stop would be 81, past the edge, so X lands on row 2. The literal
// for ESC followed by AB is split in two because A and B are hex digits and would otherwise be
// taken into the \x escape.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain text advances the cursor", 1, "Hello", 1, 1, "Hello ", 1, 6},
      {"CR returns to the left edge", 1, "abc\rX", 1, 1, "Xbc", 1, 2},
      {"LF keeps the column", 1, "ab\ncd", 2, 1, "  cd", 2, 5},
      {"BS at the left edge does nothing", 1, "\bA", 1, 1, "A", 1, 2},
      {"BS moves left without erasing", 1, "abc\b\bX", 1, 1, "aXc", 1, 3},
      {"TAB goes to the next stop of 8", 1, "ab\tX", 1, 1, "ab      X", 1, 10},
      {"TAB from a stop goes to the next one", 1, "12345678\tX", 1, 9, "        X", 1, 18},
      {"TAB past the right edge starts the next line", 1, "\x1b[1;75H\tX", 2, 1, "X", 2, 2},
      {"FF clears the window and homes", 1, "abc\x0cZ", 1, 1, "Z  ", 1, 2},
      {"NUL is stored and shows as blank", 1, std::string("a\0b", 3), 1, 1, "a b", 1, 4},
      {"text wraps at the right edge", 1, std::string(80, 'x') + "y", 2, 1, "y ", 2, 2},
      {"CUP 1;1 in window 2 goes to its own top", 2, "\x1b[1;1HQ", 24, 1, "Q", 24, 2},
      {"CUP without parameters homes", 1, "abc\x1b[HZ", 1, 1, "Zbc", 1, 2},
      {"CUP clamps into the window", 1, "\x1b[99;99H", 1, 1, "", 23, 80},
      {"f is CUP too", 1, "\x1b[3;4fX", 3, 4, "X", 3, 5},
      {"CUU stops at the top", 1, "\x1b[5;5H\x1b[9AX", 1, 5, "X", 1, 6},
      {"CUU without a count moves one", 1, "\x1b[5;5H\x1b[AX", 4, 5, "X", 4, 6},
      {"CUD stops at the bottom", 1, "\x1b[5;5H\x1b[40BX", 23, 5, "X", 23, 6},
      {"CUF counts 0 as 1", 1, "\x1b[0CX", 1, 1, " X", 1, 3},
      {"CUF stops at the right edge", 1, "\x1b[200C", 1, 1, "", 1, 80},
      {"CUB stops at the left edge", 1, "abc\x1b[10DX", 1, 1, "Xbc", 1, 2},
      {"s and u save and restore", 1, "\x1b[4;7H\x1b[s\x1b[10;10H\x1b[uX", 4, 7, "X", 4, 8},
      {"ED 2 clears and homes", 1, "abc\x1b[5;5H\x1b[2J", 1, 1, "   ", 1, 1},
      {"ED without parameter shows J", 1, "ab\x1b[J", 1, 1, "abJ", 1, 4},
      {"ED 1 shows J", 1, "\x1b[1J", 1, 1, "J", 1, 2},
      {"EL blanks to the edge, keeps the cursor", 1, "abcdef\x1b[1;3H\x1b[KXY", 1, 1, "abXY  ", 1, 5},
      {"unknown final is shown", 1, "\x1b[5zA", 1, 1, "zA", 1, 3},
      {"ESC then a letter shows the letter", 1,
       "\x1b"
       "AB",
       1, 1, "AB", 1, 3},
      {"equals sign is skipped", 1, "\x1b[=3;4HX", 3, 4, "X", 3, 5},
      {"question mark is skipped like equals", 1, "\x1b[?25lX", 1, 1, "X", 1, 2},
      {"parameters saturate instead of overflowing", 1, "\x1b[99999999999999999999;3HX", 23, 3, "X", 23, 4},
      {"further parameters overwrite the last", 1, "ab\x1b[1;1;1;1;1;1;1;1;1;1;5;2J", 1, 1, "  ", 1, 1},
      {"control codes act inside a sequence", 1, "abc\x1b[\r2CX", 1, 1, "abX", 1, 4},
      {"a letter ends a sequence without a final", 1, "\x1b[12;xY", 1, 1, "xY", 1, 3},
  };
  return cases;
}

class WinPrintCase : public ::testing::TestWithParam<Case> {};

TEST_P(WinPrintCase, ScreenAndCursor) {
  const Case& k = GetParam();
  Screen s;
  ASSERT_EQ(WinPrint(s.w, k.window, k.text), 0);
  EXPECT_EQ(s.Row(k.row, k.col, k.shown.size()), k.shown) << k.name;
  EXPECT_EQ(s.Cursor(k.window), std::make_pair(k.curRow, k.curCol)) << k.name;
  // The buffer has a single hardware cursor, which must stand where the window just printed to has
  // its own, also when that is window 2.
  EXPECT_EQ(s.video.cursorRow, k.curRow);
  EXPECT_EQ(s.video.cursorCol, k.curCol);
}

// Serial reads cut sequences anywhere: every split into two prints gives the same screen.
TEST_P(WinPrintCase, SameScreenWhenSplitAtEveryByte) {
  const Case& k = GetParam();
  Screen whole;
  EXPECT_EQ(WinPrint(whole.w, k.window, k.text), 0);
  // The bound is inclusive and starts at 0, so the first and last rounds print an empty piece. An
  // empty print has to succeed and change nothing, also before any text has come.
  for (size_t cut = 0; cut <= k.text.size(); ++cut) {
    Screen split;
    EXPECT_EQ(WinPrint(split.w, k.window, std::string_view(k.text).substr(0, cut)), 0);
    EXPECT_EQ(WinPrint(split.w, k.window, std::string_view(k.text).substr(cut)), 0);
    ASSERT_EQ(split.video.Screen(), whole.video.Screen()) << k.name << " cut at " << cut;
    ASSERT_EQ(split.Cursor(k.window), whole.Cursor(k.window)) << k.name << " cut at " << cut;
  }
  Screen bytes;
  for (char c : k.text) EXPECT_EQ(WinPrint(bytes.w, k.window, std::string_view(&c, 1)), 0);
  EXPECT_EQ(bytes.video.Screen(), whole.video.Screen()) << k.name;
}

INSTANTIATE_TEST_SUITE_P(Ansi, WinPrintCase, ::testing::ValuesIn(Cases()), [](const auto& info) {
  std::string n;
  // Googletest allows only letters, digits and underscores in these names, and they must be unique
  // within the suite. Two case names that differ only in punctuation would collide here. The cast
  // is needed because isalnum is undefined for negative char values.
  for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// The attribute byte holds the foreground in bits 0 to 2, bright in bit 3, the background in bits
// 4 to 6 and blink in bit 7. Swapping 0x9C exchanges foreground 4 and background 1 and keeps the
// two flags, giving 0xC9. The colour numbers of ANSI have red and blue the other way round from
// the PC, so 31 stores 4 and 34 stores 1. For 0;1;33;44 the byte goes 0x07, 0x0F, 0x0E, 0x1E.
struct AttrCase {
  const char* name;
  uint8_t start;
  std::string seq;
  uint8_t expected;
};

TEST(WinAnsiAttributes, SgrTable) {
  const AttrCase cases[] = {
      {"0 resets to light grey", 0x1F, "\x1b[0m", 0x07},
      {"no parameter resets", 0x1F, "\x1b[m", 0x07},
      {"1 sets intensity", 0x07, "\x1b[1m", 0x0F},
      {"2 clears intensity", 0x0F, "\x1b[2m", 0x07},
      {"4 makes the foreground blue", 0x4E, "\x1b[4m", 0x49},
      {"5 sets blink", 0x07, "\x1b[5m", 0x87},
      {"7 swaps, keeping bright and blink", 0x9C, "\x1b[7m", 0xC9},
      {"8 gives attribute 0", 0x1F, "\x1b[8m", 0x00},
      {"31 is PC red", 0x70, "\x1b[31m", 0x74},
      {"33 is PC brown", 0x00, "\x1b[33m", 0x06},
      {"34 is PC blue", 0x00, "\x1b[34m", 0x01},
      {"36 is PC cyan", 0x08, "\x1b[36m", 0x0B},
      {"41 is red background", 0x07, "\x1b[41m", 0x47},
      {"44 is blue background", 0x87, "\x1b[44m", 0x97},
      {"several in turn", 0x00, "\x1b[0;1;33;44m", 0x1E},
      {"unknown values are ignored", 0x1E, "\x1b[3;38;48;99m", 0x1E},
  };
  for (const auto& k : cases) {
    Screen s;
    EXPECT_EQ(WinSetAttribute(s.w, 1, k.start), 0);
    // A sequence alone changes no cell, so an X is printed after it to carry the resulting
    // attribute into the buffer.
    EXPECT_EQ(WinPrint(s.w, 1, k.seq + "X"), 0);
    EXPECT_EQ(s.Attr(1, 1), k.expected) << k.name;
  }
}

TEST(WinScroll, LfOnTheBottomRowScrollsOnlyTheWindow) {
  Screen s;
  EXPECT_EQ(WinPrint(s.w, 2, "status24\r\nstatus25"), 0);
  EXPECT_EQ(WinSetAttribute(s.w, 1, 0x1E), 0);
  EXPECT_EQ(WinPrint(s.w, 1, "first\r\nsecond"), 0);
  // The line feed comes on the window's last row, so rows 2 to 23 move up by one: "second" goes
  // from row 2 to 1 and "bottom" from 23 to 22. The new row 23 is blank in the window's attribute,
  // and the cursor keeps column 7 because a line feed does not return to the left edge.
  EXPECT_EQ(WinPrint(s.w, 1, "\x1b[23;1Hbottom\n"), 0);
  EXPECT_EQ(s.Row(1, 1, 6), "second");
  EXPECT_EQ(s.Row(22, 1, 6), "bottom");
  EXPECT_EQ(s.Row(23, 1, 6), "      ");
  EXPECT_EQ(s.Attr(23, 1), 0x1E);
  EXPECT_EQ(s.Row(24, 1, 8), "status24");
  EXPECT_EQ(s.Row(25, 1, 8), "status25");
  EXPECT_EQ(s.Cursor(1), std::make_pair(23, 7));
}

TEST(WinScroll, WritingTheLastCellOfTheStatusWindowScrollsIt) {
  Screen s;
  EXPECT_EQ(WinPrint(s.w, 2, "top"), 0);
  // Writing column 80 moves the cursor on at once, not when the next character comes. On the
  // bottom row that means a scroll: Z moves up to row 24, "top" is lost, and the cursor stands at
  // 25,1.
  EXPECT_EQ(WinPrint(s.w, 2, "\x1b[25;80HZ"), 0);
  EXPECT_EQ(s.Row(24, 80, 1), "Z");
  EXPECT_EQ(s.Row(25, 1, 3), "   ");
  EXPECT_EQ(s.Cursor(2), std::make_pair(25, 1));
}

TEST(WinClear, BlanksOnlyTheWindowWithItsAttribute) {
  Screen s;
  EXPECT_EQ(WinPrint(s.w, 2, "keep"), 0);
  EXPECT_EQ(WinPrint(s.w, 1, "gone"), 0);
  // Set after "gone" was printed, so the 0x17 found in cell 1,1 can only come from the clear. The
  // far corner 23,80 is checked as well, and row 24 just below must keep its text and colour.
  EXPECT_EQ(WinSetAttribute(s.w, 1, 0x17), 0);
  EXPECT_EQ(WinClear(s.w, 1), 0);
  EXPECT_EQ(s.Row(1, 1, 4), "    ");
  EXPECT_EQ(s.Attr(1, 1), 0x17);
  EXPECT_EQ(s.Attr(23, 80), 0x17);
  EXPECT_EQ(s.Row(24, 1, 4), "keep");
  EXPECT_EQ(s.Attr(24, 1), 0x07);
}

TEST(WinWordWrap, WrapsAtBlanksAndCutsLongWords) {
  platform::VideoBuffer v;
  Windows w{v};
  EXPECT_EQ(WinDefine(w, 1, 0, 1, 11, 3, 20), 0);  // ten columns wide, from column 11
  EXPECT_EQ(WinAnsiOn(w, 1), 0);
  // "one two " fills columns 11 to 18 and "th" the last two. As the word runs past the edge, its
  // written part is taken back from row 1 and put at the start of row 2. "three" then covers
  // columns 11 to 15, which leaves the cursor in 16.
  EXPECT_EQ(WinPrint(w, 1, "\x1b[7hone two three"), 0);
  EXPECT_EQ(v.RowText(1).substr(10, 10), "one two   ");
  EXPECT_EQ(v.RowText(2).substr(10, 10), "three     ");
  int r = 0, c = 0;
  EXPECT_EQ(WinGetCursor(w, 1, r, c), 0);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 16);

  EXPECT_EQ(WinPrint(w, 1,
                     "\x1b[2J"
                     "abcdefghijklm"),
            0);  // no blank in the line: cut at the edge
  EXPECT_EQ(v.RowText(1).substr(10, 10), "abcdefghij");
  EXPECT_EQ(v.RowText(2).substr(10, 3), "klm");

  EXPECT_EQ(WinPrint(w, 1,
                     "\x1b[l\x1b[2J"
                     "one two three"),
            0);  // wrap off again
  EXPECT_EQ(v.RowText(1).substr(10, 10), "one two th");
}

TEST(WinWordWrap, OnTheBottomRowTheWindowScrollsFirst) {
  platform::VideoBuffer v;
  Windows w{v};
  EXPECT_EQ(WinDefine(w, 1, 0, 1, 1, 2, 10), 0);
  EXPECT_EQ(WinAnsiOn(w, 1), 0);
  EXPECT_EQ(WinSetAttribute(w, 1, 0x1F), 0);
  // "first" is on row 1 and "aa " plus seven b fill row 2, the last one. Wrapping has to make room
  // first: the window scrolls, "first" is lost, "aa" ends up on row 1, and the seven b move to the
  // new row 2, where two more follow. Scrolling after the move would put the word on the wrong
  // row.
  EXPECT_EQ(WinPrint(w, 1,
                     "\x1b[7h"
                     "first\r\n"
                     "aa bbbbbbbbb"),
            0);
  EXPECT_EQ(v.RowText(1).substr(0, 10), "aa        ");
  EXPECT_EQ(v.RowText(2).substr(0, 10), "bbbbbbbbb ");
  EXPECT_EQ(v.At(1, 5).attr, 0x1F);  // the moved cells were blanked with the attribute
}

TEST(WinWordWrap, BlankInTheLeftmostCellIsNotSearched) {
  platform::VideoBuffer v;
  Windows w{v};
  EXPECT_EQ(WinDefine(w, 1, 0, 1, 1, 3, 5), 0);
  EXPECT_EQ(WinAnsiOn(w, 1), 0);
  // The only blank is in column 1. If it counted as a place to break, all of "abcd" would move
  // down and leave an empty row; instead the line is cut at the edge and "ef" follows.
  EXPECT_EQ(WinPrint(w, 1,
                     "\x1b[7h"
                     " abcdef"),
            0);
  EXPECT_EQ(v.RowText(1).substr(0, 5), " abcd");
  EXPECT_EQ(v.RowText(2).substr(0, 2), "ef");
}

TEST(WinPrint, BellRingsTheLocalBell) {
  Screen s;
  int bells = 0;
  s.w.bell = [&] { ++bells; };
  // The second bell comes inside an open sequence. It rings there and the sequence goes on, so 1C
  // still moves the cursor and neither character is shown.
  EXPECT_EQ(WinPrint(s.w, 1, "a\ab\x1b[\a1C"), 0);
  EXPECT_EQ(bells, 2);
  EXPECT_EQ(s.Row(1, 1, 3), "ab ");
  Screen quiet;  // no bell set: nothing happens
  // Calling an empty std::function throws std::bad_function_call, so the writer has to test the
  // bell before ringing it.
  EXPECT_EQ(WinPrint(quiet.w, 1, "\a"), 0);
}

TEST(WinPrint, NulIsStoredAsIs) {
  Screen s;
  // The length is given because a string built from the bare literal would end at the NUL and
  // print nothing.
  EXPECT_EQ(WinPrint(s.w, 1, std::string("\0", 1)), 0);
  EXPECT_EQ(s.video.At(1, 1).ch, 0);
}

TEST(WinPrint, PlainWriterShowsEscapeSequences) {
  platform::VideoBuffer v;
  Windows w{v};
  EXPECT_EQ(WinDefine(w, 1, 0, 1, 1, 23, 80), 0);
  // WinAnsiOn was not called for this window, so ESC is a character like the others and the clear
  // is written out as four cells.
  EXPECT_EQ(WinPrint(w, 1, "\x1b[2J"), 0);
  EXPECT_EQ(v.RowText(1).substr(0, 4), "\x1b[2J");
}

// Someone else's typing: every byte a cell, nothing acted on, on screen or around it.
TEST(WinPrintGlyphs, EveryByteIsACellAndNothingActs) {
  Screen s;
  int bells = 0;
  s.w.bell = [&] { ++bells; };
  ASSERT_EQ(WinPrint(s.w, 1, "keep\r\n\x1b[33mline two "), 0);
  using namespace std::string_literals;
  // The s suffix keeps the literal's full length, so the NUL and the exclamation mark after it are
  // part of the text. That makes 19 bytes, and starting in column 10 the cursor must end in column
  // 29.
  const std::string typed = "\x1b[2J\x1b[1;1H\a\b\t\n\f\r\x9b\x00!"s;
  ASSERT_EQ(WinPrintGlyphs(s.w, 1, typed), 0);
  EXPECT_EQ(bells, 0);
  EXPECT_EQ(s.Row(1, 1, 4), "keep");
  EXPECT_EQ(s.Row(2, 1, 9), "line two ");
  for (size_t i = 0; i < typed.size(); ++i)
    EXPECT_EQ(s.video.At(2, 10 + static_cast<int>(i)).ch, static_cast<uint8_t>(typed[i])) << i;
  EXPECT_EQ(s.Attr(2, 10), 0x06) << "the window's colour";
  EXPECT_EQ(s.Cursor(1), std::make_pair(2, 10 + static_cast<int>(typed.size())));
  EXPECT_EQ(s.video.cursorCol, 10 + static_cast<int>(typed.size()));
  // Wraps at the edge as text does, and the door's own sequences still act after it.
  ASSERT_EQ(WinPrintGlyphs(s.w, 1, std::string(80, '\x1b')), 0);
  // From column 29, 52 of the 80 characters fill row 2 and the other 28 go to row 3.
  EXPECT_EQ(s.Cursor(1).first, 3);
  ASSERT_EQ(WinPrint(s.w, 1, "\x1b[2J"), 0);
  EXPECT_EQ(s.Row(1, 1, 4), "    ");
  EXPECT_EQ(WinPrintGlyphs(s.w, 3, "x"), kBadWindow);
  platform::VideoBuffer v;
  Windows none{v};
  EXPECT_EQ(WinPrintGlyphs(none, 1, "x"), kUndefinedWindow);
}

TEST(WinPrint, EveryChangeIsAnnouncedToThePresenter) {
  Screen s;
  uint64_t g = s.video.generation;
  EXPECT_EQ(WinPrint(s.w, 1, "a"), 0);
  EXPECT_GT(s.video.generation, g);
  // Taken afresh before each call, so that each one has to raise the counter by itself. Moving the
  // cursor without touching a cell counts as a change too.
  g = s.video.generation;
  EXPECT_EQ(WinLocate(s.w, 1, 5, 5), 0);
  EXPECT_GT(s.video.generation, g);
  g = s.video.generation;
  EXPECT_EQ(WinClear(s.w, 2), 0);
  EXPECT_GT(s.video.generation, g);
  EXPECT_EQ(s.video.cursorRow, 24);  // the hardware cursor follows the last window used
}

}  // namespace
}  // namespace console

namespace console {
namespace {

// A fixed stream of art-like bytes: plain runs, SGR and cursor sequences, control codes in and
// between sequences, long lines that wrap and scroll. Deterministic, so its screen is pinned.
std::string ReplayStream() {
  // The order of this table is part of the test: entries 22, 24 and 26 are picked out by index
  // below, and moving, adding or removing one changes the stream and with it the pinned
  // fingerprints. Some entries are only fragments, such as the bare opening of a sequence, a CR
  // and "5m", so that sequences arise across pieces with control codes inside them. Seven of eight
  // draws of a clearing entry become plain text.
  const char* pieces[] = {"\x1b[1;31m",
                          "\xdb\xb2\xb1\xb0",
                          "plain text ",
                          "\r\n",
                          "\x1b[0m",
                          "\x1b[2C",
                          "\t",
                          "\x1b[3;4H",
                          "\x1b[",
                          "\r",
                          "5m",
                          "\x1b[K",
                          "\x1b[7h",
                          "\x1b[l",
                          "\x08",
                          ("\x1b"
                           "x"),
                          "\x1b[s",
                          "\x1b[u",
                          "\n",
                          "a long word without any blank in it at all ",
                          "\x1b[=7h",
                          "\x1b[44;33m",
                          "\x1b[2J",
                          "\x1b[99Z",
                          "\x0c",
                          "\x1b\x1b[1m",
                          "\x00"};
  std::string out;
  uint32_t x = 12345;
  for (int i = 0; i < 6000; ++i) {
    // Unsigned arithmetic wraps at 32 bits by definition, so the series is the same on each
    // platform. The index is taken from the upper half because the low bits of such a generator
    // repeat after a short period.
    x = x * 1103515245u + 12345u;
    size_t k = (x >> 16) % (sizeof pieces / sizeof pieces[0]);
    // The form feed and the erase wipe the screen: rarer, so the screen has something on it.
    if ((k == 22 || k == 24) && ((x >> 8) & 7) != 0) k = 2;
    // As a C string the NUL entry is empty and would add nothing, so that byte is appended by
    // length.
    out += k == 26 ? std::string(1, '\0') : std::string(pieces[k]);
  }
  return out;
}

// Mixes each value in by xor and multiplication, so the order of cells counts and not just their
// contents. The cells are read before the first WinGetCursor call, so text still waiting in a
// deferred queue has to be carried out before this is called, or the hash would cover a screen
// without it.
uint64_t Fingerprint(const platform::VideoBuffer& v, Windows& w) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t b) { h = (h ^ b) * 1099511628211ull; };
  for (const platform::Cell& c : v.Screen()) {
    mix(c.ch);
    mix(c.attr);
  }
  for (int win = 1; win <= 2; ++win) {
    int r = 0, c = 0;
    EXPECT_EQ(WinGetCursor(w, win, r, c), 0);
    mix(static_cast<uint64_t>(r));
    mix(static_cast<uint64_t>(c));
  }
  mix(static_cast<uint64_t>(v.cursorRow));
  mix(static_cast<uint64_t>(v.cursorCol));
  return h;
}

struct ReplayCase {
  const char* name;
  int top, left, bottom, right;
  bool ansi;
  size_t pieceSize;  // the stream is printed in pieces of this size (0: all at once)
  // The first two cases have the same value on purpose: printing the stream in pieces of 7 must
  // end exactly as printing it whole.
  uint64_t fingerprint;
};

class WinReplay : public ::testing::TestWithParam<ReplayCase> {};

// The screen a long stream leaves behind, pinned: the writer's fast paths (plain runs, whole
// sequences, whole-row scrolls) must leave every cell and cursor as the byte-by-byte rules do.
TEST_P(WinReplay, StreamLeavesThePinnedScreen) {
  const ReplayCase& k = GetParam();
  platform::VideoBuffer video;
  Windows w{video};
  ASSERT_EQ(WinDefine(w, 1, 0, k.top, k.left, k.bottom, k.right), 0);
  if (k.ansi) {
    ASSERT_EQ(WinAnsiOn(w, 1), 0);
  }
  ASSERT_EQ(WinDefine(w, 2, 0, 24, 1, 25, 80), 0);
  ASSERT_EQ(WinAnsiOn(w, 2), 0);
  const std::string s = ReplayStream();
  std::string_view rest(s);
  while (!rest.empty()) {
    size_t n = k.pieceSize == 0 ? rest.size() : std::min(rest.size(), k.pieceSize);
    ASSERT_EQ(WinPrint(w, 1, rest.substr(0, n)), 0);
    rest.remove_prefix(n);
  }
  // The stream may leave a sequence open in window 1. Each window has its own parser, so this text
  // must neither complete that sequence nor lose characters to it.
  ASSERT_EQ(
      WinPrint(w, 2,
               "status\x1b[1;32m line\r\nsecond row that is long enough to reach the last column of it"),
      0);
  EXPECT_EQ(Fingerprint(video, w), k.fingerprint) << k.name;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, WinReplay,
    ::testing::Values(
        ReplayCase{"main window, ANSI, whole", 1, 1, 23, 80, true, 0, 15905351778690462055ull},
        ReplayCase{"main window, ANSI, pieces of 7", 1, 1, 23, 80, true, 7, 15905351778690462055ull},
        ReplayCase{"narrow window, ANSI, whole", 3, 11, 12, 40, true, 0, 5940747737477803692ull},
        ReplayCase{"narrow window, plain writer, pieces of 3", 3, 11, 12, 40, false, 3,
                   9310928060914570191ull},
        ReplayCase{"one-row full-width window, ANSI", 5, 1, 5, 80, true, 0, 6203633340143573695ull}));

// The sysop's end of the attach socket: what the door sends, applied as splash-attach applies it.
struct AttachedSysop {
  explicit AttachedSysop(const std::string& path) : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path is a short fixed array. A longer path is cut and still ends in a NUL, and the
    // connect below then fails instead of writing past the array.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      // Marks the failed connection for the destructor, which must not close the descriptor again,
      // and for the test, which checks it.
      fd = -1;
    }
  }
  ~AttachedSysop() {
    if (fd >= 0) ::close(fd);
  }
  // One turn of the door's wait, then whatever has come, without waiting for more than waitMs.
  void Take(platform::AttachTerminal& door, int waitMs) {
    std::vector<platform::WaitFd> fds;
    // The call is made for the turn it gives the door. The list it fills is not used, since only
    // this end of the socket is polled here.
    door.WaitFds(fds);
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, waitMs) > 0) {
      char buf[65536];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // Zero means the door closed the connection. Its descriptor would stay readable, so without
      // this return the loop would never end.
      if (n <= 0) return;
      std::vector<platform::attach::Message> got;
      // A stream socket keeps no message borders, so one read may end in the middle of a message.
      // The decoder is a member so that the rest can be joined to it in a later read or a later
      // turn.
      decoder.Feed(std::string_view(buf, size_t(n)), got);
      for (const auto& m : got) platform::attach::ApplyScreen(m, screen);
      // Only the first bytes are waited for; after that the loop just empties what is already
      // there.
      waitMs = 0;
    }
  }
  bool Shows(const platform::VideoBuffer& v) const {
    return screen.Screen() == v.Screen() && screen.cursorRow == v.cursorRow &&
           screen.cursorCol == v.cursorCol && screen.cursorVisible == v.cursorVisible;
  }
  int fd;
  platform::attach::Decoder decoder;
  platform::VideoBuffer screen;
};

// A sysop who attaches after a long display, or in the middle of it, is sent the very screen one
// attached throughout was, and all the pinned one: the door keeps what it needs for a late look.
// While nobody watches, the door lets the display's text wait (and never draws what scrolled
// away unseen), and draws it once someone does, as the door's local print does.
TEST(WinReplay, ASysopAttachingAfterTheDisplaySeesWhatOneAttachedThroughoutSaw) {
  enum When { kThroughout, kMidway, kAfter };
  platform::VideoBuffer seen[3];
  for (When when : {kThroughout, kMidway, kAfter}) {
    SCOPED_TRACE(when == kThroughout ? "attached throughout"
                 : when == kMidway   ? "attached midway"
                                     : "attached after");
    testing_support::TempFolder folder;
    testing_support::FakeClock clock;
    auto headless = std::make_unique<testing_support::FakeTerminal>(clock);
    headless->attached = false;  // the board started the door without a terminal
    platform::AttachTerminal door(std::move(headless), folder.Path());
    door.SetNode(1);
    platform::VideoBuffer video;
    Windows w{video};
    ASSERT_EQ(WinDefine(w, 1, 0, 1, 1, 23, 80), 0);
    ASSERT_EQ(WinAnsiOn(w, 1), 0);
    ASSERT_EQ(WinDefine(w, 2, 0, 24, 1, 25, 80), 0);
    ASSERT_EQ(WinAnsiOn(w, 2), 0);
    std::unique_ptr<AttachedSysop> sysop;
    if (when == kThroughout) sysop = std::make_unique<AttachedSysop>(door.SocketPath());
    for (int turn = 0; turn < 50 && sysop && !door.Watched(); ++turn) sysop->Take(door, 20);
    EXPECT_EQ(door.Watched(), when == kThroughout);
    if (!door.Watched()) {
      ASSERT_TRUE(WinDeferPrints(w, 1));
    }
    // Far below the default of 32 KB, so that text really is dropped during this display; the
    // kAfter pass checks that through the cuts counter.
    w.deferred.compactAt = 2048;
    std::string art = "\x1b[l";  // word wrap off, as art needs it
    for (int i = 0; i < 300; ++i)
      art += "\x1b[1;3" + std::to_string(i % 8) + "m" + std::to_string(i) + "\xdb\xb2\x1b[0m\r\n";
    const std::string s = ReplayStream() + art + ReplayStream();
    for (size_t at = 0; at < s.size(); at += 61) {
      // Half of the pieces have been printed at this point. Both sides are whole piece numbers, so
      // the condition holds in exactly one round.
      if (when == kMidway && at / 61 == s.size() / 122)
        sysop = std::make_unique<AttachedSysop>(door.SocketPath());
      // Comes before Present, which reads the buffer and knows nothing of the queue: a sysop who
      // has just attached would otherwise be sent a screen without the waiting text. Afterwards
      // deferred.window is 0, so this happens once.
      if (w.deferred.window != 0 && door.Watched()) WinStopDeferring(w);
      ASSERT_EQ(WinPrint(w, 1, std::string_view(s).substr(at, 61)), 0);
      door.Present(video);  // as the door's wait presents
      if (sysop) sysop->Take(door, 0);
    }
    if (when == kAfter) {
      EXPECT_GT(w.deferred.cuts, 0u);
    }
    ASSERT_EQ(
        WinPrint(w, 2,
                 "status\x1b[1;32m line\r\nsecond row that is long enough to reach the last column of it"),
        0);
    WinStopDeferring(w);
    // The same value as the first replay case, although much more was printed here: the clears in
    // the closing stream wipe out what the first stream and the art left.
    EXPECT_EQ(Fingerprint(video, w), 15905351778690462055ull);
    door.Present(video);
    // Present has already been called for the last time, so this sysop can only be sent what the
    // door kept from it.
    if (when == kAfter) sysop = std::make_unique<AttachedSysop>(door.SocketPath());
    ASSERT_GE(sysop->fd, 0);
    // The loop ends as soon as the screens agree, so the limit costs time only when they never do.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sysop->Shows(video) && std::chrono::steady_clock::now() < until) sysop->Take(door, 20);
    EXPECT_TRUE(sysop->Shows(video));
    // Copied out because the sysop and the door are destroyed at the end of each pass, while the
    // comparison needs all three screens.
    seen[when] = sysop->screen;
  }
  for (When when : {kMidway, kAfter}) {
    EXPECT_EQ(seen[kThroughout].Screen(), seen[when].Screen());
    EXPECT_EQ(seen[kThroughout].cursorRow, seen[when].cursorRow);
    EXPECT_EQ(seen[kThroughout].cursorCol, seen[when].cursorCol);
  }
}

}  // namespace
}  // namespace console

namespace console {
namespace {

// ---- Prints nobody watches: queued, and what scrolled away unseen never drawn ----

// A stream as display files and the door's own text make them, with everything the window acts
// on mixed in: colours (also with 0, 8, empty and too many parameters), moves, saves and restores,
// clears, word wrap, bare escapes, control codes inside sequences, and parameter bytes as text.
// rareIn: one token in this many is one of the rare ones (0: none).
std::string RandomStream(std::mt19937& rng, int tokens, int rareIn, bool resetsRare) {
  // A plain remainder is used because the standard fixes the numbers mt19937 yields but not how
  // the distributions use them, so a seed gives the same stream with each library.
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string glyphs = "ab s h m [;0123789\xdb\xb2\xb1\xb0\x1b";
  const char* rare[] = {"\x1b[2J",
                        "\x1b[J",
                        "\x1b[K",
                        "\x1b[3A",
                        "\x1b[B",
                        "\x1b[5C",
                        "\x1b[2D",
                        "\x1b[4;9H",
                        "\x1b[f",
                        "\x1b[s",
                        "\x1b[u",
                        "\x1b[?7h",
                        "\x1b[7h",
                        "\x1b[?25h",
                        "\x1b[l",
                        "\f",
                        "\t",
                        "\b",
                        "\x1b\x1b[0m",
                        "\x1b[",
                        "\x1b[1\r;31m",
                        "\x1bX",
                        "\x1b[1;2;3;4;5;6;7;8;9;0;1;35m",
                        "[7h",
                        "5s",
                        "\x1b[0\n;m"};
  std::string out;
  for (int t = 0; t < tokens; ++t) {
    int kind = pick(95);
    if (rareIn > 0 && pick(rareIn) == 0) {
      out += rare[pick(static_cast<int>(std::size(rare)))];
    } else if (kind < 40) {
      out += "\x1b[";
      int params = resetsRare ? 1 + pick(3) : pick(4);  // none: "ESC[m", a reset too
      // The first five set the attribute whatever it was; in some streams they are rare.
      const char* values[] = {"0", "8", "", "0", "8", "1", "5", "7", "31", "36", "44", "47", "2"};
      for (int p = 0; p < params; ++p) {
        if (p > 0) out += ';';
        // Entries 5 to 12 change only part of the attribute. With resetsRare the full table is
        // used in just one draw of forty, so long stretches have no colour code that fixes the
        // whole attribute, and a cut has to work out the colour from earlier text.
        out += values[resetsRare && pick(40) != 0 ? 5 + pick(8) : pick(13)];
      }
      out += 'm';
    } else if (kind < 70) {
      // One run in ten may reach 200 characters, enough to wrap over more than two rows of 80
      // columns.
      int n = 1 + pick(pick(10) == 0 ? 200 : 12);
      for (int i = 0; i < n; ++i)
        out += glyphs[static_cast<size_t>(pick(pick(4) == 0 ? 18 : 4) + 14) % glyphs.size()];
    } else if (kind < 92) {
      out += "\r\n";
    } else {
      out += pick(2) ? "\n" : "\r";
    }
  }
  return out;
}

// Everything a print leaves that anything can see: cells, both cursors, the hardware cursor, the
// main window's attribute, word wrap, saved position and the reader's state.
std::string StateOf(Windows& w, const platform::VideoBuffer& v) {
  std::string s;
  for (const platform::Cell& c : v.Screen()) {
    s += static_cast<char>(c.ch);
    s += static_cast<char>(c.attr);
  }
  for (int win = 1; win <= 2; ++win) {
    int r = 0, c = 0;
    EXPECT_EQ(WinGetCursor(w, win, r, c), 0);
    s += " cursor " + std::to_string(r) + "," + std::to_string(c);
  }
  const Window& m = w.win[1];
  s += " hw " + std::to_string(v.cursorRow) + "," + std::to_string(v.cursorCol) + " attr " +
       std::to_string(m.attribute) + " wrap " + std::to_string(m.wordWrap) + " saved " +
       std::to_string(m.parser.savedRow) + "," + std::to_string(m.parser.savedCol) + " reader " +
       std::to_string(m.parser.state);
  // The index and parameters mean something only while a sequence is open. Between sequences they
  // are left out, so old values that differ there do not count as a difference.
  if (m.parser.state != 0) {
    s += " index " + std::to_string(m.parser.index);
    for (int p : m.parser.params) s += " " + std::to_string(p);
  }
  return s;
}

struct TwoScreens {
  TwoScreens() {
    // Both sides are set up alike and print at once to begin with. The tests then turn deferring
    // on for later only, which makes now the reference.
    for (Windows* x : {&now, &later}) {
      EXPECT_EQ(WinDefine(*x, 1, 0, 1, 1, 23, 80), 0);
      EXPECT_EQ(WinAnsiOn(*x, 1), 0);
      EXPECT_EQ(WinDefine(*x, 2, 0, 24, 1, 25, 80), 0);
      EXPECT_EQ(WinAnsiOn(*x, 2), 0);
    }
  }
  platform::VideoBuffer nowVideo, laterVideo;
  Windows now{nowVideo}, later{laterVideo};
};

TEST(WinDeferred, LeavesExactlyWhatPrintingAtOnceLeaves) {
  uint64_t cuts = 0;
  for (unsigned seed = 1; seed <= 600; ++seed) {
    std::mt19937 rng(seed);
    TwoScreens t;
    ASSERT_TRUE(WinDeferPrints(t.later, 1));
    t.later.deferred.compactAt = 256 + rng() % 8192;
    // The seed picks a rate by its remainder modulo 5 and resetsRare by its remainder modulo 3, so
    // the 600 seeds go through all fifteen combinations. Seeds divisible by 5 have no rare tokens
    // at all; a remainder of 4 makes one token in eight rare.
    const int rareIn[] = {0, 2000, 400, 60, 8};
    const std::string stream =
        RandomStream(rng, 600 + static_cast<int>(rng() % 3000), rareIn[seed % 5], seed % 3 == 0);
    for (size_t at = 0; at < stream.size();) {
      size_t n = 1 + rng() % (rng() % 8 == 0 ? 4000 : 300);
      std::string_view piece = std::string_view(stream).substr(at, n);
      // substr shortens the last piece, so the position advances by what was really taken and ends
      // exactly at the end of the stream.
      at += piece.size();
      ASSERT_EQ(WinPrint(t.now, 1, piece), 0);
      ASSERT_EQ(WinPrint(t.later, 1, piece), 0);
      switch (rng() % 64) {
        case 0: {  // someone looks in the middle
          int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
          // Asking for the cursor makes the queue be carried out, at a random place that may lie
          // inside a sequence; printing then goes on from there.
          ASSERT_EQ(WinGetCursor(t.now, 1, r1, c1), 0);
          ASSERT_EQ(WinGetCursor(t.later, 1, r2, c2), 0);
          ASSERT_EQ(std::make_pair(r1, c1), std::make_pair(r2, c2)) << "seed " << seed << " at " << at;
          break;
        }
        case 1:  // the status window is written meanwhile
          ASSERT_EQ(WinPrint(t.now, 2, "\r\x1b[1;33mstatus"), 0);
          ASSERT_EQ(WinPrint(t.later, 2, "\r\x1b[1;33mstatus"), 0);
          break;
        case 2:
        case 3: {  // a colour code of the door's own, as markup sets it
          const auto attr = static_cast<uint8_t>(rng());
          ASSERT_EQ(WinSetAttribute(t.now, 1, attr), 0);
          ASSERT_EQ(WinSetAttribute(t.later, 1, attr), 0);
          break;
        }
        default:
          break;
      }
    }
    cuts += t.later.deferred.cuts;
    // Setting DBG in the environment lists mode, cuts and length for each seed, which helps to
    // find a failing one. It does not affect the result.
    if (getenv("DBG"))
      printf("seed %u mode %d reset %d cuts %lu len %zu\n", seed, seed % 5, seed % 3 == 0,
             (unsigned long)t.later.deferred.cuts, stream.size());
    WinStopDeferring(t.later);
    ASSERT_EQ(StateOf(t.later, t.laterVideo), StateOf(t.now, t.nowVideo)) << "seed " << seed;
    EXPECT_TRUE(t.later.deferred.text.empty());
  }
  // The streams are long enough that most of them were cut somewhere: the dropping was tried.
  EXPECT_GT(cuts, 600u);
}

// Texts whose tail (from the CR before the last 45 line feeds) is drawn in what came before it:
// an attribute changed step by step, an escape that only looks like a reset, a saved position,
// word wrap, a sequence still open at the cut.
struct BeforeCutCase {
  const char* name;
  std::string before, tail;
  bool cut;                // the tail may be drawn alone
  std::string after = "";  // printed once everything was carried out
};

std::string Lines(int n, const std::string& text) {
  std::string s;
  for (int i = 0; i < n; ++i) s += text + "\r\n";
  return s;
}

TEST(WinDeferred, TheTextBeforeACutStillDecides) {
  const std::string longWords = "word " + std::string(78, 'w') + " end";
  // Some of the traps: in the open sequence, CR and LF act while the digits go on, so 4 and 4 make
  // 44 and Z comes out on blue. In the case that moves up, only column 1 of rows 1 to 22 is
  // rewritten, so row 1 ends as "barlier" with most of an earlier line still in it, despite the 45
  // line feeds. The saved position leaves no mark on the screen by itself, so HERE is printed
  // afterwards to show it.
  const BeforeCutCase cases[] = {
      {"colour set step by step", "\x1b[5m\x1b[31mx", "\r\n" + Lines(44, "x"), true},
      {"ESC ESC[0m is no reset", "\x1b[1;44mx\x1b\x1b[0m", "\r\n" + Lines(44, "x"), true},
      {"an escape inside a sequence is no reset", "\x1b[1;44mx\x1b[1;\x1b[0m", "\r\n" + Lines(44, "x"), true},
      {"saved position", "\x1b[5;5H\x1b[s\x1b[0mx", "\r\n" + Lines(44, "x"), false, "\x1b[uHERE"},
      {"word wrap on", "\x1b[?7h\x1b[0mx", "\r\n" + Lines(44, longWords), false},
      {"a sequence open across the cut", "\x1b[1mx\x1b[4", "\r\n4mZ" + Lines(44, "y"), true},
      {"parameters as text before the cut", "\x1b[0;36m[1;5", "\r\n" + Lines(44, "q"), true},
      {"a control code inside the last colour before the cut", "\x1b[0mx\x1b[1\r;44mx",
       "\r\n" + Lines(44, "x"), true},
      {"moves up in the tail keep rows from before it", "x",
       "\r\n\x1b[22A" + Lines(22, "a") + "\x1b[22A" + Lines(22, "b"), false},
      {"a control code inside a clear in the tail", "x",
       "\r\n" + Lines(30, "x") + "\x1b[2\rJ" + Lines(14, "x"), false},
  };
  for (const BeforeCutCase& c : cases) {
    TwoScreens t;
    ASSERT_TRUE(WinDeferPrints(t.later, 1));
    const std::string text = Lines(30, "earlier") + c.before + c.tail;
    ASSERT_EQ(WinPrint(t.now, 1, text), 0);
    ASSERT_EQ(WinPrint(t.later, 1, text), 0);
    // These texts are far shorter than the default compactAt, so a cut counted below is made here,
    // while the queue is carried out.
    WinStopDeferring(t.later);
    ASSERT_EQ(WinPrint(t.now, 1, c.after), 0);
    ASSERT_EQ(WinPrint(t.later, 1, c.after), 0);
    EXPECT_EQ(StateOf(t.later, t.laterVideo), StateOf(t.now, t.nowVideo)) << c.name;
    // Where cut is false only the equal state is demanded; the number of cuts is not checked.
    if (c.cut) {
      EXPECT_EQ(t.later.deferred.cuts, 1u) << c.name;
    }
  }
}

TEST(WinDeferred, EveryAttributeSetWhileTextWaitsComesOutTheSame) {
  for (int a = 0; a < 256; ++a) {
    TwoScreens t;
    ASSERT_TRUE(WinDeferPrints(t.later, 1));
    for (Windows* x : {&t.now, &t.later}) {
      // Leaves the attribute at 0xCF, with blink, bright and both colours set, so the queued set
      // has to clear bits as well as set them to reach a value such as 0.
      ASSERT_EQ(WinPrint(*x, 1, "\x1b[1;5;37;41mbefore "), 0);
      ASSERT_EQ(WinSetAttribute(*x, 1, static_cast<uint8_t>(a)), 0);
      ASSERT_EQ(WinPrint(*x, 1, "after"), 0);
    }
    EXPECT_FALSE(t.later.deferred.text.empty()) << a;  // the set waited with the text
    WinStopDeferring(t.later);
    ASSERT_EQ(StateOf(t.later, t.laterVideo), StateOf(t.now, t.nowVideo)) << a;
  }
  // Inside a sequence the set cannot wait: it is carried out there, as at once.
  TwoScreens t;
  ASSERT_TRUE(WinDeferPrints(t.later, 1));
  for (Windows* x : {&t.now, &t.later}) {
    // Leaves a sequence open with the parameter 1 read. Text queued for the attribute at this
    // point would be taken as part of that sequence. Carried out in order, the set gives 0x1E, and
    // 1;31 then turns it into 0x1C for the y.
    ASSERT_EQ(WinPrint(*x, 1, "x\x1b[1;"), 0);
    ASSERT_EQ(WinSetAttribute(*x, 1, 0x1e), 0);
    ASSERT_EQ(WinPrint(*x, 1, "31my"), 0);
  }
  WinStopDeferring(t.later);
  EXPECT_EQ(StateOf(t.later, t.laterVideo), StateOf(t.now, t.nowVideo));
}

TEST(WinDeferred, ALongDisplayKeepsOnlyItsLastScreensQueued) {
  TwoScreens t;
  ASSERT_TRUE(WinDeferPrints(t.later, 1));
  std::string line;
  // Seven groups of 16 bytes and a six-byte ending make 118 bytes, 123 with the longest number.
  // Only 68 columns at most are visible, so no line wraps and each takes one row.
  for (int i = 0; i < 7; ++i) line += "\x1b[1;3" + std::to_string(i) + "m" + std::string(9, '\xdb');
  line += "\x1b[0m\r\n";
  size_t most = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string numbered = std::to_string(i) + line;
    ASSERT_EQ(WinPrint(t.now, 1, numbered), 0);
    ASSERT_EQ(WinPrint(t.later, 1, numbered), 0);
    most = std::max(most, t.later.deferred.text.size());
  }
  // The allowance covers the print that reaches the limit, since the queue may grow by a whole
  // line of up to 123 bytes before it is cut.
  EXPECT_LE(most, t.later.deferred.compactAt + 200);
  EXPECT_GT(t.later.deferred.cuts, 10u);
  WinStopDeferring(t.later);
  EXPECT_EQ(StateOf(t.later, t.laterVideo), StateOf(t.now, t.nowVideo));
  // The last line feed scrolled the window, so the final line stands on row 22 and row 23 is
  // empty.
  EXPECT_EQ(t.laterVideo.RowText(22).substr(0, 5), "19999");
}

TEST(WinDeferred, BellsRingAtOnceAndOnlyVisibleLoneWindowsWait) {
  TwoScreens t;
  int rang = 0;
  t.later.bell = [&rang] { ++rang; };
  ASSERT_TRUE(WinDeferPrints(t.later, 1));
  ASSERT_EQ(WinPrint(t.later, 1, "one\r\n"), 0);
  EXPECT_EQ(t.later.deferred.text, "one\r\n");
  // A bell cannot wait, since it is heard when it is printed. The whole queue is carried out with
  // it, the earlier line first, which is why "two" is found on row 2.
  ASSERT_EQ(WinPrint(t.later, 1, "two\a"), 0);
  EXPECT_EQ(rang, 1);
  EXPECT_TRUE(t.later.deferred.text.empty());
  EXPECT_EQ(t.laterVideo.RowText(2).substr(0, 3), "two");
  // A main window over the status rows: the status line reads those cells itself.
  ASSERT_EQ(WinDefine(t.later, 1, 0, 1, 1, 25, 80), 0);
  ASSERT_EQ(WinPrint(t.later, 1, "x"), 0);
  EXPECT_TRUE(t.later.deferred.text.empty());
  platform::VideoBuffer v;
  Windows hidden{v};
  ASSERT_EQ(WinDefine(hidden, 1, 2, 1, 1, 23, 80), 0);
  EXPECT_FALSE(WinDeferPrints(hidden, 1));
  EXPECT_FALSE(WinDeferPrints(hidden, 2));  // not defined
}

}  // namespace
}  // namespace console

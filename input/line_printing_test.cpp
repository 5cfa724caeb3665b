#include "input/line_printing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/windows.h"
#include "tests/support/fakes.h"

namespace input {
namespace {

std::pair<int, int> MainCursor(frame::Door& d) {
  int r = 0, c = 0;
  EXPECT_EQ(WinGetCursor(d.win, 1, r, c), 0);
  return {r, c};
}

TEST(PrintLine, NewLinesAfterTheText) {
  for (int n : {0, 1, 2}) {
    testing_support::TestDoor t;
    PrintLine(t.door.keys, "abc", n);
    EXPECT_EQ(t.ScreenRow(1).substr(0, 4), "abc ");
    EXPECT_EQ(MainCursor(t.door), n == 0 ? std::make_pair(1, 4) : std::make_pair(1 + n, 1)) << n;
  }
}

TEST(PrintLine, PendingCentringBecomesBlanksOnce) {
  testing_support::TestDoor t;
  t.door.st.CentreColumn = 10;
  PrintLine(t.door.keys, "mid", 1);
  EXPECT_EQ(t.door.st.CentreColumn, 0);
  EXPECT_EQ(t.ScreenRow(1).substr(0, 13), "         mid ");
  PrintLine(t.door.keys, "left", 0);
  EXPECT_EQ(t.ScreenRow(2).substr(0, 5), "left ");
}

TEST(PrintLine, ColourCodesAreCarriedOut) {
  testing_support::TestDoor t;
  PrintLine(t.door.keys, "@X0CRed", 0);
  EXPECT_EQ(t.ScreenRow(1).substr(0, 4), "Red ");
  EXPECT_EQ(t.door.video.At(1, 1).attr, 0x0C);
}

TEST(ShowLines, CentredOrFromTheCurrentColumn) {
  testing_support::TestDoor t;
  ShowLines(t.door.keys, {"abcd", "xy"}, 1, 2);
  EXPECT_EQ(t.ScreenRow(1).substr(36, 6), " abcd ");
  EXPECT_EQ(t.ScreenRow(2).substr(37, 4), " xy ");
  EXPECT_EQ(t.door.st.CentreColumn, 0);

  testing_support::TestDoor plain;
  ShowLines(plain.door.keys, {"one", "two", "three"}, 0, 2);  // only `count` lines
  EXPECT_EQ(plain.ScreenRow(1).substr(0, 4), "one ");
  EXPECT_EQ(plain.ScreenRow(2).substr(0, 4), "two ");
  EXPECT_EQ(plain.ScreenRow(3).substr(0, 5), "     ");
  EXPECT_EQ(MainCursor(plain.door), std::make_pair(3, 1));
}

TEST(ShowLines, StopKeysEndTheListingOtherKeysAreDropped) {
  for (const char* stop : {" ", "\x0b", "\x18"}) {
    testing_support::TestDoor t;
    t.terminal.Keys("xy");
    t.terminal.Key(stop);
    ShowLines(t.door.keys, {"one", "two", "three", "four"}, 0, 4);
    EXPECT_EQ(t.ScreenRow(3).substr(0, 6), "three ");
    EXPECT_EQ(t.ScreenRow(4).substr(0, 5), "     ");
    EXPECT_EQ(MainCursor(t.door), std::make_pair(3, 6)) << "stop key " << int(stop[0]);
    EXPECT_TRUE(t.terminal.keys.empty());
  }
}

TEST(ShowLines, TheCallerCanStopItToo) {
  testing_support::TestDoor t;
  auto line = t.ConnectCaller();
  line->incoming.push_back({0, "a\x18"});
  ShowLines(t.door.keys, {"one", "two", "three"}, 0, 3);
  EXPECT_EQ(t.ScreenRow(2).substr(0, 4), "two ");
  EXPECT_EQ(t.ScreenRow(3).substr(0, 5), "     ");
  EXPECT_EQ(line->sent, "one\r\ntwo");
}

}  // namespace
}  // namespace input

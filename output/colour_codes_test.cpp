#include "output/colour_codes.h"

#include <gtest/gtest.h>

#include "frame/door.h"
#include "line/time_accounting.h"
#include "output/output_primitives.h"
#include "tests/support/fakes.h"

namespace output {
namespace {

// The grammar's reading of a text, one token after the other, in a compact form.
std::string Tokens(std::string_view text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    MarkupToken t = NextMarkup(text, pos);
    EXPECT_GT(t.len, 0u);
    std::string piece(text.substr(t.pos, t.len));
    switch (t.kind) {
      case MarkupToken::kPlain:
        out += "P(" + piece + ")";
        break;
      case MarkupToken::kBlink:
        out += "B";
        break;
      case MarkupToken::kInverse:
        out += "I";
        break;
      case MarkupToken::kNormal:
        out += "N";
        break;
      case MarkupToken::kColour:
        out += "C(" + std::to_string(t.fore) + "/" + std::to_string(t.back) + ")";
        break;
      case MarkupToken::kMacro:
        out += "M(" + piece + ")";
        break;
      case MarkupToken::kSwallowed:
        out += "S";
        break;
    }
    pos += t.len;
  }
  return out;
}

TEST(MarkupGrammar, Table) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"macro between plain runs", "Hello @USER@, welcome", "P(Hello )M(@USER@)P(, welcome)"},
      {"dangling @ eats the next char", "a@b", "P(a)S"},
      {"dangling @ eats the blank", "50% @ noon", "P(50% )SP(noon)"},
      {"@@ then a macro", "@@@USER@", "SM(@USER@)"},
      {"letter code before hex", "@Xb4", "BP(4)"},
      {"upper B is a hex digit", "@XB4", "C(4/11)"},
      {"inverse and normal", "@Xi@Xn", "IN"},
      {"colour: background first", "@X0CRed", "C(12/0)P(Red)"},
      {"lower-case hex", "@X1f", "C(15/1)"},
      {"non-hex digits count as 0", "@XzQ!", "C(0/0)P(!)"},
      {"text ending in @X", "ab@X", "P(ab)C(0/0)"},
      {"text ending in @X5", "@X5", "C(0/5)"},
      {"lone @ at the end", "x@", "P(x)S"},
      {"@X before a macro eats its @", "@X@USER@", "C(0/0)P(SER)S"},
      {"unknown token still a token", "@user@!", "M(@user@)P(!)"},
      {"lower-case x is no colour", "@x0C@", "M(@x0C@)"},
      {"NUL bytes are plain", std::string("a\0b", 3), std::string("P(a\0b)", 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.want) << c.name;
}

class Macros : public ::testing::Test {
 protected:
  Macros() {
    auto& s = t.door.st;
    s.BytesLeft = 5120;
    s.ByteLimit = -3;
    frame::AssignFixed(s.City, "DALLAS, TX", 24);
    frame::AssignFixed(s.DataPhone, "214-555-0100", 13);
    frame::AssignFixed(s.HomePhone, "214-555-0199", 13);
    s.DownloadBytes = 0.5;
    s.Downloads = 7;
    s.UserFirstName = "JEAN-PAUL";
    frame::AssignFixed(s.LastDateOn, "12-01-2026", 20);
    frame::AssignFixed(s.LastTimeOn, "09:30", 5);
    s.TimesOn = 12;
    s.SecurityLevel = 10;
    s.UploadBytes = 100;
    s.Uploads = 0;
    s.NodeNumber = 3;
    s.MinutesLeft = 42;
    line::StartTimeAccount(t.door.minutes, 42);
    t.clock.SetWall(9, 5, 7, 2026, 3, 4);
  }
  testing_support::TestDoor t;
};

TEST_F(Macros, EveryToken) {
  struct Case {
    const char* token;
    std::string want;
  } cases[] = {
      {"@BYTESLEFT@", " 5120"},
      {"@BYTELIMIT@", "-3"},
      {"@CITY@", "DALLAS, TX              "},
      {"@DATAPHONE@", "214-555-0100 "},
      {"@DLBYTES@", " .5"},
      {"@DLFILES@", " 7"},
      {"@EXPDATE@", std::string(20, '\0')},  // never filled: stored NULs come out unchanged
      {"@FIRSTU@", "JEAN-PAUL"},
      {"@HOMEPHONE@", "214-555-0199 "},
      {"@KBLEFT@", " 5"},
      {"@LASTDATEON@", "12-01-2026          "},
      {"@LASTTIMEON@", "09:30"},
      {"@MINLEFT@", " 42"},
      {"@NUMTIMESON@", " 12"},
      {"@SECURITY@", " 10"},
      {"@TIMELEFT@", " 42"},
      {"@UPBYTES@", " 100"},
      {"@UPFILES@", " 0"},
      {"@USER@", "JOHN SMITH"},
      {"@BOARDNAME@", "Test Board"},
      {"@NODE@", " 3"},
      {"@SYSDATE@", "03-04-2026"},
      {"@SYSTIME@", "09:05"},
      {"@user@", ""},
      {"@NOSUCHNAME@", ""},
      {"@USER", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandMacro(t.door.screen, c.token), c.want) << c.token;
}

TEST_F(Macros, MinutesLeftAtTheMomentOfPrinting) {
  t.clock.Advance(2 * 60 * 1000);
  EXPECT_EQ(ExpandMacro(t.door.screen, "@MINLEFT@"), " 40");
}

TEST_F(Macros, KbLeftRoundsDown) {
  t.door.st.BytesLeft = 2047;
  EXPECT_EQ(ExpandMacro(t.door.screen, "@KBLEFT@"), " 1");
}

TEST_F(Macros, FirstGivesTheProperName) { EXPECT_EQ(ExpandMacro(t.door.screen, "@FIRST@"), "Jean-paul"); }

TEST_F(Macros, FirstWithEmptyNameIsEmptyNotAnEarlierResult) {
  t.door.st.UserFirstName.clear();
  EXPECT_EQ(ExpandMacro(t.door.screen, "@FIRST@"), "");
}

TEST_F(Macros, VisibleTextMeasuresWithoutActions) {
  auto& s = t.door.st;
  s.PageBell = -1;
  s.CurrentWindow = 2;
  EXPECT_EQ(VisibleText(t.door.screen, "@BEEP@@CLS@a@MORE@b@WAIT@c @FIRST@"), "abc Jean-paul");
  EXPECT_EQ(t.terminal.bells, 0);
  EXPECT_EQ(s.CurrentWindow, 2);     // a clear would have gone back to the main window
  EXPECT_EQ(s.SkipEnterNewline, 0);  // a prompt would have armed it
}

TEST_F(Macros, VisibleTextTable) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"@X0EHi @SYSTIME@", "Hi 09:05"}, {"@user@@NOSUCHNAME@", ""}, {"a@b", "a"}, {"50% @ noon", "50% noon"},
      {"@@@USER@", "JOHN SMITH"},       {"@Xb4@Xi@Xn", "4"},        {"@XB4", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleText(t.door.screen, c.text), c.want) << c.text;
}

TEST(ColourPrint, AMacroMayOutgrowTheText) {
  testing_support::TestDoor t;
  auto line = t.ConnectCaller();
  t.door.st.UserFirstName = std::string(200, 'A');  // the result outgrows the printed field
  const std::string text = "<@FIRST@> and the rest of the line";
  ColourPrint(t.door.screen, text);
  EXPECT_EQ(line->sent, "<A" + std::string(199, 'a') + "> and the rest of the line");
}

TEST(ColourPrintLine, SameAsColourPrintThenOneLineBreak) {
  const char* lines[] = {"plain", "",       "@X0Cred", "ends in a code@X0E",   "dangling@",
                         "ab@X",  "@USER@", "x@Xby",   "\x1b[1;32mraw\x1b[0m", "tab\there"};
  for (int graphics : {0, 1}) {
    for (const char* line : lines) {
      testing_support::TestDoor a, b;
      auto lineA = a.ConnectCaller();
      auto lineB = b.ConnectCaller();
      a.door.st.GraphicsMode = b.door.st.GraphicsMode = graphics;
      ColourPrint(a.door.screen, line);
      NewLines(a.door.screen, 1);
      ColourPrintLine(b.door.screen, line);
      EXPECT_EQ(lineA->sent, lineB->sent) << line;
      EXPECT_EQ(a.door.video.Screen(), b.door.video.Screen()) << line;
      EXPECT_EQ(a.door.video.cursorRow, b.door.video.cursorRow) << line;
      EXPECT_EQ(a.door.video.cursorCol, b.door.video.cursorCol) << line;
    }
  }
}

}  // namespace
}  // namespace output

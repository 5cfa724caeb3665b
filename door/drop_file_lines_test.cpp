#include "door/drop_file_lines.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "door/drop_file_fields.h"

namespace door {
namespace {

TEST(DropLines, SplitsCrLfAndLfLinesAndRemembersTheStyle) {
  struct Case {
    const char* name;
    std::string raw;
    std::vector<std::string> lines;
    std::string lineEnd;
  } cases[] = {
      {"CR LF", "A\r\nB,C\r\n", {"A", "B,C"}, "\r\n"},
      {"LF only", "A\nB\n", {"A", "B"}, "\n"},
      {"last line without an end", "A\r\nB", {"A", "B"}, "\r\n"},
      {"empty lines count", "\r\n\r\nX\r\n", {"", "", "X"}, "\r\n"},
      {"text ends at ^Z",
       "A\r\nB\r\n\x1A"
       "C\r\n",
       {"A", "B"},
       "\r\n"},
      {"a lone CR stays in the line", "A\rB\r\n", {"A\rB"}, "\r\n"},
      {"empty file", "", {}, "\r\n"},
      {"NUL and high bytes kept", std::string("N\0\xE9\r\n", 5), {std::string("N\0\xE9", 3)}, "\r\n"},
  };
  for (const auto& c : cases) {
    DropLines f = SplitDropLines(c.raw);
    EXPECT_EQ(f.lines, c.lines) << c.name;
    EXPECT_EQ(f.lineEnd, c.lineEnd) << c.name;
    EXPECT_EQ(f.Line(f.Count() + 1), "") << c.name;
  }
}

TEST(DropLines, TailIsTheRawBytesAfterALine) {
  DropLines f = SplitDropLines("1\r\n2\n3\r\n4\r\n\x1A\x1A");
  EXPECT_EQ(f.Tail(2), "3\r\n4\r\n\x1A\x1A");
  EXPECT_EQ(f.Tail(4), "\x1A\x1A");
  EXPECT_EQ(f.Tail(9), "\x1A\x1A");  // fewer lines than the writer writes: only the trailer stays
  EXPECT_EQ(SplitDropLines("A\r\nB").Tail(2), "");
}

TEST(DropLines, TextItemEndsAtACommaAndDropsTheRestOfTheLine) {
  struct Case {
    std::string line, item;
  } cases[] = {
      {"JOHN SMITH", "JOHN SMITH"},
      {"   JOHN", "JOHN"},
      {"SMITH, JOHN", "SMITH"},
      {"\"SMITH, JOHN\" trailing", "SMITH, JOHN"},
      {"\"unclosed, quote", "unclosed, quote"},
      {"GR  ", "GR  "},
      {",", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TextItem(c.line), c.item) << c.line;
}

TEST(DropLines, NumberItemEndsAtABlankOrCommaAndNoNumberIsZero) {
  struct Case {
    std::string line;
    double value;
  } cases[] = {
      {" 8 ", 8},
      {"-1", -1},
      {"Y", 0},
      {"12,5", 12},
      {"3 4", 3},
      {"", 0},
      {"2.5", 2.5},
      {".5", 0.5},
      {"1E3", 1000},
      {"38400abc", 38400},
      {"-", 0},
      {"+7", 7},
      {"1e999999", DBL_MAX},
      {std::string(500, '9'), DBL_MAX},
      {"-" + std::string(500, '9'), -DBL_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberItem(c.line), c.value) << c.line;
}

TEST(DropLines, TextValueIgnoresBlanksLikeVal) {
  EXPECT_EQ(TextValue(" 2400"), 2400);
  EXPECT_EQ(TextValue("24 00"), 2400);
  EXPECT_EQ(TextValue("-1"), -1);
  EXPECT_EQ(TextValue("0 "), 0);
  EXPECT_EQ(TextValue("Local"), 0);
}

TEST(DropLines, WholeNumbersAreRoundedAndClampedIntoTheField) {
  EXPECT_EQ(WholeNumber(2.6), 3);
  EXPECT_EQ(WholeNumber(-2.6), -3);
  EXPECT_EQ(WholeNumber(2.4), 2);
  EXPECT_EQ(WholeNumber(2.5), 3);  // halves away from zero
  EXPECT_EQ(WholeNumber(-2.5), -3);
  EXPECT_EQ(WholeNumber(0.49999999999999994), 0);  // the largest double below a half
  EXPECT_EQ(WholeNumber(1e12), INT32_MAX);
  EXPECT_EQ(WholeNumber(NAN), 0);
  EXPECT_EQ(Int16Of(40000), INT16_MAX);
  EXPECT_EQ(Int16Of(-40000), INT16_MIN);
}

TEST(DropLines, ItemsGoIntoTheirFieldsAndComeBackInNumberText) {
  frame::DoorState s;
  DropFileFields own;
  DropLines f = SplitDropLines("Springfield, IL\r\n 110 \r\nN\r\n1E10\r\n");
  const LineItem city{1, "city", ItemRead::kWhole, ItemWrite::kField, &frame::DoorState::City, 24};
  const LineItem level{2, "level", ItemRead::kNumber, ItemWrite::kField, &frame::DoorState::SecurityLevel};
  const LineItem expert{3, "expert", ItemRead::kText, ItemWrite::kField, &DropFileFields::ExpertFlag, 1};
  const LineItem bytes{4, "bytes", ItemRead::kNumber, ItemWrite::kField, &frame::DoorState::DownloadBytes};
  for (const auto* item : {&city, &level, &expert, &bytes}) ReadItem(s, own, f, *item);
  EXPECT_EQ(s.City, "Springfield, IL         ");
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(own.ExpertFlag, "N");
  EXPECT_EQ(WriteItem(s, own, city, "\n"), "Springfield, IL         \n");
  EXPECT_EQ(WriteItem(s, own, level, "\r\n"), " 110 \r\n");
  EXPECT_EQ(WriteItem(s, own, bytes, "\r\n"), " 10000000000 \r\n");
}

TEST(DropLines, AFieldNoReaderFilledIsWrittenAsItsNuls) {
  frame::DoorState s;
  DropFileFields own;
  const LineItem protocol{1, "protocol", ItemRead::kText, ItemWrite::kField, &DropFileFields::Protocol, 5};
  EXPECT_EQ(WriteItem(s, own, protocol, "\r\n"), std::string(5, '\0') + "\r\n");
}

}  // namespace
}  // namespace door

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/game_data.h"

namespace gamedata {
namespace {

struct SyntaxCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> fields;
};

TEST(FieldReader, RecordSyntax) {
  const SyntaxCase cases[] = {
      {"quoted fields and CR LF", "\"1\",\"Oh no\"\r\n", {"1", "Oh no"}},
      {"quoted field keeps commas", "\"1\",\"Wet, wet, wet\"\r\n", {"1", "Wet, wet, wet"}},
      {"plain field runs to comma", "1,Splash\r\n", {"1", "Splash"}},
      {"plain skips leading blanks, drops trailing", "  1 ,  Big Splash  \r\n", {"1", "Big Splash"}},
      {"blanks before a quote", "   \"  kept  \",x\r\n", {"  kept  ", "x"}},
      {"line end separates like a comma", "\"a\"\r\n\"b\"\r\n", {"a", "b"}},
      {"LF-only lines", "a,b\nc,d\n", {"a", "b", "c", "d"}},
      {"blank lines between records skipped", "a,b\r\n\r\n\r\nc,d\r\n", {"a", "b", "c", "d"}},
      {"empty quoted texts", "\"\",\"\",\"\",0\r\n", {"", "", "", "0"}},
      {"empty plain fields", ",,x", {"", "", "x"}},
      {"junk after closing quote is dropped", "\"a\"junk,b", {"a", "b"}},
      {"unterminated quote runs to the end", "\"a,b", {"a,b"}},
      {"no final line end", "\"1\",\"x\"", {"1", "x"}},
      {"quote after text is part of a plain field", "it\"s,b", {"it\"s", "b"}},
  };
  for (const SyntaxCase& c : cases) {
    FieldReader r(c.bytes);
    std::vector<std::string> got;
    while (!r.AtEnd() && got.size() < 20) got.push_back(r.Text());
    EXPECT_EQ(got, c.fields) << c.name;
  }
}

TEST(FieldReader, Numbers) {
  struct {
    std::string field;
    int16_t value;
    bool ok;
  } cases[] = {
      {"12", 12, true},       {"-3", -3, true},         {" 7 ", 7, true},  {"\"15\"", 15, true},
      {"40000", 32767, true}, {"-40000", -32768, true}, {"abc", 0, false}, {"12abc", 0, false},
      {"", 0, false},         {"-", 0, false},
  };
  for (const auto& c : cases) {
    FieldReader r(c.field);
    bool ok = !c.ok;
    EXPECT_EQ(r.Number(&ok), c.value) << c.field;
    EXPECT_EQ(ok, c.ok) << c.field;
  }
}

TEST(FieldReader, TextEndsAtCtrlZ) {
  EXPECT_EQ(TextPart("a,b\r\n\x1agarbage"), "a,b\r\n");
  EXPECT_EQ(TextPart("no mark"), "no mark");
}

TEST(WrittenForm, QuotedTextsBareCountCrLf) {
  EXPECT_EQ(WrittenSysopRecord({"1", "Joe", "Sysop", 12}), "\"1\",\"Joe\",\"Sysop\",12\r\n");
  EXPECT_EQ(WrittenSysopRecord({"2", "A, B", "", -2}), "\"2\",\"A, B\",\"\",-2\r\n");
  EXPECT_EQ(WrittenSysopRecord({}), "\"\",\"\",\"\",0\r\n");
  EXPECT_EQ(WrittenTextRecord({"3", "Glub!"}), "\"3\",\"Glub!\"\r\n");
}

TEST(WrittenForm, DoubleQuoteBecomesApostrophe) {
  EXPECT_EQ(WrittenTextRecord({"1\"", "He said \"wet\""}), "\"1'\",\"He said 'wet'\"\r\n");
  // What is written reads back as one record with the apostrophes.
  TextList back = ParseTextList(WrittenTextRecord({"1", "a \"b\", c"}));
  EXPECT_EQ(back[0].text, "a 'b', c");
  EXPECT_EQ(back[1], TextEntry{});
}

TEST(WrittenForm, HandWrittenLineLoadsLikeItsQuotedForm) {
  SysopList plain = ParseSysopList("1,Joe,The Sysop,5\r\n");
  SysopList quoted = ParseSysopList("\"1\",\"Joe\",\"The Sysop\",5\r\n");
  EXPECT_EQ(plain, quoted);
  EXPECT_EQ(plain[0].second, "The Sysop");
}

}  // namespace
}  // namespace gamedata

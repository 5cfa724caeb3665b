#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>

#include "text/utf8.h"

namespace text {
namespace {

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBack) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " shares its glyph";
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one)), one) << "byte " << b;
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
}

TEST(Cp437, KnownGlyphs) {
  struct {
    uint8_t byte;
    const char* utf8;
  } cases[] = {{0x01, "\u263A"}, {0x1F, "\u25BC"}, {0x41, "A"},      {0x7F, "\u2302"}, {0x80, "\u00C7"},
               {0xB0, "\u2591"}, {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"},
               {0xF9, "\u2219"}, {0xFA, "\u00B7"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
  }
}

TEST(Cp437, TextWithNulKeepsItsLength) {
  std::string s("A\0B", 3);
  EXPECT_EQ(Cp437ToUtf8(s), "A B");
}

TEST(Cp437Of, NoFormIsNone) {
  EXPECT_EQ(Cp437Of(U'\u20AC'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), '?');
  EXPECT_EQ(Cp437Of(U' '), 0x20) << "a typed blank is never the NUL that also shows blank";
  EXPECT_EQ(Cp437Of(U'\u2554'), 0xC9);
}

TEST(AppendUtf8, EveryLength) {
  std::string out;
  for (char32_t c : {U'A', U'\u00E9', U'\u2554', U'\U0001F600'}) AppendUtf8(out, c);
  EXPECT_EQ(out, "A\u00E9\u2554\U0001F600");
}

}  // namespace
}  // namespace text

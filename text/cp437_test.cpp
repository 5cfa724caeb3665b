#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>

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
  } cases[] = {{0x01, "\u263A"}, {0x1F, "\u25BC"}, {0x41, "A"},       {0x7F, "\u2302"},
               {0x80, "\u00C7"}, {0xB0, "\u2591"}, {0xC9, "\u2554"}, {0xCD, "\u2550"},
               {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xF9, "\u2219"}, {0xFA, "\u00B7"},
               {0xFE, "\u25A0"}, {0xFF, "\u00A0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
  }
}

TEST(Cp437, TextWithNulKeepsItsLength) {
  std::string s("A\0B", 3);
  EXPECT_EQ(Cp437ToUtf8(s), "A B");
}

TEST(Utf8ToCp437, TypedTextAndWhatHasNoForm) {
  struct {
    const char* name;
    std::string utf8;
    std::string expected;
  } cases[] = {
      {"ascii with line ends", "Hi there\r\n", "Hi there\r\n"},
      {"accents", "caf\u00E9 \u00FC", "caf\x82 \x81"},
      {"box drawing", "\u2554\u2550\u2557", "\xc9\xcd\xbb"},
      {"no form", "\u20AC\U0001F600x", "??x"},
      {"lone continuation", "a\x80z", "a?z"},
      {"cut sequence", "a\xe2\x95", "a?"},
      {"bad lead", "\xff" "b", "?b"},
      {"overlong slash", "\xc0\xaf", "??"},
      {"blank is never NUL", " ", " "},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.expected) << c.name;
}

}  // namespace
}  // namespace text

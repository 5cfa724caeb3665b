/*
 * Checks the UTF-8 to CP437 conversion against one table of inputs with the expected output for
 * both policies. The table runs once through the whole-text function and once through the stream
 * decoder, cut in two at each byte position. A last test looks at the output between two reads.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace text {
namespace {

// Each case under both policies: '?' for typed text that is stored, dropped for a caller's line.
struct Case {
  const char* name;
  // Built from a literal, so the text would end at an embedded NUL.
  std::string utf8;
  std::string marked;
  std::string dropped;
};
const Case kCases[] = {
    {"ascii with line ends", "Hi there\r\n", "Hi there\r\n", "Hi there\r\n"},
    {"control bytes pass", "\x1b[A\t\b", "\x1b[A\t\b", "\x1b[A\t\b"},
    {"accents", "caf\u00E9 \u00FC", "caf\x82 \x81", "caf\x82 \x81"},
    {"box drawing", "\u2554\u2550\u2557\u2500", "\xc9\xcd\xbb\xc4", "\xc9\xcd\xbb\xc4"},
    {"no form", "\u20AC\U0001F600x", "??x", "x"},
    {"lone continuation", "a\x80z", "a?z", "az"},
    {"cut sequence at the end", "a\xe2\x95", "a?", "a"},
    {"broken sequence then ASCII", "a\xc3z", "a?z", "az"},
    {"bad lead",
     "\xff"
     "b",
     "?b", "b"},
    {"invalid leads", "\xff\xfe", "??", ""},
    {"overlong slash", "\xc0\xaf", "??", ""},
    {"overlong three bytes", "\xe0\x80\xaf", "?", ""},
    {"surrogate", "\xed\xa0\x80", "?", ""},
    {"past Unicode", "\xf4\x90\x80\x80", "?", ""},
    {"blank is never NUL", " ", " ", " "},
};

TEST(Utf8ToCp437, BothPolicies) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Utf8ToCp437(c.utf8, Unknown::kQuestionMark), c.marked) << c.name;
    EXPECT_EQ(Utf8ToCp437(c.utf8, Unknown::kDrop), c.dropped) << c.name;
  }
}

// Reads split a text anywhere: every cut gives the same result as the whole.
TEST(Utf8Decoder, SplitAnywhere) {
  for (const Case& c : kCases) {
    for (Unknown policy : {Unknown::kQuestionMark, Unknown::kDrop}) {
      const std::string& want = policy == Unknown::kDrop ? c.dropped : c.marked;
      // Both ends are included, so one of the reads is empty there.
      for (size_t cut = 0; cut <= c.utf8.size(); ++cut) {
        Utf8Decoder dec(policy);
        std::string out;
        dec.Decode(std::string_view(c.utf8).substr(0, cut), out);
        dec.Decode(std::string_view(c.utf8).substr(cut), out);
        // Without this, "a\xe2\x95" would never get its '?'.
        dec.Finish(out);
        EXPECT_EQ(out, want) << c.name << " cut at " << cut;
      }
    }
  }
}

TEST(Utf8Decoder, HoldsAnUnfinishedCharacterUntilItsLastByte) {
  Utf8Decoder dec(Unknown::kDrop);
  std::string out;
  dec.Decode("x\xe2\x95", out);
  EXPECT_EQ(out, "x");
  // 94 completes E2 95 94, U+2554, which is C9 in CP437.
  dec.Decode("\x94y", out);
  EXPECT_EQ(out, "x\xc9y");
}

}  // namespace
}  // namespace text

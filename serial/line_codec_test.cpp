#include "serial/line_codec.h"

#include <gtest/gtest.h>

namespace serial {
namespace {

TEST(Cp437ToWireUtf8, Table) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"ASCII unchanged", "Hello!", "Hello!"},
      {"line control unchanged", "\a\b\t\n\f\r", "\a\b\t\n\f\r"},
      {"escape sequences unchanged", "\x1b[1;31m", "\x1b[1;31m"},
      {"box drawing", "\xc4\xb3\xda", "\u2500\u2502\u250c"},
      {"shades and blocks", "\xb0\xdb", "\u2591\u2588"},
      {"smiley from a control byte", "\x01", "\u263a"},
      {"house for DEL", "\x7f", "\u2302"},
      {"accented letter", "\x82", "\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437ToWireUtf8(c.in), c.want) << c.name;
}

TEST(Utf8ToCp437Wire, Table) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"ASCII", "abc\r", "abc\r"},
      {"e acute", "\u00e9", "\x82"},
      {"box drawing", "\u2500", "\xc4"},
      {"no CP437 form dropped", "a\u20acb", "ab"},
      {"emoji dropped", "a\U0001F600b", "ab"},
      {"stray continuation dropped", "a\x80" "b", "ab"},
      {"truncated sequence then ASCII", "a\xc3z", "az"},
      {"overlong slash dropped", "\xc0\xaf", ""},
      {"surrogate dropped", "\xed\xa0\x80", ""},
      {"invalid lead bytes dropped", "\xff\xfe", ""},
  };
  for (const auto& c : cases) {
    Utf8Decoder dec;
    std::string out;
    Utf8ToCp437Wire(dec, c.in, out);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(Utf8ToCp437Wire, SplitAcrossReads) {
  const std::string in = "x\u00e9\u2500\u2588y";
  for (size_t cut = 0; cut <= in.size(); ++cut) {
    Utf8Decoder dec;
    std::string out;
    Utf8ToCp437Wire(dec, in.substr(0, cut), out);
    Utf8ToCp437Wire(dec, in.substr(cut), out);
    EXPECT_EQ(out, "x\x82\xc4\xdby") << cut;
  }
}

// Every CP437 byte outside the control set survives the trip to UTF-8 and back.
TEST(LineCodec, RoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  Utf8Decoder dec;
  std::string back;
  Utf8ToCp437Wire(dec, Cp437ToWireUtf8(all), back);
  EXPECT_EQ(back, all);
}

}  // namespace
}  // namespace serial

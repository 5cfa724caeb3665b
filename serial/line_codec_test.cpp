#include "serial/line_codec.h"

#include <gtest/gtest.h>

#include "text/utf8.h"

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

// Every CP437 byte outside the control set survives the trip to UTF-8 and back.
TEST(LineCodec, RoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  text::Utf8Decoder dec(text::Unknown::kDrop);
  std::string back;
  dec.Decode(Cp437ToWireUtf8(all), back);
  EXPECT_EQ(back, all);
}

}  // namespace
}  // namespace serial

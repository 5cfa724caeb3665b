#include "serial/charset_probe.h"

#include <gtest/gtest.h>

namespace serial {
namespace {

struct ReplyCase {
  const char* name;
  std::string sent;  // what the caller's terminal sent while the probe was out
  std::string keys;  // what is left for the game
  int answered;
  bool utf8;
};

class ProbeReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(ProbeReplies, ReportsAreTakenOutAndKeysStay) {
  const ReplyCase& c = GetParam();
  // Whole, and split at every point: a line delivers the reply in any pieces.
  for (size_t cut = 0; cut <= c.sent.size(); ++cut) {
    CharsetProbe p;
    std::string keys;
    TakeProbeReplies(p, std::string_view(c.sent).substr(0, cut), keys);
    TakeProbeReplies(p, std::string_view(c.sent).substr(cut), keys);
    keys += ProbeLeftover(p);
    EXPECT_EQ(keys, c.keys) << c.name << " cut at " << cut;
    EXPECT_EQ(p.answered, c.answered) << c.name << " cut at " << cut;
    EXPECT_EQ(ProbeSaysUtf8(p), c.utf8) << c.name << " cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ProbeReplies,
    testing::Values(
        ReplyCase{"a UTF-8 terminal moves one column", "\x1b[5;1R\x1b[5;2R", "", 2, true},
        ReplyCase{"a CP437 terminal moves two", "\x1b[5;1R\x1b[5;3R", "", 2, false},
        ReplyCase{"no answer", "", "", 0, false}, ReplyCase{"one answer only", "\x1b[5;1R", "", 1, false},
        ReplyCase{"keys typed around the reports stay in order", "1\x1b[12;40R+\x1b[12;41R\r", "1+\r", 2,
                  true},
        ReplyCase{"a lone ESC and an arrow key are keys", "\x1b\x1b[A\x1b[3;7R\x1b[3;8R", "\x1b\x1b[A", 2,
                  true},
        ReplyCase{"a key after ESC [ digits is a key", "\x1b[12x\x1b[1;1R\x1b[1;3R", "\x1b[12x", 2, false},
        ReplyCase{"wrapped to the next row is not one column", "\x1b[5;80R\x1b[6;1R", "", 2, false}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return "Case" + std::to_string(info.index); });

TEST(ProbeWipe, PutsTheCursorBackAndBlanksWhatTheProbeShowed) {
  CharsetProbe p;
  std::string keys;
  TakeProbeReplies(p, "\x1b[7;10R\x1b[7;12R", keys);
  EXPECT_EQ(ProbeWipe(p), "\x1b[7;10H  \x1b[7;10H");
  CharsetProbe forged;  // a caller's own reports, claiming the two glyphs took 99998 columns
  TakeProbeReplies(forged, "\x1b[1;1R\x1b[1;99999R", keys);
  EXPECT_EQ(ProbeWipe(forged), "\x1b[1;1H  \x1b[1;1H");
  CharsetProbe silent;
  EXPECT_EQ(ProbeWipe(silent), "\b\b  \b\b");
}

TEST(ProbeBytes, AskTwiceAroundOneTwoByteCharacter) {
  EXPECT_EQ(CharsetProbeBytes(), std::string_view("\x1b[6n\xc3\xa9\x1b[6n"));
}

}  // namespace
}  // namespace serial

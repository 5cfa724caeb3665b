#include <gtest/gtest.h>

#include "game/game.h"
#include "tests/support/fakes.h"

namespace game {
namespace {

TEST(Throws, VerdictForEveryValue) {
  // 6 to 10 hit, 1 to 5 miss: even odds.
  const bool hit[11] = {false, false, false, false, false, false, true, true, true, true, true};
  for (int v = 1; v <= 10; ++v) EXPECT_EQ(IsHit(v), hit[v]) << v;
}

TEST(Throws, DrawsOneToTenFromTheDoorsGenerator) {
  testing_support::TestDoor t;
  t.random.values = {0.0, 0.09999, 0.1, 0.5, 0.95, 0.999999};
  const int want[] = {1, 1, 2, 6, 10, 10};
  for (int w : want) EXPECT_EQ(DrawOneToTen(t.door), w);
}

TEST(ChooseSysop, AnswerMustMatchANumberTextExactly) {
  Game g;
  g.sysops[0].number = "1";
  g.sysops[1].number = "2";
  g.sysops[2].number = "10";
  g.sysops[3].number = "2";  // a duplicate: the first one wins
  struct {
    const char* answer;
    int slot;
  } cases[] = {
      {"1", 1},  {"2", 2}, {"10", 3}, {"01", 0},
      {" 1", 0}, {"3", 0}, {"", 0},  // ENTER alone picks nobody, though slots 5 to 10 have empty number texts
  };
  for (const auto& c : cases) EXPECT_EQ(SelectSysop(g, c.answer), c.slot) << '"' << c.answer << '"';
}

TEST(TitleLines, SixLinesWithTheRule) {
  std::vector<std::string> lines = TitleLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "@X07Splashtank!");
  EXPECT_EQ(lines[1], std::string(36, '\xc4') + " ");
  EXPECT_EQ(lines[4], "@X0A Release Version: 1.20 ");
}

}  // namespace
}  // namespace game

#include <gtest/gtest.h>

#include "console/attribute.h"
#include "game/game.h"
#include "output/output_primitives.h"
#include "tests/support/fakes.h"

namespace game {
namespace {

TEST(WetnessLine, NumberFirstSecondAndSignedCount) {
  struct {
    gamedata::SysopEntry e;
    std::string line;
  } cases[] = {
      {{"1", "Bob", "Jones", 12}, "1 Bob    Jones     12"},
      {{"2", "Ann", "Co-Sysop", 0}, "2 Ann    Co-Sysop     0"},
      {{"3", "Gus", "Tech", 123}, "3 Gus    Tech     123"},
      {{"4", "Neg", "Ative", -3}, "4 Neg    Ative    -3"},
      {{}, std::string(10, ' ') + "0"},  // an empty slot: ten blanks and 0
  };
  for (const auto& c : cases) EXPECT_EQ(WetnessLine(c.e), c.line);
}

TEST(OrderOfWetness, TenLinesInFileOrderEachInItsSlotColour) {
  testing_support::TestDoor t;
  Game g;
  g.sysops[0] = {"1", "Bob", "Jones", 2};
  g.sysops[1] = {"2", "Ann", "Co-Sysop", 40};  // more dunks, still listed second
  g.sysops[2] = {"3", "Gus", "Tech", 2};
  t.terminal.Key("\r");  // answers the pause after the list
  OrderOfWetness(t.door, g);
  for (int slot = 1; slot <= 10; ++slot) {
    std::string want = WetnessLine(g.sysops[static_cast<size_t>(slot - 1)]);
    want.resize(80, ' ');
    EXPECT_EQ(t.ScreenRow(slot), want) << slot;
    EXPECT_EQ(t.door.video.At(slot, 1).attr, console::LocalAttribute(slot, t.door.st.BackColour)) << slot;
  }
}

}  // namespace
}  // namespace game

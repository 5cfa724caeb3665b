#include "frame/door.h"
#include "game/game.h"
#include "output/output_primitives.h"
#include "text/basic_number.h"

namespace game {

std::string WetnessLine(const gamedata::SysopEntry& e) {
  return e.number + " " + e.first + "    " + e.second + "    " + text::BasicNumber(e.count);
}

void OrderOfWetness(frame::Door& d, const Game& g) {
  // File order, whatever the counts; each slot in its own colour.
  for (int slot = 1; slot <= gamedata::kSlots; ++slot) {
    std::string line = WetnessLine(g.sysops[static_cast<size_t>(slot - 1)]);
    output::DoorPrint(d.screen, line, 0, 1, slot);
  }
  PressPause(d);
}

}  // namespace game

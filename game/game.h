// The game: title, loading, main menu, dunk game, Order of Wetness.
#pragma once

#include "gamedata/game_data.h"

namespace door { struct Door; }

namespace game {

struct Game {
  gamedata::TextList insults;
  gamedata::TextList exclamations;
  gamedata::SysopList sysops;
};

// Never returns: every way out is the closing sequence.
[[noreturn]] void RunGame(door::Door& d, const std::string& commandLine);
void LoadGameData(door::Door& d, Game& g);
[[noreturn]] void DunkGame(door::Door& d, Game& g);
void OrderOfWetness(door::Door& d, const Game& g);

}  // namespace game

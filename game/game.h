// The game: title, loading, main menu, dunk game, Order of Wetness.
#pragma once

#include <string>
#include <vector>

#include "gamedata/game_data.h"

namespace frame {
struct Door;
}

namespace game {

struct Game {
  gamedata::TextList insults;
  gamedata::TextList exclamations;
  gamedata::SysopList sysops;
};

// The six centred lines shown before the title file.
std::vector<std::string> TitleLines();

// Never returns: every way out is the closing sequence.
[[noreturn]] void RunGame(frame::Door& d, const std::string& commandLine);
// Loads SYSOP.INS, SYSOP.DNK and SYSOP.DAT of the current folder, telling the sysop locally.
void LoadGameData(frame::Door& d, Game& g);
// The main menu until the caller leaves or a dunk game ends.
[[noreturn]] void MainMenu(frame::Door& d, Game& g);
// Ends the door after the fifth ball; returns to the menu only when SYSOP.DAT lists nobody
// (the caller is told so).
void DunkGame(frame::Door& d, Game& g);
void OrderOfWetness(frame::Door& d, const Game& g);

// One listing line: number, blank, first text, four blanks, second text, four blanks, signed count.
std::string WetnessLine(const gamedata::SysopEntry& e);
// The slot (1..10) whose number text is exactly the answer; 0 for none. An empty answer
// chooses nobody, even when a slot's number text is empty.
int SelectSysop(const Game& g, const std::string& answer);
// A throw of 6 to 10 hits; 1 to 5 misses, so hit and miss have even odds.
bool IsHit(int throwValue);
// A whole number 1..10 from the door's one random generator.
int DrawOneToTen(frame::Door& d);

// The press-any-key pause through the text command.
void PressPause(frame::Door& d);

}  // namespace game

#include "game/game.h"

#include "door/closing.h"
#include "door/door.h"
#include "door/start_door.h"

namespace game {

void RunGame(door::Door& d, const std::string& commandLine) {
  door::StartDoor(d, commandLine);
  door::CloseDoor(d);
}
void LoadGameData(door::Door&, Game&) {}
void DunkGame(door::Door& d, Game&) { door::CloseDoor(d); }
void OrderOfWetness(door::Door&, const Game&) {}

}  // namespace game

#include "door/closing.h"
#include "files/paths.h"
#include "frame/diagnostics.h"
#include "frame/door.h"
#include "frame/invariant.h"
#include "game/game.h"
#include "input/display_files.h"
#include "input/line_input.h"
#include "line/carrier.h"
#include "output/output_primitives.h"

namespace game {

namespace {

constexpr const char* kNotSavedText = "Sorry, your score could not be saved.";
constexpr const char* kNobodyText = "There is nobody to dunk yet!";

bool AnyoneToDunk(const Game& g) {
  for (const gamedata::SysopEntry& e : g.sysops)
    if (!e.number.empty()) return true;
  return false;
}

// Asks until the caller names a sysop; returns the slot.
int ChooseSysop(frame::Door& d, const Game& g) {
  for (;;) {
    output::ClearScreen(d.screen);
    output::CentreNext(d.screen, "DUNKING A SYSOP");
    output::DoorPrint(d.screen, "DUNKING A SYSOP", 0, 1, 1);
    output::NewLines(d.screen, 1);
    OrderOfWetness(d, g);
    output::NewLines(d.screen, 1);
    int slot =
        SelectSysop(g, input::GetInput(d.keys, "Enter the Number of the Sysop you want to Dunk ", 2, 12));
    if (slot > 0) return slot;
    output::DoorPrint(d.screen, "Incorrect Selection try again", 0, 1, 4);
  }
}

// One ball: the verdict is drawn before the caller throws; returns true on a hit.
bool Throw(frame::Door& d, const Game& g) {
  bool hit = IsHit(DrawOneToTen(d));
  int textNumber = DrawOneToTen(d);
  output::ClearScreen(d.screen);
  input::DisplayFile(d.keys, "DUNK", 1, 0, 0);
  output::NewLines(d.screen, 1);
  input::GetInput(d.keys, "Press <ENTER> to throw a ball", -1, 10);
  output::ClearScreen(d.screen);
  input::DisplayFile(d.keys, hit ? "HIT" : "MISS", 1, 0, 0);
  const gamedata::TextList& texts = hit ? g.exclamations : g.insults;
  // Centring adds blanks to the text it is given: a copy keeps the slot as loaded.
  std::string shown = texts[static_cast<size_t>(textNumber - 1)].text;
  output::CentreNext(d.screen, shown);
  output::DoorPrint(d.screen, shown, 0, 1, textNumber);
  PressPause(d);
  return hit;
}

// Adds the hits to SYSOP.DAT as it is now on disk (another node may have saved meanwhile).
// A failed save is the sysop's to hear about with its reason; the caller is told in one line,
// and the listing that follows shows the counts as they stand on disk, never this game's.
void SaveHits(frame::Door& d, Game& g, int slot, int hits) {
  std::string error;
  gamedata::SysopList saved;
  // The slot came from the caller's choice among the ten.
  SPLASH_INVARIANT(slot >= 1 && slot <= gamedata::kSlots);
  d.session.hitCount = hits;
  if (gamedata::AddDunks(files::ResolvePath("SYSOP.DAT"), slot, hits, &error, &saved, d.pf.clock)) {
    g.sysops = saved;
    d.session.hits = frame::HitsOutcome::kSaved;
    return;
  }
  d.session.hits = frame::HitsOutcome::kNotSaved;
  d.session.saveProblem = error.empty() ? std::string("unknown reason") : error;
  frame::TellSysop(d, "SYSOP.DAT was not saved: " + d.session.saveProblem);
  output::DoorPrint(d.screen, kNotSavedText, 0, 1, 12);
  output::NewLines(d.screen, 1);
}

}  // namespace

int SelectSysop(const Game& g, const std::string& answer) {
  if (answer.empty()) return 0;
  for (int slot = 1; slot <= gamedata::kSlots; ++slot)
    if (g.sysops[static_cast<size_t>(slot - 1)].number == answer) return slot;
  return 0;
}

bool IsHit(int throwValue) { return throwValue >= 6; }

int DrawOneToTen(frame::Door& d) {
  int v = static_cast<int>(10.0 * d.pf.random.Uniform()) + 1;
  return v < 1 ? 1 : v > 10 ? 10 : v;
}

void DunkGame(frame::Door& d, Game& g) {
  // Only an answer that matches a number text picks a sysop, and an empty one never does: with
  // no number in SYSOP.DAT the question would ask for ever.
  if (!AnyoneToDunk(g)) {
    output::ClearScreen(d.screen);
    output::NewLines(d.screen, 1);
    output::DoorPrint(d.screen, kNobodyText, 0, 1, 12);
    output::NewLines(d.screen, 1);
    frame::TellSysop(d, "SYSOP.DAT lists no sysop to dunk");
    PressPause(d);
    return;
  }
  int slot = ChooseSysop(d, g);
  // From here until the save, an ending of the door frame cuts the game short.
  d.session.hits = frame::HitsOutcome::kCutShort;
  int hits = 0;
  for (int ballsLeft = 5; ballsLeft > 0; --ballsLeft)
    if (Throw(d, g)) ++hits;
  output::ClearScreen(d.screen);
  output::DoorPrint(d.screen, "You have used your Five Balls", 0, 1, 9);
  output::NewLines(d.screen, 3);
  line::Delay(d.link, 1);
  // Only a game played to its end gets here: one cut short by the door frame saves nothing.
  SaveHits(d, g, slot, hits);
  OrderOfWetness(d, g);
  output::ClearScreen(d.screen);
  output::DoorPrint(d.screen, "Thank You for Playing Splashtank", 0, 1, 9);
  door::CloseDoor(d);
}

}  // namespace game

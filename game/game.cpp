#include "game/game.h"

#include "door/closing.h"
#include "door/start_door.h"
#include "files/paths.h"
#include "frame/diagnostics.h"
#include "frame/door.h"
#include "input/display_files.h"
#include "input/line_printing.h"
#include "input/selection_menu.h"
#include "input/text_commands.h"
#include "line/carrier.h"
#include "output/output_primitives.h"

namespace game {

namespace {

void LocalLine(frame::Door& d, const std::string& text) { output::LocalPrint(d.screen, text, 1); }

// Whatever could not be read cleanly goes to the sysop's screen; the game plays on with it.
// Returns whether there was anything to tell.
bool TellNotes(frame::Door& d, const char* file, const std::vector<gamedata::LoadNote>& notes) {
  for (const gamedata::LoadNote& n : notes) {
    // A file that could not be read at all: the file layer's message names it already.
    if (n.record == 0)
      frame::TellSysop(d, n.what);
    else
      frame::TellSysop(d, std::string(file) + " record " + std::to_string(n.record) + ": " + n.what);
  }
  return !notes.empty();
}

}  // namespace

std::vector<std::string> TitleLines() {
  return {"@X07Splashtank!", std::string(36, '\xc4') + " ", " ", " ", "@X0A Release Version: 1.20 ", " "};
}

void PressPause(frame::Door& d) { input::TextCommand(d.keys, "PRESS"); }

void LoadGameData(frame::Door& d, Game& g) {
  std::vector<gamedata::LoadNote> notes;
  bool told = false;
  LocalLine(d, "Loading Insult Files");
  g.insults = gamedata::LoadTextList(files::ResolvePath("SYSOP.INS"), &notes);
  told |= TellNotes(d, "SYSOP.INS", notes);
  notes.clear();
  LocalLine(d, "Loading Exclamations into Memory");
  g.exclamations = gamedata::LoadTextList(files::ResolvePath("SYSOP.DNK"), &notes);
  told |= TellNotes(d, "SYSOP.DNK", notes);
  notes.clear();
  LocalLine(d, "Loading Sysops into Memory");
  g.sysops = gamedata::LoadSysopList(files::ResolvePath("SYSOP.DAT"), &notes);
  told |= TellNotes(d, "SYSOP.DAT", notes);
  LocalLine(d, "COMPLETE!!!!");
  // The menu clears the screen at once: give the sysop a moment to read what went wrong.
  if (told) line::Delay(d.link, 3);
}

void RunGame(frame::Door& d, const std::string& commandLine) {
  door::StartDoor(d, commandLine);
  d.st.ProgramTitle = "Splashtank!";
  d.st.ProgramVersion = "1.20";
  output::ClearScreen(d.screen);
  output::NewLines(d.screen, 3);
  input::ShowLines(d.keys, TitleLines(), 1, 6);
  output::NewLines(d.screen, 3);
  PressPause(d);
  output::ClearScreen(d.screen);
  input::DisplayFile(d.keys, "TITLE", 1, 0, 1);
  Game g;
  LoadGameData(d, g);
  MainMenu(d, g);
}

void MainMenu(frame::Door& d, Game& g) {
  for (;;) {
    output::ClearScreen(d.screen);
    std::vector<std::string> items = {"1) Dunk a Sysop", "2) Order of Wetness",
                                      "3) Exit to " + d.st.BoardName};
    output::NewLines(d.screen, 2);
    output::CentreNext(d.screen, "SPLASHTANK");
    output::DoorPrint(d.screen, "SPLASHTANK", 0, 1, 9);
    output::NewLines(d.screen, 2);
    int choice = 0;
    input::SelectMenu(d.keys, items, 1, 1, 3, 4, 9, 7, choice);
    output::NewLines(d.screen, 3);
    if (choice == 1) DunkGame(d, g);
    if (choice == 2) OrderOfWetness(d, g);
    if (choice == 3) {
      output::ClearScreen(d.screen);
      output::DoorPrint(d.screen, "Thank You for Playing Splashtank", 0, 1, 9);
      door::CloseDoor(d);
    }
  }
}

}  // namespace game

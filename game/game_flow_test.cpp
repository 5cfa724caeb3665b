#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/attribute.h"
#include "frame/door.h"
#include "frame/exit_status.h"
#include "game/game.h"
#include "output/output_primitives.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_folder.h"

namespace game {
namespace {

using testing_support::TempFolder;

const char kSysops[] =
    "\"1\",\"Bob\",\"Jones\",12\r\n"
    "\"2\",\"Ann\",\"Co-Sysop\",3\r\n"
    "\"3\",\"Gus\",\"Tech\",0\r\n";

// A board folder as the current directory, with one-line screens and the three data files.
class GameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    home_ = here;
    ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
    dir_.Write("SYSOP.DAT", kSysops);
    for (int i = 1; i <= 4; ++i)
      insults_ += "\"" + std::to_string(i) + "\",\"Missed me " + std::to_string(i) + "\"\r\n";
    for (int i = 1; i <= 3; ++i)
      cheers_ += "\"" + std::to_string(i) + "\",\"Splash " + std::to_string(i) + "\"\r\n";
    dir_.Write("SYSOP.INS", insults_);
    dir_.Write("SYSOP.DNK", cheers_);
    for (const char* f : {"TITLE", "DUNK", "HIT", "MISS"}) dir_.Write(f, std::string(f) + " SCREEN\r\n");
    t_.waiter.onWait = [this] { Snapshot(); };
  }
  void TearDown() override { ASSERT_EQ(::chdir(home_.c_str()), 0); }

  // Local keys, one a second from now, each waited for by the game.
  void Type(const std::vector<std::string>& keys, int64_t gapMs = 1000) {
    int64_t at = t_.clock.MonotonicMs();
    for (const std::string& k : keys) t_.terminal.Key(k, at += gapMs);
  }
  // A whole game against sysop 1 (after an ENTER alone that picks nobody) with three hits.
  // The keys before it (`keys`) come first.
  void ScriptThreeHitGame(std::vector<std::string> keys = {}) {
    // Throw value then text number, per ball: hit (8), miss (5), hit (6), miss (2), hit (10).
    t_.random.values = {0.7, 0.2, 0.4, 0.0, 0.5, 0.9, 0.1, 0.35, 0.99, 0.15};
    keys.insert(keys.end(), {" ", "\r",         // list pause; ENTER alone picks nobody
                             " ", "1", "\r"});  // list again; sysop 1
    for (int ball = 0; ball < 5; ++ball) keys.insert(keys.end(), {"\r", " "});  // throw, pause
    keys.push_back(" ");  // final list pause, after the one-second wait
    Type(keys, 3000);
  }
  // A local start: the board's configuration, the login answers, the two title pauses.
  std::vector<std::string> LocalStartKeys() {
    dir_.Write("DOORCONF.CFG", "DOOR.SYS\r\nThe Wet Spot BBS\r\nBob\r\nJones\r\n");
    std::vector<std::string> keys;
    for (char c : std::string("JOHN SMITH\rN\r")) keys.push_back(std::string(1, c));
    keys.insert(keys.end(), {" ", " "});
    return keys;
  }
  // Every screen the game waited on, in order.
  void Snapshot() {
    if (screens_.empty() || screens_.back().generation != t_.door.video.generation) {
      screens_.push_back(t_.door.video);
      drawsSoFar_.push_back(t_.random.next);
    }
  }
  // How many screens show the line (blank-padded) on some row, its text in the colour (-1: any).
  int ScreensShowing(const std::string& text, int colour) const {
    std::string want = text;
    want.resize(80, ' ');
    const int first = static_cast<int>(want.find_first_not_of(' ')) + 1;
    int n = 0;
    for (const platform::VideoBuffer& s : screens_)
      for (int row = 1; row <= 23; ++row)
        if (s.RowText(row) == want &&
            (colour < 0 || s.At(row, first).attr == console::LocalAttribute(colour, 0))) {
          ++n;
          break;
        }
    return n;
  }
  // Centring counts from column 1: INT((80 - length) / 2) is the column the text starts at.
  static std::string Centred(const std::string& text) {
    return std::string((80 - text.size()) / 2 - 1, ' ') + text;
  }

  TempFolder dir_;
  std::string home_, insults_, cheers_;
  testing_support::TestDoor t_;
  std::vector<platform::VideoBuffer> screens_;
  std::vector<size_t> drawsSoFar_;  // random numbers drawn when each screen was waited on
};

// SYSOP.DAT after sysop 1 (12 dunks) took the three hits of the scripted game.
std::string SavedAfterThreeHits() {
  std::string want =
      "\"1\",\"Bob\",\"Jones\",15\r\n\"2\",\"Ann\",\"Co-Sysop\",3\r\n\"3\",\"Gus\",\"Tech\",0\r\n";
  for (int i = 4; i <= 10; ++i) want += "\"\",\"\",\"\",0\r\n";
  return want;
}

TEST_F(GameFolder, WholeDunkGameSavesTheHitsAndCloses) {
  Game g;
  LoadGameData(t_.door, g);
  ScriptThreeHitGame();
  EXPECT_EQ(testing_support::ExitStatusOf([&] { DunkGame(t_.door, g); }), 0);

  EXPECT_EQ(dir_.Read("SYSOP.DAT"), SavedAfterThreeHits());
  EXPECT_EQ(g.sysops[0].count, 15);
  EXPECT_TRUE(t_.terminal.keys.empty());
  EXPECT_EQ(dir_.Read("SYSOP.INS"), insults_);  // the game never writes these two
  EXPECT_EQ(dir_.Read("SYSOP.DNK"), cheers_);

  // Each verdict: its screen file on row 1, then the text of slot "text number", centred,
  // in that slot's colour. Slot 10 of the expressions is empty: an empty line.
  EXPECT_GT(ScreensShowing("HIT SCREEN", -1), 0);
  EXPECT_GT(ScreensShowing(Centred("Splash 2"), 2), 0);
  EXPECT_GT(ScreensShowing(Centred("Missed me 1"), 1), 0);
  EXPECT_GT(ScreensShowing(Centred("Missed me 4"), 4), 0);
  EXPECT_GT(ScreensShowing(Centred("Splash 3"), 3), 0);
  EXPECT_GT(ScreensShowing("DUNK SCREEN", -1), 0);
  // The verdict and the text are drawn before the ball is thrown: two draws per ball, all made
  // by the time the throw prompt waits.
  std::vector<size_t> atThrowPrompt;
  for (size_t i = 0; i < screens_.size(); ++i)
    if (screens_[i].RowText(3).starts_with("Press <ENTER> to throw a ball"))
      atThrowPrompt.push_back(drawsSoFar_[i]);
  EXPECT_EQ(atThrowPrompt, (std::vector<size_t>{2, 4, 6, 8, 10}));
  // After the fifth ball the listing shows the new count.
  EXPECT_GT(ScreensShowing("1 Bob    Jones     15", 1), 0);
}

TEST_F(GameFolder, LocalGameFromTheMenuSavesLowerCaseFileUnderItsOwnName) {
  for (const char* name : {"SYSOP.DAT", "SYSOP.INS", "SYSOP.DNK"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_EQ(std::rename(dir_.File(name).c_str(), dir_.File(lower).c_str()), 0);
  }
  // The whole program from its start, the game chosen from the menu.
  std::vector<std::string> keys = LocalStartKeys();
  keys.insert(keys.end(), {"1", "\r"});
  ScriptThreeHitGame(keys);
  EXPECT_EQ(testing_support::ExitStatusOf([&] { RunGame(t_.door, "DOORCONF.CFG LOCAL"); }), 0);
  EXPECT_TRUE(t_.terminal.keys.empty());
  EXPECT_EQ(dir_.Read("sysop.dat"), SavedAfterThreeHits());
  EXPECT_FALSE(dir_.Exists("SYSOP.DAT"));
}

// A save that fails: the sysop hears why, the caller hears in one line that the score was not
// saved and never sees a count that is not on disk, and the door ends with its own status.
TEST_F(GameFolder, FailedSaveIsToldAndNeverShownAsSaved) {
  Game g;
  LoadGameData(t_.door, g);
  auto line = t_.ConnectCaller();
  // Whoever replaced the file meanwhile, it can no longer be read or replaced.
  std::filesystem::remove(dir_.File("SYSOP.DAT"));
  std::filesystem::create_directory(dir_.File("SYSOP.DAT"));
  ScriptThreeHitGame();
  EXPECT_EQ(testing_support::ExitStatusOf([&] { DunkGame(t_.door, g); }), frame::kExitScoreNotSaved);
  EXPECT_NE(line->sent.find("Sorry, your score could not be saved."), std::string::npos);
  EXPECT_EQ(ScreensShowing("1 Bob    Jones     15", -1), 0) << "a count that was not saved";
  EXPECT_GT(ScreensShowing("1 Bob    Jones     12", 1), 0) << "the listing shows the counts as they stand";
  EXPECT_EQ(g.sysops[0].count, 12);
  ASSERT_EQ(t_.log.Count("SYSOP.DAT was not saved: "), 1) << testing::PrintToString(t_.log.lines);
  EXPECT_EQ(t_.log.Count("3 hits NOT saved"), 1) << testing::PrintToString(t_.log.lines);
}

TEST_F(GameFolder, GameCutShortSavesNothing) {
  Game g;
  LoadGameData(t_.door, g);
  t_.random.values = {0.9, 0.1};                 // every ball a hit
  Type({" ", "2", "\r", "\r", " ", "\r", " "});  // two balls thrown, then the caller walks away
  EXPECT_EQ(testing_support::ExitStatusOf([&] { DunkGame(t_.door, g); }), 0);
  EXPECT_EQ(dir_.Read("SYSOP.DAT"), kSysops);
  EXPECT_EQ(t_.log.Count("game cut short, no hits saved"), 1) << testing::PrintToString(t_.log.lines);
}

TEST_F(GameFolder, LoadingTellsOnlyTheSysopAndNotesBadRecords) {
  dir_.Write("SYSOP.DAT", "\"1\",\"Bob\",\"Jones\",lots\r\n");
  auto line = t_.ConnectCaller();
  Game g;
  int64_t start = t_.clock.MonotonicMs();
  LoadGameData(t_.door, g);
  EXPECT_GE(t_.clock.MonotonicMs() - start, 3000);  // time to read it before the menu clears it
  EXPECT_EQ(g.insults[3].text, "Missed me 4");
  EXPECT_EQ(g.exclamations[2].text, "Splash 3");
  EXPECT_EQ(g.sysops[0].count, 0);
  EXPECT_EQ(line->sent, "");  // the caller sees none of it
  std::string rows;
  for (int r = 1; r <= 6; ++r) rows += t_.ScreenRow(r).substr(0, 60) + "|";
  EXPECT_NE(rows.find("Loading Insult Files"), std::string::npos);
  EXPECT_NE(rows.find("SYSOP.DAT record 1: count \"lots\" is not a number; 0 used"), std::string::npos);
  EXPECT_NE(rows.find("COMPLETE!!!!"), std::string::npos);
}

TEST_F(GameFolder, AFileThatCannotBeReadIsNamedOnce) {
  std::filesystem::remove(dir_.File("SYSOP.INS"));
  std::filesystem::create_directory(dir_.File("SYSOP.INS"));
  Game g;
  LoadGameData(t_.door, g);
  std::string rows;
  for (int r = 1; r <= 6; ++r) rows += t_.ScreenRow(r).substr(0, 60) + "|";
  EXPECT_NE(rows.find("|SYSOP.INS: is a folder "), std::string::npos) << rows;
}

// Two spellings of one name: the game reads the file SPLEDIT adds to (the first in byte order).
TEST_F(GameFolder, TwoSpellingsLoadTheFirstInByteOrder) {
  ASSERT_EQ(std::rename(dir_.File("SYSOP.DNK").c_str(), dir_.File("Sysop.Dnk").c_str()), 0);
  dir_.Write("sysop.dnk", "\"1\",\"Lower\"\r\n");
  Game g;
  LoadGameData(t_.door, g);
  EXPECT_EQ(g.exclamations[0].text, "Splash 1");
}

TEST_F(GameFolder, LocalRunTitleMenuListingAndExit) {
  std::vector<std::string> keys = LocalStartKeys();
  keys.insert(keys.end(), {"2", "\r", " ",  // Order of Wetness and its pause
                           "2", "\r", " ",  // once more: it always comes back to the menu
                           "3", "\r"});     // leave
  Type(keys);
  EXPECT_EQ(testing_support::ExitStatusOf([&] { RunGame(t_.door, "DOORCONF.CFG LOCAL"); }), 0);
  EXPECT_TRUE(t_.terminal.keys.empty());
  EXPECT_EQ(t_.door.st.ProgramTitle, "Splashtank!");
  EXPECT_EQ(t_.door.st.ProgramVersion, "1.20");
  EXPECT_GT(ScreensShowing(Centred("Splashtank!"), 7), 0);
  EXPECT_GT(ScreensShowing("TITLE SCREEN", -1), 0);
  EXPECT_GT(ScreensShowing(Centred("3) Exit to The Wet Spot BBS"), 1), 0);
  EXPECT_GT(ScreensShowing("1 Bob    Jones     12", 1), 0);
  EXPECT_GT(ScreensShowing("Thank You for Playing Splashtank", 9), 0);
  EXPECT_EQ(dir_.Read("SYSOP.DAT"), kSysops);  // only a finished dunk game writes it
}

// A SYSOP.DAT with no sysop in it (every number empty, as when the file is missing): the caller
// is told and is back at the menu, where leaving still works; nothing is written.
TEST_F(GameFolder, NobodyToDunkGoesBackToTheMenu) {
  const std::string sysops = "\"\",\"\",\"\",0\r\n\"\",\"Nameless\",\"\",4\r\n";
  dir_.Write("SYSOP.DAT", sysops);
  std::vector<std::string> keys = LocalStartKeys();
  keys.insert(keys.end(), {"1", "\r", " ",  // Dunk a Sysop: nobody, and its pause
                           "3", "\r"});     // back at the menu: leave
  Type(keys);
  EXPECT_EQ(testing_support::ExitStatusOf([&] { RunGame(t_.door, "DOORCONF.CFG LOCAL"); }), 0);
  EXPECT_TRUE(t_.terminal.keys.empty());
  EXPECT_GT(ScreensShowing("There is nobody to dunk yet!", 12), 0);
  EXPECT_GT(ScreensShowing("Thank You for Playing Splashtank", 9), 0);
  EXPECT_EQ(dir_.Read("SYSOP.DAT"), sysops);
  EXPECT_EQ(t_.log.Count("SYSOP.DAT lists no sysop to dunk"), 1);
}

TEST_F(GameFolder, AnsiCallerGetsTheColourScreensAndNoLoadingLines) {
  for (const char* f : {"DUNK", "HIT", "MISS"})
    dir_.Write(std::string(f) + "G", "\x1b[1;36m" + std::string(f) + " IN COLOUR\r\n");
  auto line = t_.ConnectCaller();
  t_.door.st.GraphicsMode = 1;
  Game g;
  LoadGameData(t_.door, g);
  t_.random.values = {0.9, 0.0, 0.1, 0.1};  // hit with expression 1, then a miss with insult 2
  int64_t at = t_.clock.MonotonicMs();
  for (const char* k : {" ", "3", "\r", "\r", " ", "\r", " ", "\r", " ", "\r", " ", "\r", " ", " "})
    line->incoming.push_back({at += 3000, k});
  EXPECT_EQ(testing_support::ExitStatusOf([&] { DunkGame(t_.door, g); }), 0);
  const std::string& sent = line->sent;
  EXPECT_EQ(sent.find("Loading"), std::string::npos);
  EXPECT_EQ(sent.find("DUNK SCREEN"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[1;36mDUNK IN COLOUR"), std::string::npos);
  size_t hit = sent.find("\x1b[1;36mHIT IN COLOUR");
  ASSERT_NE(hit, std::string::npos);
  EXPECT_NE(sent.find(Centred("Splash 1"), hit), std::string::npos);
  EXPECT_NE(sent.find("MISS IN COLOUR"), std::string::npos);
  EXPECT_NE(sent.find(Centred("Missed me 2")), std::string::npos);
  // Sysop 3 had 0 dunks; the first ball hit, so did the third and fifth.
  EXPECT_NE(dir_.Read("SYSOP.DAT").find("\"3\",\"Gus\",\"Tech\",3\r\n"), std::string::npos);
}

}  // namespace
}  // namespace game

#include "editor/spledit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "editor/console.h"
#include "files/paths.h"
#include "gamedata/game_data.h"
#include "tests/support/temp_folder.h"

namespace editor {
namespace {

using testing_support::TempFolder;

const std::string kMenu = "1.Enter a Dunk Expression\n2.View the Expressions\n3.Quit\nEnter your selection ";
const std::string kClosing = "SPLEDIT   Splashtank Expression Editor Release 1.00\n";

// Runs SPLEDIT on scripted input; returns what it printed.
struct Session {
  explicit Session(const TempFolder& dir) : path(dir.File("SYSOP.DNK")) {}
  std::string Run(const std::string& typed, bool terminal = false) {
    std::string in = typed;
    std::FILE* inFile = ::fmemopen(in.data(), in.size() ? in.size() : 1, "r");
    if (in.empty()) std::fgetc(inFile);  // fmemopen needs a size; start it at its end
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* outFile = ::open_memstream(&buf, &len);
    status = RunSpledit(inFile, outFile, terminal, path);
    std::fclose(inFile);
    std::fclose(outFile);
    std::string out(buf, len);
    std::free(buf);
    return out;
  }
  std::string path;
  int status = -1;
};

// SYSOP.DNK holds exactly these bytes, or does not exist when bytes is null.
void ExpectFile(const TempFolder& dir, const char* bytes, const char* name) {
  EXPECT_EQ(dir.Exists("SYSOP.DNK"), bytes != nullptr) << name;
  if (bytes) {
    EXPECT_EQ(dir.Read("SYSOP.DNK"), bytes) << name;
  }
}

TEST(Spledit, ScriptedSessionAddsTwoAndListsThem) {
  TempFolder dir;
  Session s(dir);
  std::string out = s.Run(
      "1\n"
      "Oh no!\n"
      "1\n"
      "y\n"
      "\"Wet, wet, wet\"\n"
      "2\n"
      "n\n"
      "2\n"
      "\n"
      "3\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(dir.Read("SYSOP.DNK"), "\"1\",\"Oh no!\"\r\n\"2\",\"Wet, wet, wet\"\r\n");
  const std::string adding =
      "Enter The Expression: Enter Expression Number: \nAdd Another Expression (Y/N)?\n\n";
  const std::string list =
      "EXPRESSION    \n"
      "\n"
      "1               "
      "            Oh no!\n"
      "\n"
      "2               "
      "            Wet, wet, wet\n"
      "\n"
      "Press Enter to Continue? ";
  EXPECT_EQ(out, kMenu + adding + adding + kMenu + list + kMenu + kClosing);
}

TEST(Spledit, EndOfInputAtEveryPromptEndsCleanly) {
  struct {
    const char* name;
    const char* typed;
    const char* file;  // nullptr: never created
  } cases[] = {
      {"menu", "", nullptr},
      {"expression", "1\n", nullptr},
      {"number", "1\nGlub\n", nullptr},
      {"after redo", "1\nGlub, glub\n", nullptr},
      {"add another", "1\nGlub\n4\n", "\"4\",\"Glub\"\r\n"},
      {"add another after a last line without line end", "1\nGlub\n4", "\"4\",\"Glub\"\r\n"},
      {"list end", "2\n", nullptr},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    Session s(dir);
    std::string out = s.Run(c.typed);
    EXPECT_EQ(s.status, 0) << c.name;
    EXPECT_LT(out.size(), 1000u) << c.name;  // ended, did not loop on the end of input
    ExpectFile(dir, c.file, c.name);
  }
}

TEST(Spledit, CommaOutsideQuotesIsRedoneFromStart) {
  TempFolder dir;
  Session s(dir);
  std::string out = s.Run("1\nOh no, I am wet\n\"Oh no, I am wet\"\n5,6\n5\nN\n3\n");
  EXPECT_NE(out.find("Enter The Expression: Redo from start\nEnter The Expression: Enter Expression Number: "
                     "Redo from start\nEnter Expression Number: \n"),
            std::string::npos);
  EXPECT_EQ(dir.Read("SYSOP.DNK"), "\"5\",\"Oh no, I am wet\"\r\n");
}

TEST(Spledit, DoubleQuoteInsideIsStoredAsApostrophe) {
  TempFolder dir;
  Session s(dir);
  s.Run("1\nHe said \"wet\"\n1\"\nn\n3\n");
  EXPECT_EQ(dir.Read("SYSOP.DNK"), "\"1'\",\"He said 'wet'\"\r\n");
  EXPECT_EQ(gamedata::ListExpressions(s.path)[0].text, "He said 'wet'");
}

TEST(Spledit, OnlyTwoThreeAndAQuotedBlankDoNotAdd) {
  TempFolder dir;
  Session s(dir);
  // 4, x and ENTER alone each start the adding; a quoted blank just shows the menu again.
  std::string out = s.Run("4\na\n1\nn\nx\nb\n2\nn\n\nc\n3\nn\n\" \"\n3\n");
  EXPECT_EQ(dir.Read("SYSOP.DNK"), "\"1\",\"a\"\r\n\"2\",\"b\"\r\n\"3\",\"c\"\r\n");
  size_t menus = 0;
  for (size_t at = out.find(kMenu); at != std::string::npos; at = out.find(kMenu, at + 1)) ++menus;
  EXPECT_EQ(menus, 5u);
  EXPECT_EQ(out.substr(out.size() - kClosing.size()), kClosing);
}

TEST(Spledit, SaysOnceWhenTheGameAlreadyHasTenExpressions) {
  TempFolder dir;
  std::string ten;
  for (int i = 1; i <= 10; ++i) ten += gamedata::WrittenTextRecord({std::to_string(i), "x"});
  dir.Write("SYSOP.DNK", ten);
  Session s(dir);
  std::string out = s.Run("1\nGlub\n11\ny\nBlub\n12\nn\n3\n");
  const std::string note = "SYSOP.DNK already holds 10 expressions; the game shows only the first ten.\n";
  size_t at = out.find(note);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.find(note, at + 1), std::string::npos);
  EXPECT_EQ(dir.Read("SYSOP.DNK"), ten + "\"11\",\"Glub\"\r\n\"12\",\"Blub\"\r\n");
}

TEST(Spledit, ListingShowsWhatCanBeReadAndNeverRewrites) {
  struct {
    const char* name;
    const char* file;  // nullptr: missing
    std::string listed;
  } cases[] = {
      {"missing", nullptr, "(SYSOP.DNK does not exist yet: no expressions)\n"},
      {"empty", "", ""},
      {"hand-written without quotes, blank lines", "1,Glub\r\n\r\n2, Blub \r\n\r\n",
       "\n1                           Glub\n\n2                           Blub\n"},
      {"cut short", "\"1\",\"Glub\"\r\n\"2\"",
       "\n1                           Glub\n\n2                           \n"
       "(SYSOP.DNK ends in the middle of this record)\n"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    if (c.file) dir.Write("SYSOP.DNK", c.file);
    Session s(dir);
    std::string out = s.Run("2\n\n3\n");
    EXPECT_EQ(out, kMenu + "EXPRESSION    \n" + c.listed + "\nPress Enter to Continue? " + kMenu + kClosing)
        << c.name;
    ExpectFile(dir, c.file, c.name);
  }
}

TEST(Spledit, TypedUtf8IsStoredAsCp437AndListedAsUtf8) {
  TempFolder dir;
  Session s(dir);
  // e-acute has a CP437 form (0x82); the euro sign has none.
  std::string out = s.Run("1\nCaf\xc3\xa9 \xe2\x82\xac\n1\nn\n2\n\n3\n");
  EXPECT_EQ(dir.Read("SYSOP.DNK"), "\"1\",\"Caf\x82 ?\"\r\n");
  EXPECT_NE(out.find("\n1" + std::string(27, ' ') + "Caf\xc3\xa9 ?\n"), std::string::npos);
}

TEST(Spledit, ClearsTheScreenOnlyOnATerminal) {
  TempFolder dir;
  Session s(dir);
  EXPECT_EQ(s.Run("3\n", true), "\x1b[2J\x1b[H" + kMenu + "\x1b[2J\x1b[H" + kClosing);
  EXPECT_EQ(s.Run("3\n", false), kMenu + kClosing);
}

// Two spellings in one folder: SPLEDIT lists and adds to the one file SPLASH reads (the first in
// byte order, the rule of files::ResolvePath), and never creates a third.
TEST(Spledit, TwoSpellingsMeetInTheFileSplashReads) {
  TempFolder dir;
  dir.Write("sysop.dnk", "\"1\",\"Lower\"\r\n");
  dir.Write("Sysop.Dnk", "\"1\",\"Mixed\"\r\n");
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  std::string typed = "1\nSplash!\n2\nn\n2\n\n3\n";
  std::FILE* inFile = ::fmemopen(typed.data(), typed.size(), "r");
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* outFile = ::open_memstream(&buf, &len);
  EXPECT_EQ(RunSpledit(inFile, outFile, false), 0);
  std::fclose(inFile);
  std::fclose(outFile);
  std::string out(buf, len);
  std::free(buf);
  EXPECT_EQ(files::ResolvePath("SYSOP.DNK"), "Sysop.Dnk");
  ASSERT_EQ(::chdir(before), 0);
  EXPECT_NE(out.find("Mixed"), std::string::npos) << out;
  EXPECT_EQ(out.find("Lower"), std::string::npos) << out;
  EXPECT_EQ(dir.Read("Sysop.Dnk"), "\"1\",\"Mixed\"\r\n\"2\",\"Splash!\"\r\n");
  EXPECT_EQ(dir.Read("sysop.dnk"), "\"1\",\"Lower\"\r\n");
  EXPECT_FALSE(dir.Exists("SYSOP.DNK"));
}

TEST(ZoneLine, FourteenColumnPrintZones) {
  struct {
    std::string number;
    size_t blanksAt, textAt;  // columns from 1
  } cases[] = {
      {"", 15, 29},
      {"1", 15, 29},
      {"1234567890123", 15, 29},
      {"12345678901234", 29, 43},
      {std::string(40, 'n'), 43, 57},
  };
  for (const auto& c : cases) {
    std::string want = c.number + std::string(c.blanksAt - 1 - c.number.size(), ' ') + "  " +
                       std::string(c.textAt - c.blanksAt - 2, ' ') + "T";
    EXPECT_EQ(ZoneLine(c.number, "T"), want) << c.number.size();
  }
  // Past the last zone the print list goes on at the start of the next line.
  EXPECT_EQ(ZoneLine(std::string(70, 'n'), "T"), std::string(70, 'n') + "\n  " + std::string(12, ' ') + "T");
}

TEST(Console, OneKeyOnATerminalNeedsNoEnterAndRestoresTheModes) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  // Types the key once the read has left canonical mode (or, bounded, a whole line).
  std::thread typist([&] {
    termios now{};
    for (int i = 0; i < 500; ++i) {
      if (::tcgetattr(slave, &now) == 0 && !(now.c_lflag & ICANON)) {
        (void)!::write(master, "y", 1);
        return;
      }
      ::usleep(10000);
    }
    (void)!::write(master, "n\n", 2);
  });
  std::FILE* in = ::fdopen(slave, "r");
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* out = ::open_memstream(&buf, &len);
  char key = 0;
  {
    Console c(in, out, false);
    EXPECT_TRUE(c.ReadKey(key));
  }
  typist.join();
  EXPECT_EQ(key, 'y');
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  char echoed[8];
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  EXPECT_LE(::read(master, echoed, sizeof echoed), 0);  // the key was not echoed
  std::fclose(in);
  std::fclose(out);
  std::free(buf);
  ::close(master);
}

}  // namespace
}  // namespace editor

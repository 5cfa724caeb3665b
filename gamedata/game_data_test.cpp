#include "gamedata/game_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/lock.h"
#include "files/replace.h"
#include "tests/support/temp_folder.h"

namespace gamedata {
namespace {

using testing_support::TempFolder;

const char kThree[] =
    "\"1\",\"Joe\",\"Sysop\",12\r\n"
    "\"2\",\"Ann\",\"Co-Sysop\",3\r\n"
    "\"3\",\"Bob\",\"Tech, Nights\",0\r\n";

TEST(LoadSysops, EdgeCases) {
  struct {
    const char* name;
    std::string bytes;
    std::vector<SysopEntry> filled;  // slots from 1; the rest must be empty
    std::vector<int> noteRecords;
  } cases[] = {
      {"empty file", "", {}, {}},
      {"three records",
       kThree,
       {{"1", "Joe", "Sysop", 12}, {"2", "Ann", "Co-Sysop", 3}, {"3", "Bob", "Tech, Nights", 0}},
       {}},
      {"blank lines at the end add no record",
       "1,Joe,Sysop,4\r\n\r\n\r\n  \r\n",
       {{"1", "Joe", "Sysop", 4}},
       {}},
      {"cut short keeps what was read",
       "1,Joe,Sysop,4\r\n2,Ann\r\n",
       {{"1", "Joe", "Sysop", 4}, {"2", "Ann", "", 0}},
       {2}},
      {"cut short before the count", "\"1\",\"Joe\",\"Sysop\"\r\n", {{"1", "Joe", "Sysop", 0}}, {1}},
      {"count not a number is 0",
       "1,Joe,Sysop,lots\r\n2,Ann,X,7\r\n",
       {{"1", "Joe", "Sysop", 0}, {"2", "Ann", "X", 7}},
       {1}},
      {"count past the 16-bit range is held", "1,Joe,Sysop,99999\r\n", {{"1", "Joe", "Sysop", 32767}}, {1}},
      {"file ends at ^Z",
       "1,Joe,Sysop,4\r\n\x1a"
       "2,Junk,Junk,9\r\n",
       {{"1", "Joe", "Sysop", 4}},
       {}},
  };
  for (const auto& c : cases) {
    std::vector<LoadNote> notes;
    SysopList list = ParseSysopList(c.bytes, &notes);
    for (size_t i = 0; i < list.size(); ++i) {
      SysopEntry want = i < c.filled.size() ? c.filled[i] : SysopEntry{};
      EXPECT_EQ(list[i], want) << c.name << " slot " << i + 1;
    }
    std::vector<int> records;
    for (const LoadNote& n : notes) records.push_back(n.record);
    EXPECT_EQ(records, c.noteRecords) << c.name;
  }
}

TEST(LoadTexts, MoreThanTenRecordsKeepsTheFirstTen) {
  std::string bytes;
  for (int i = 1; i <= 12; ++i) bytes += WrittenTextRecord({std::to_string(i), "text " + std::to_string(i)});
  std::vector<LoadNote> notes;
  TextList list = ParseTextList(bytes, &notes);
  EXPECT_EQ(list[0].text, "text 1");
  EXPECT_EQ(list[9].text, "text 10");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].record, 11);
}

TEST(LoadTexts, MissingFileIsEmptySlotsUnreadableIsNoted) {
  TempFolder dir;
  std::vector<LoadNote> notes;
  EXPECT_EQ(LoadTextList(dir.File("SYSOP.INS"), &notes), TextList{});
  EXPECT_TRUE(notes.empty());
  std::filesystem::create_directory(dir.File("SYSOP.DAT"));  // unreadable as a file
  EXPECT_EQ(LoadSysopList(dir.File("SYSOP.DAT"), &notes), SysopList{});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].what.find("SYSOP.DAT"), std::string::npos);
}

// The game draws a slot of ten for each hit and miss: a sample slot left empty shows no text.
TEST(LoadTexts, SampleBoardFillsEverySlot) {
  for (const char* name : {"SYSOP.INS", "SYSOP.DNK"}) {
    std::vector<LoadNote> notes;
    TextList list = LoadTextList(std::string(SPLASH_SOURCE_DIR) + "/sample/" + name, &notes);
    EXPECT_TRUE(notes.empty()) << name;
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].number, std::to_string(i + 1)) << name;
      EXPECT_FALSE(list[i].text.empty()) << name << " slot " << i + 1;
    }
  }
}

TEST(AddDunks, ThreeRecordFileBecomesTenLines) {
  TempFolder dir;
  dir.Write("SYSOP.DAT", kThree);
  SysopList saved;
  ASSERT_TRUE(AddDunks(dir.File("SYSOP.DAT"), 2, 4, nullptr, &saved));
  std::string want =
      "\"1\",\"Joe\",\"Sysop\",12\r\n"
      "\"2\",\"Ann\",\"Co-Sysop\",7\r\n"
      "\"3\",\"Bob\",\"Tech, Nights\",0\r\n";
  for (int i = 4; i <= 10; ++i) want += "\"\",\"\",\"\",0\r\n";
  EXPECT_EQ(dir.Read("SYSOP.DAT"), want);
  EXPECT_EQ(saved[1].count, 7);
  EXPECT_TRUE(dir.Exists("SYSOP.LCK"));
}

TEST(AddDunks, KeepsFileModeAndLeavesNoTemporaryFile) {
  TempFolder dir;
  dir.Write("SYSOP.DAT", kThree);
  ::chmod(dir.File("SYSOP.DAT").c_str(), 0664);
  ASSERT_TRUE(AddDunks(dir.File("SYSOP.DAT"), 1, 1));
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("SYSOP.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // SYSOP.DAT and SYSOP.LCK
}

TEST(AddDunks, MissingFileIsCreatedWithTenRecords) {
  TempFolder dir;
  ASSERT_TRUE(AddDunks(dir.File("SYSOP.DAT"), 1, 5));
  SysopList back = LoadSysopList(dir.File("SYSOP.DAT"));
  EXPECT_EQ(back[0], (SysopEntry{"", "", "", 5}));
}

TEST(AddDunks, CountStopsAt32767) {
  TempFolder dir;
  dir.Write("SYSOP.DAT", "\"1\",\"Joe\",\"Sysop\",32765\r\n\"2\",\"Max\",\"Out\",32767\r\n");
  ASSERT_TRUE(AddDunks(dir.File("SYSOP.DAT"), 1, 5));
  ASSERT_TRUE(AddDunks(dir.File("SYSOP.DAT"), 2, 1));
  SysopList back = LoadSysopList(dir.File("SYSOP.DAT"));
  EXPECT_EQ(back[0].count, 32767);
  EXPECT_EQ(back[1].count, 32767);
  EXPECT_NE(dir.Read("SYSOP.DAT").find("\"Joe\",\"Sysop\",32767\r\n"), std::string::npos);
}

TEST(AddDunks, UnreadableFileIsNotOverwritten) {
  TempFolder dir;
  std::filesystem::create_directory(dir.File("SYSOP.DAT"));
  std::string error;
  EXPECT_FALSE(AddDunks(dir.File("SYSOP.DAT"), 1, 1, &error));
  EXPECT_NE(error.find("SYSOP.DAT"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("SYSOP.DAT")));
  EXPECT_FALSE(AddDunks(dir.File("SYSOP.DAT"), 11, 1, &error));
}

// Waits for a child, bounded: a stuck child is killed and fails the test.
int WaitChild(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 3000; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -2;
}

TEST(AddDunks, TwoNodesAtOnceKeepBothGamesHits) {
  TempFolder dir;
  dir.Write("SYSOP.DAT", kThree);
  const std::string path = dir.File("SYSOP.DAT");
  constexpr int kGames = 25;
  pid_t kids[2];
  for (pid_t& kid : kids) {
    kid = ::fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      bool ok = true;
      for (int g = 0; g < kGames; ++g) ok = AddDunks(path, 3, 2) && ok;
      ::_exit(ok ? 0 : 1);
    }
  }
  for (pid_t kid : kids) EXPECT_EQ(WaitChild(kid), 0);
  SysopList back = LoadSysopList(path);
  EXPECT_EQ(back[2].count, 2 * 2 * kGames);
  EXPECT_EQ(back[0].count, 12);
}

// The game's save and SPLEDIT's append take one lock: while one holds it the other waits, and
// then goes through.
std::string g_folder;
bool g_waited = false;

// Runs the other writer in a child while this one holds the lock; g_waited when it was still
// waiting a while later.
pid_t g_other = -1;
void StartOtherAndSeeItWait(bool append) {
  g_other = ::fork();
  if (g_other == 0) {
    // The holder's descriptor came along with the fork; a lock lasts while any copy is open.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    bool ok = append ? AppendExpression(g_folder + "/SYSOP.DNK", {"7", "Splash!"})
                     : AddDunks(g_folder + "/SYSOP.DAT", 1, 1);
    ::_exit(ok ? 0 : 1);
  }
  ::usleep(300 * 1000);
  int status = 0;
  g_waited = ::waitpid(g_other, &status, WNOHANG) == 0;
}

TEST(AddDunks, ASaveAndAnAppendWaitForEachOther) {
  {
    TempFolder dir;
    dir.Write("SYSOP.DAT", kThree);
    g_folder = dir.Path();
    files::SetBeforeRenameHook([] { StartOtherAndSeeItWait(true); });
    ASSERT_TRUE(AddDunks(dir.File("SYSOP.DAT"), 1, 2));
    files::SetBeforeRenameHook(nullptr);
    EXPECT_TRUE(g_waited) << "SPLEDIT's append waits for the save";
    EXPECT_EQ(WaitChild(g_other), 0);
    EXPECT_EQ(dir.Read("SYSOP.DNK"), "\"7\",\"Splash!\"\r\n");
  }
  {
    TempFolder dir;
    dir.Write("SYSOP.DAT", kThree);
    g_folder = dir.Path();
    {
      files::FileLock held(LockPathFor(dir.File("SYSOP.DNK")));  // as SPLEDIT holds it to append
      ASSERT_TRUE(held.Held()) << held.Error();
      StartOtherAndSeeItWait(false);
      EXPECT_TRUE(g_waited) << "the game's save waits for SPLEDIT";
      EXPECT_EQ(LoadSysopList(dir.File("SYSOP.DAT"))[0].count, 12);
    }
    EXPECT_EQ(WaitChild(g_other), 0);
    EXPECT_EQ(LoadSysopList(dir.File("SYSOP.DAT"))[0].count, 13);
  }
}

int Entries(const TempFolder& dir) {
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  return entries;
}

TEST(AddDunks, SaveKilledBeforeRenameLeavesOldFileIntact) {
  TempFolder dir;
  dir.Write("SYSOP.DAT", kThree);
  pid_t kid = ::fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    files::SetBeforeRenameHook([] { ::_exit(7); });
    AddDunks(dir.File("SYSOP.DAT"), 1, 5);
    ::_exit(0);
  }
  EXPECT_EQ(WaitChild(kid), 7);
  EXPECT_EQ(dir.Read("SYSOP.DAT"), kThree);
  EXPECT_EQ(Entries(dir), 3) << "the dead save's temporary file is left behind";
  // The dead writer held the lock only while alive: the next save goes through, and clears up.
  ASSERT_TRUE(AddDunks(dir.File("SYSOP.DAT"), 1, 1));
  EXPECT_EQ(LoadSysopList(dir.File("SYSOP.DAT"))[0].count, 13);
  EXPECT_EQ(Entries(dir), 2) << "SYSOP.DAT and SYSOP.LCK only";
}

// Several boards share one score file through the sysop's own links: every save goes to that
// file, under the lock beside it, and the links stay links.
TEST(AddDunks, ALinkedSysopDatIsSavedWhereItLeads) {
  TempFolder dir;
  std::filesystem::create_directories(dir.File("shared"));
  std::filesystem::create_directories(dir.File("node1"));
  std::filesystem::create_directories(dir.File("node2"));
  dir.Write("shared/SYSOP.DAT", kThree);
  std::filesystem::create_symlink("../shared/SYSOP.DAT", dir.File("node1/SYSOP.DAT"));
  std::filesystem::create_symlink(dir.File("shared/SYSOP.DAT"), dir.File("node2/sysop.dat"));
  ASSERT_TRUE(AddDunks(dir.File("node1/SYSOP.DAT"), 1, 2));
  ASSERT_TRUE(AddDunks(dir.File("node2/SYSOP.DAT"), 1, 3));
  EXPECT_EQ(LoadSysopList(dir.File("shared/SYSOP.DAT"))[0].count, 17);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("node1/SYSOP.DAT")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("node2/sysop.dat")));
  EXPECT_TRUE(dir.Exists("shared/SYSOP.LCK"));
  EXPECT_FALSE(dir.Exists("node1/SYSOP.LCK"));
  EXPECT_FALSE(dir.Exists("node2/SYSOP.LCK"));
  EXPECT_EQ(LoadSysopList(dir.File("node2/SYSOP.DAT"))[0].count, 17) << "each node reads the shared file";
}

// A SYSOP.DAT link another user planted in a folder others can write is neither shown nor written.
TEST(AddDunks, APlantedLinkIsNeitherReadNorWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  TempFolder dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  dir.Write("secret", "\"1\",\"root\",\"only\",5\r\n");
  std::filesystem::create_symlink(dir.File("secret"), dir.File("SYSOP.DAT"));
  ASSERT_EQ(::lchown(dir.File("SYSOP.DAT").c_str(), 65534, 65534), 0);
  std::vector<LoadNote> notes;
  EXPECT_EQ(LoadSysopList(dir.File("SYSOP.DAT"), &notes), SysopList{});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].what.find("not followed"), std::string::npos) << notes[0].what;
  std::string error;
  EXPECT_FALSE(AddDunks(dir.File("SYSOP.DAT"), 1, 1, &error));
  EXPECT_NE(error.find("not followed"), std::string::npos) << error;
  EXPECT_EQ(dir.Read("secret"), "\"1\",\"root\",\"only\",5\r\n");
  EXPECT_FALSE(dir.Exists("SYSOP.LCK"));
}

TEST(AppendExpression, AddsAfterExistingRecordsWithoutGluingOrHiding) {
  struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"missing file is created", "", "\"7\",\"Splash!\"\r\n"},
      {"after a complete line", "\"1\",\"Glub\"\r\n", "\"1\",\"Glub\"\r\n\"7\",\"Splash!\"\r\n"},
      {"unfinished last line is ended", "1,Glub", "1,Glub\r\n\"7\",\"Splash!\"\r\n"},
      {"end mark ^Z is dropped", "\"1\",\"Glub\"\r\n\x1a", "\"1\",\"Glub\"\r\n\"7\",\"Splash!\"\r\n"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    if (!c.before.empty()) dir.Write("SYSOP.DNK", c.before);
    ASSERT_TRUE(AppendExpression(dir.File("SYSOP.DNK"), {"7", "Splash!"})) << c.name;
    EXPECT_EQ(dir.Read("SYSOP.DNK"), c.after) << c.name;
  }
}

TEST(ListExpressions, ShowsWhatCanBeReadAndFlagsACutShortRecord) {
  TempFolder dir;
  bool missing = false, cut = true;
  EXPECT_TRUE(ListExpressions(dir.File("SYSOP.DNK"), &missing, &cut).empty());
  EXPECT_TRUE(missing);
  EXPECT_FALSE(cut);
  std::string bytes;
  for (int i = 1; i <= 11; ++i) bytes += WrittenTextRecord({std::to_string(i), "x"});
  dir.Write("SYSOP.DNK", bytes + "\r\n12\r\n");
  std::vector<TextEntry> all = ListExpressions(dir.File("SYSOP.DNK"), &missing, &cut);
  EXPECT_FALSE(missing);
  EXPECT_TRUE(cut);
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(all[10], (TextEntry{"11", "x"}));
  EXPECT_EQ(all[11], (TextEntry{"12", ""}));
}

TEST(LockPathFor, SitsBesideTheData) {
  EXPECT_EQ(LockPathFor("/bbs/door/SYSOP.DAT"), "/bbs/door/SYSOP.LCK");
  EXPECT_EQ(LockPathFor("SYSOP.DNK"), "SYSOP.LCK");
}

}  // namespace
}  // namespace gamedata

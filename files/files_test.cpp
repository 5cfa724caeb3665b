#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "files/lock.h"
#include "files/paths.h"
#include "files/read.h"
#include "files/replace.h"
#include "tests/support/temp_folder.h"

namespace files {
namespace {

using testing_support::TempFolder;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(t.File("Doors/Splash"));
    t.Write("Doors/Splash/Sysop.Dat", "data");
    t.Write("Doors/Splash/DOORCONF.CFG", "cfg");
  }
  TempFolder t;
};

TEST_F(FilesTest, ResolvesEveryComponentIgnoringCase) {
  struct Case {
    const char* name;
    std::string written;
    std::string expected;
  } cases[] = {
      {"as written", "Doors/Splash/Sysop.Dat", "Doors/Splash/Sysop.Dat"},
      {"upper-cased command line", "DOORS/SPLASH/SYSOP.DAT", "Doors/Splash/Sysop.Dat"},
      {"lower-cased config", "doors/splash/doorconf.cfg", "Doors/Splash/DOORCONF.CFG"},
      {"trailing blank", "doors/splash/sysop.dat ", "Doors/Splash/Sysop.Dat"},
      {"trailing CR and blanks", "doors/splash/sysop.dat  \r", "Doors/Splash/Sysop.Dat"},
      {"backslashes", "DOORS\\SPLASH\\SYSOP.DAT", "Doors/Splash/Sysop.Dat"},
      {"dot and dot-dot", "DOORS/./SPLASH/../SPLASH/SYSOP.DAT", "Doors/./Splash/../Splash/Sysop.Dat"},
      {"missing file keeps its name", "DOORS/SPLASH/NEW.DAT", "Doors/Splash/NEW.DAT"},
      {"below a missing folder", "DOORS/NONE/SYSOP.DAT", "Doors/NONE/SYSOP.DAT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolvePath(t.Path() + "/" + c.written), t.Path() + "/" + c.expected) << c.name;
  }
}

TEST_F(FilesTest, RelativeNamesAndDriveLetters) {
  ASSERT_EQ(chdir(t.Path().c_str()), 0);
  EXPECT_EQ(ResolvePath("doors/SPLASH/sysop.dat"), "Doors/Splash/Sysop.Dat");
  EXPECT_EQ(ResolvePath("C:" + t.Path() + "\\DOORS\\SPLASH\\SYSOP.DAT"), t.File("Doors/Splash/Sysop.Dat"));
  ASSERT_EQ(chdir("/"), 0);
}

TEST_F(FilesTest, SeveralCaseMatchesPreferExactElseFirstSorted) {
  t.Write("Doors/Splash/sysop.dat", "lower");
  EXPECT_EQ(ResolvePath(t.File("Doors/Splash/sysop.dat")), t.File("Doors/Splash/sysop.dat"));
  EXPECT_EQ(ResolvePath(t.File("Doors/Splash/SYSOP.DAT")), t.File("Doors/Splash/Sysop.Dat"));
}

TEST_F(FilesTest, FileExistsAsTheOldDirectorySearch) {
  struct Case {
    std::string name;
    bool expected;
  } cases[] = {
      {"DOORS/SPLASH/SYSOP.DAT", true},
      {"DOORS/SPLASH/SYSOP.DAT ", true},
      {"DOORS/SPLASH", true},              // a folder matches too
      {"DOORS/SPLASH/NOSUCH.DAT", false},  // file not found
      {"DOORS/NOSUCH/SYSOP.DAT", true},    // path not found was not "missing"
      {"DOORS/SPLASH/*.DAT", true},
      {"DOORS/SPLASH/SYS?P.*", true},
      {"DOORS/SPLASH/*.TXT", false},
      {"DOORS/SPLASH/DOORCONF.*", true},
      {"DOORS/S*/SYSOP.DAT", false},  // glob through folders is case-sensitive
      {"Doors/S*/Sysop.Dat", true},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(t.Path() + "/" + c.name), c.expected) << c.name;
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("  "));
}

TEST_F(FilesTest, ReadWholeFileKeepsEveryByteAndRefusesFolders) {
  std::string bytes(
      "a\0b\r\n\x1a"
      "tail",
      10);
  t.Write("bin", bytes);
  std::string out, error;
  ASSERT_TRUE(ReadWholeFile(t.File("BIN"), out));
  EXPECT_EQ(out, bytes);
  // Larger than a read's piece: every piece in order.
  std::string big;
  for (int i = 0; i < 3 * 4096 + 1001; ++i) big.push_back(static_cast<char>(i * 7 % 256));
  t.Write("big", big);
  ASSERT_TRUE(ReadWholeFile(t.File("BIG"), out));
  EXPECT_TRUE(out == big) << out.size();

  EXPECT_FALSE(ReadWholeFile(t.File("Doors"), out, &error));
  EXPECT_EQ(error, t.File("Doors") + ": is a folder");
  EXPECT_FALSE(ReadWholeFile(t.File("none"), out, &error));
  EXPECT_EQ(error, t.File("none") + ": No such file or directory");
  bool missing = false;
  ASSERT_TRUE(ReadWholeFile(t.File("none"), out, &error, &missing)) << "missing is empty when asked";
  EXPECT_TRUE(missing);
  EXPECT_EQ(out, "");
}

TEST_F(FilesTest, ReadWholeFileRefusesAFifoWithoutWaitingForAWriter) {
  // Nobody ever opens the FIFO for writing: a read that waited for a writer would hang here.
  ASSERT_EQ(mkfifo(t.File("TITLEG").c_str(), 0644), 0);
  std::string out, error;
  EXPECT_FALSE(ReadWholeFile(t.File("titleg"), out, &error));
  EXPECT_EQ(error, t.File("TITLEG") + ": is not a plain file");
}

TEST_F(FilesTest, AtomicReplaceKeepsModeAndLeavesNoTemporary) {
  std::string f = t.File("Doors/Splash/Sysop.Dat");
  ASSERT_EQ(chmod(f.c_str(), 0640), 0);
  ASSERT_TRUE(AtomicReplace(t.File("DOORS/SPLASH/SYSOP.DAT"), "new contents"));
  EXPECT_EQ(t.Read("Doors/Splash/Sysop.Dat"), "new contents");
  struct stat st {};
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  ASSERT_TRUE(AtomicReplace(t.File("fresh"), "x", nullptr, 0600));
  ASSERT_EQ(stat(t.File("fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(t.File("Doors/Splash"))) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST_F(FilesTest, AtomicReplaceThroughALinkKeepsTheLink) {
  std::filesystem::create_symlink(t.File("Doors/Splash/Sysop.Dat"), t.File("link.dat"));
  ASSERT_TRUE(AtomicReplace(t.File("link.dat"), "via link"));
  EXPECT_TRUE(std::filesystem::is_symlink(t.File("link.dat")));
  EXPECT_EQ(t.Read("Doors/Splash/Sysop.Dat"), "via link");
}

TEST_F(FilesTest, FailedWriteLeavesTheOldFileWhole) {
  // A file size limit makes the write itself fail, as a full disk would.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {
      4, 4
    };
    setrlimit(RLIMIT_FSIZE, &lim);
    std::string error;
    bool ok = AtomicReplace(t.File("Doors/Splash/Sysop.Dat"), std::string(100, 'x'), &error);
    _exit(!ok && !error.empty() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(t.Read("Doors/Splash/Sysop.Dat"), "data");
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(t.File("Doors/Splash"))) ++entries;
  EXPECT_EQ(entries, 2);

  std::string error;
  EXPECT_FALSE(AtomicReplace(t.File("nofolder/x.dat"), "x", &error));
  EXPECT_FALSE(error.empty());
}

// A clock whose pauses take no time.
struct PausingClock : MonotonicClock {
  int64_t MonotonicMs() const override { return now; }
  void Pause(int ms) override {
    now += ms;
    longestPause = std::max(longestPause, ms);
  }
  int64_t now = 0;
  int longestPause = 0;
};

TEST_F(FilesTest, FileLockExcludesASecondHolder) {
  std::string lock = t.File("sysop.lck");
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FileLock held(lock);
    char b = held.Held() ? 1 : 0;
    [[maybe_unused]] ssize_t w = write(ready[1], &b, 1);
    [[maybe_unused]] ssize_t r = read(release[0], &b, 1);
    _exit(0);
  }
  char b = 0;
  ASSERT_EQ(read(ready[0], &b, 1), 1);
  ASSERT_EQ(b, 1);
  {
    FileLock second(lock, 200);
    EXPECT_FALSE(second.Held());
  }
  {
    // The wait is read on the clock handed in: a fake one runs the whole ten seconds at once.
    PausingClock clock;
    FileLock timed(lock, 10000, {}, clock);
    EXPECT_FALSE(timed.Held());
    EXPECT_NE(timed.Error().find("still locked by another program after 10 seconds"), std::string::npos)
        << timed.Error();
    EXPECT_GE(clock.now, 10000);
    EXPECT_LE(clock.now, 10000 + 20);
    EXPECT_LE(clock.longestPause, 20) << "a waiting lock looks again at least every 20 ms";
  }
  b = 0;
  ASSERT_EQ(write(release[1], &b, 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  FileLock after(lock, 2000);
  EXPECT_TRUE(after.Held());
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

}  // namespace
}  // namespace files

#include "input/sysop_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "frame/door.h"
#include "input/line_input.h"
#include "output/output_primitives.h"
#include "platform/sysop_terminal.h"
#include "tests/support/fakes.h"

namespace input {
namespace {

using testing_support::ExitStatusOf;
using testing_support::TestDoor;
namespace fs = std::filesystem;

TEST(SysopKey, Toggles) {
  using S = frame::DoorState;
  struct Case {
    const char* name;
    const std::string& key;
    int S::*flag;
    int S::*other;  // the second flag the key may touch
    int flagBefore, otherBefore, flagAfter, otherAfter;
  } cases[] = {
      {"F3 on", platform::keys::F3, &S::PrinterOn, &S::PageBell, 0, -1, -1, -1},
      {"F3 off", platform::keys::F3, &S::PrinterOn, &S::PageBell, -1, 0, 0, 0},
      {"F4", platform::keys::F4, &S::PageBell, &S::PrinterOn, 0, 0, -1, 0},
      {"F7", platform::keys::F7, &S::CallerAlarm, &S::PrinterOn, -1, 0, 0, 0},
      {"Alt-N on clears Alt-X", platform::keys::AltN, &S::SysopNext, &S::ExitToDos, 0, -1, -1, 0},
      {"Alt-N off", platform::keys::AltN, &S::SysopNext, &S::ExitToDos, -1, 0, 0, 0},
      {"Alt-X on clears Alt-N", platform::keys::AltX, &S::ExitToDos, &S::SysopNext, 0, -1, -1, 0},
      {"Alt-X off, both off", platform::keys::AltX, &S::ExitToDos, &S::SysopNext, -1, -1, 0, 0},
      {"an odd value stays, and so does the pair", platform::keys::AltX, &S::ExitToDos, &S::SysopNext, 1, -1,
       1, -1},
      {"F10 is line input's own", platform::keys::F10, &S::PrinterOn, &S::PageBell, 0, 0, 0, 0},
      {"F1 is no sysop key", std::string{'\0', char(59)}, &S::PrinterOn, &S::PageBell, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TestDoor t;
    t.door.st.*c.flag = c.flagBefore;
    t.door.st.*c.other = c.otherBefore;
    int64_t deadline = 77;
    HandleSysopKey(t.door.keys, c.key, deadline);
    EXPECT_EQ(t.door.st.*c.flag, c.flagAfter) << c.name;
    EXPECT_EQ(t.door.st.*c.other, c.otherAfter) << c.name;
    EXPECT_EQ(deadline, 77) << c.name;
  }
}

TEST(SysopKey, StatusLineShowsTheFlag) {
  TestDoor t;
  int64_t deadline = 0;
  HandleSysopKey(t.door.keys, platform::keys::F3, deadline);
  EXPECT_NE(t.ScreenRow(24).find("(P)"), std::string::npos) << t.ScreenRow(24);
  HandleSysopKey(t.door.keys, platform::keys::F7, deadline);
  EXPECT_NE(t.ScreenRow(24).find("(PA)"), std::string::npos) << t.ScreenRow(24);
  HandleSysopKey(t.door.keys, platform::keys::F3, deadline);
  EXPECT_NE(t.ScreenRow(24).find("(A)"), std::string::npos) << t.ScreenRow(24);
}

TEST(SysopKey, F8SendsTheCallerBack) {
  TestDoor t;
  auto line = t.ConnectCaller();
  int64_t deadline = 0;
  EXPECT_EQ(ExitStatusOf([&] { HandleSysopKey(t.door.keys, platform::keys::F8, deadline); }), 0);
  EXPECT_EQ(line->sent.rfind("\r\n\r\n\r\nSysop requested you return to PCBoard...\a\r\nClosing Door", 0), 0u)
      << line->sent;
  EXPECT_GT(t.RowWith("Sysop requested you return to PCBoard..."), 0);
  EXPECT_TRUE(t.door.dropFileWritten);
}

// The shell runs in a folder of its own: the screen save file lands in the current directory.
// A door whose sysop turned the shell on (SPLASH_SHELL=on).
struct ShellOnDoor : TestDoor {
  ShellOnDoor() { settings.shellOn = true; }
};

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/splash-shell-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A screen with something on every row, the status line included.
  static void Fill(TestDoor& t) {
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col)
        t.door.video.At(row, col) = {uint8_t('A' + (row + col) % 26), uint8_t(row)};
    EXPECT_EQ(console::WinLocate(t.door.win, 1, 1, 1), 0);
  }
  fs::path old_, dir_;
};

TEST_F(Shell, SavesTheScreenPausesTheLineAndComesBack) {
  ShellOnDoor t;
  auto line = t.ConnectCaller();
  t.door.st.VideoSegment = 0xB800;
  Fill(t);
  platform::VideoBuffer atSave;
  std::string file;
  bool suspended = false;
  size_t sentBeforeShell = 0;
  mode_t mode = 0;
  t.terminal.onShell = [&] {
    atSave = t.door.video;
    file = Read("HW40.BSV");
    struct stat st {};
    if (stat("HW40.BSV", &st) == 0) mode = st.st_mode & 07777;
    suspended = line->suspended;
    sentBeforeShell = line->sent.size();
    // Whatever the shell did to the cells, the file brings them back.
    t.door.video.Fill({'?', 0x4F});
    t.clock.Advance(10 * 1000);
  };
  int64_t deadline = 0;
  HandleSysopKey(t.door.keys, platform::keys::F5, deadline);

  EXPECT_EQ(t.terminal.shellRuns, 1);
  ASSERT_EQ(file.size(), 4007u);
  EXPECT_EQ(file.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
  for (size_t i = 0; i < 2000; ++i) {
    ASSERT_EQ(uint8_t(file[7 + 2 * i]), atSave.CellAt(i).ch) << i;
    ASSERT_EQ(uint8_t(file[8 + 2 * i]), atSave.CellAt(i).attr) << i;
  }
  EXPECT_EQ(mode, 0600u);
  EXPECT_TRUE(suspended);
  EXPECT_FALSE(line->suspended);
  EXPECT_TRUE(line->sentWhileSuspended.empty());
  EXPECT_FALSE(fs::exists("HW40.BSV"));

  // Below the two messages the screen is as it was, status line included.
  int thanks = t.RowWith("Thank you for waiting!");
  ASSERT_GT(thanks, 0);
  for (int row = thanks + 2; row <= 25; ++row) EXPECT_EQ(t.ScreenRow(row), atSave.RowText(row)) << row;
  EXPECT_EQ(t.door.video.At(25, 1), atSave.At(25, 1));
  EXPECT_EQ(line->sent.substr(sentBeforeShell), "\r\n\r\nThank you for waiting!\r\n");
  EXPECT_NE(line->sent.find("\r\n\r\nSysop has exited to DOS, please wait...\r\n"), std::string::npos);
  EXPECT_EQ(deadline, t.clock.MonotonicMs() + 300 * 1000);
}

TEST_F(Shell, APlantedLinkIsNotFollowed) {
  ShellOnDoor t;
  Fill(t);
  std::ofstream("victim") << "keep";
  fs::create_symlink("victim", "HW40.BSV");
  platform::VideoBuffer before;
  t.terminal.onShell = [&] {
    before = t.door.video;
    t.door.video.Fill({'?', 0x4F});
  };
  int64_t deadline = 0;
  HandleSysopKey(t.door.keys, platform::keys::F5, deadline);
  EXPECT_EQ(t.terminal.shellRuns, 1);
  EXPECT_EQ(Read("victim"), "keep");
  EXPECT_TRUE(fs::is_symlink("HW40.BSV"));
  // The screen came back from memory, and one line says why the file was not used.
  EXPECT_GT(t.RowWith("Cannot write HW40.BSV"), 0);
  EXPECT_EQ(t.ScreenRow(25), before.RowText(25));
}

// A plain file another user left at the name in a writable game folder, and keeps open: the
// screen goes into a new file of the door's own, never into hers.
TEST_F(Shell, APlantedPlainFileIsNeverReused) {
  ShellOnDoor t;
  Fill(t);
  std::ofstream("HW40.BSV") << "planted";
  ASSERT_EQ(::chmod("HW40.BSV", 0666), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown("HW40.BSV", 65534, 65534), 0);
  }
  int hers = ::open("HW40.BSV", O_RDWR);
  ASSERT_GE(hers, 0);
  struct stat planted {};
  ASSERT_EQ(::fstat(hers, &planted), 0);
  struct stat during {};
  t.terminal.onShell = [&] {
    ASSERT_EQ(::stat("HW40.BSV", &during), 0);
    t.door.video.Fill({'?', 0x4F});
  };
  int64_t deadline = 0;
  HandleSysopKey(t.door.keys, platform::keys::F5, deadline);
  EXPECT_EQ(t.terminal.shellRuns, 1);
  EXPECT_NE(during.st_ino, planted.st_ino) << "a new file";
  EXPECT_EQ(during.st_uid, ::geteuid());
  EXPECT_EQ(during.st_mode & 07777, 0600u);
  char buf[16] = {};
  EXPECT_EQ(::pread(hers, buf, sizeof buf, 0), 7);
  EXPECT_EQ(std::string(buf), "planted") << "nothing of the screen reached her file";
  ::close(hers);
  EXPECT_EQ(t.RowWith("Cannot"), 0) << "the screen came back from the door's own file";
  EXPECT_FALSE(fs::exists("HW40.BSV"));
}

TEST_F(Shell, AFileTheDoorCannotReadBackLeavesTheScreenFromMemory) {
  ShellOnDoor t;
  Fill(t);
  platform::VideoBuffer before;
  t.terminal.onShell = [&] {
    before = t.door.video;
    std::ofstream("HW40.BSV", std::ios::trunc) << "junk";
  };
  int64_t deadline = 0;
  HandleSysopKey(t.door.keys, platform::keys::F5, deadline);
  EXPECT_EQ(t.ScreenRow(25), before.RowText(25));
  EXPECT_GT(t.RowWith("Cannot read HW40.BSV"), 0);
  EXPECT_FALSE(fs::exists("HW40.BSV"));
}

TEST_F(Shell, OffUnlessTurnedOnOneLineLocallyAndNothingElse) {
  // Which values of SPLASH_SHELL turn it on is the settings' own test.
  {
    TestDoor t;
    auto line = t.ConnectCaller();
    output::DoorPrint(t.door.screen, "Sysop you want to Dunk? ", 0, 0, 14);
    size_t sent = line->sent.size();
    int64_t deadline = 77;
    HandleSysopKey(t.door.keys, platform::keys::F5, deadline);
    EXPECT_EQ(t.terminal.shellRuns, 0);
    EXPECT_EQ(line->sent.size(), sent) << " the caller is told nothing";
    EXPECT_FALSE(line->suspended);
    EXPECT_FALSE(fs::exists("HW40.BSV"));
    EXPECT_EQ(deadline, 77);
    int row = t.RowWith("The sysop's shell is off (SPLASH_SHELL=on turns it on).");
    EXPECT_GT(row, 0);
    EXPECT_EQ(t.RowWith("Sysop has exited to DOS"), 0);
    EXPECT_EQ(t.ScreenRow(row).rfind("The sysop's shell", 0), 0u) << " a line of its own";
    EXPECT_EQ(t.log.Count("The sysop's shell is off"), 1) << " and in the log";
  }
  ShellOnDoor t;
  int64_t deadline = 0;
  HandleSysopKey(t.door.keys, platform::keys::F5, deadline);
  EXPECT_EQ(t.terminal.shellRuns, 1);
}

TEST_F(Shell, FromAWaitingInputTheInactivityPeriodStartsAgain) {
  ShellOnDoor t;
  int64_t start = t.clock.MonotonicMs();
  t.terminal.Key(platform::keys::F5, start + 250 * 1000);
  t.terminal.Keys("\r", start + 500 * 1000);  // 250 s after the shell: still in time
  GetInput(t.door.keys, "", 0, 7);
  EXPECT_EQ(t.terminal.shellRuns, 1);
}

}  // namespace
}  // namespace input

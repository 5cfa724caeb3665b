#include "platform/event_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fault_restore.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

class FixedClock : public Clock {
 public:
  WallTime Now() const override { return {2026, 12, 23, 9, 5, 7}; }
  int64_t MonotonicMs() const override { return 0; }
  void Pause(int) override {}
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(EventLog, FileLineIsStampedAndOneLine) {
  EXPECT_EQ(LogFileLine({2026, 1, 2, 3, 4, 5}, 42, "node 1: SYSOP.DAT: Permission denied"),
            "2026-01-02 03:04:05 splash[42]: node 1: SYSOP.DAT: Permission denied\n");
  // A name from a drop file cannot split the line or send codes to whoever reads the log.
  EXPECT_EQ(LogFileLine({2026, 1, 2, 3, 4, 5}, 1, "caller A\r\nB\x1b[2J"),
            "2026-01-02 03:04:05 splash[1]: caller A??B?[2J\n");
  // C1 controls, raw (0x9B is CSI on an 8-bit terminal) and in UTF-8 (C2 80 to C2 9F): one '?'
  // each. U+00A0 and up, and CP437's letters from 0xA0, stay.
  EXPECT_EQ(LogFileLine({2026, 1, 2, 3, 4, 5}, 1,
                        "a\x9b"
                        "2Jb\xc2\x9b"
                        "2Jc\x80\x9f\xc2\x80\xc2\xa0\xa0\xc2"),
            "2026-01-02 03:04:05 splash[1]: a?2Jb?2Jc???\xc2\xa0\xa0\xc2\n");
}

TEST(EventLog, FileIsCreatedPrivateAndAppendedTo) {
  testing_support::TempFolder folder;
  FixedClock clock;
  const std::string path = folder.File("splash.log");
  folder.Write("splash.log", "an earlier line\n");
  ::chmod(path.c_str(), 0644);
  {
    SystemLog log(clock, path.c_str());
    log.Write("first");
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "an existing file keeps its mode";

  const std::string fresh = folder.File("new.log");
  {
    SystemLog log(clock, fresh.c_str());
    log.Write("one");
    log.Write("two");
  }
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::vector<std::string> lines = Lines(folder.Read("new.log"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("2026-12-23 09:05:07 splash[", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("]: two")) << lines[1];
  EXPECT_EQ(Lines(folder.Read("splash.log")).size(), 2u);
}

TEST(EventLog, NodesSharingOneFileNeverMixLines) {
  testing_support::TempFolder folder;
  const std::string path = folder.File("shared.log");
  const std::string body(300, 'x');
  constexpr int kWriters = 4, kLines = 200;
  std::vector<pid_t> kids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FixedClock clock;
      SystemLog log(clock, path.c_str());
      for (int i = 0; i < kLines; ++i) log.Write("writer " + std::to_string(w) + " " + body);
      ::_exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  std::vector<std::string> lines = Lines(folder.Read("shared.log"));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kWriters * kLines));
  for (const std::string& l : lines) ASSERT_TRUE(l.ends_with(" " + body)) << l;
}

TEST(EventLog, AFileThatCannotBeOpenedLeavesTheSystemLog) {
  FixedClock clock;
  SystemLog log(clock, "/nonexistent-folder/splash.log");
  log.Write("still goes to syslog");  // and must not throw or crash
}

// What another user can leave at the log's name: the door neither waits on it nor writes where
// it leads, and the game goes on without the file.
TEST(EventLog, AFifoOrAPlantedLinkIsNeverTheLog) {
  testing_support::TempFolder folder;
  FixedClock clock;
  const std::string fifo = folder.File("fifo.log");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  {
    SystemLog log(clock, fifo.c_str());  // no reader: a plain open would wait here for ever
    log.Write("not into a pipe");
  }
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    SystemLog log(clock, fifo.c_str());  // with a reader: opened, and refused as not a plain file
    log.Write("not into a pipe");
  }
  char buf[64];
  EXPECT_EQ(::read(reader, buf, sizeof buf), 0) << "nothing was written";
  ::close(reader);

  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  folder.Write("secret", "root only\n");
  for (const char* planted : {"link.log", "dir/splash.log"}) {
    const std::string name = folder.File(planted);
    // At the name itself, or a folder link on the way.
    std::string link = std::string(planted) == "link.log" ? name : folder.File("dir");
    std::string to = std::string(planted) == "link.log" ? folder.File("secret") : folder.Path();
    std::filesystem::create_symlink(to, link);
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    {
      SystemLog log(clock, name.c_str());
      log.Write("caller chose this name");
    }
    EXPECT_EQ(folder.Read("secret"), "root only\n") << planted;
    EXPECT_FALSE(folder.Exists("splash.log")) << planted << ": nothing created where it leads";
  }
}

// A disk that takes only part of a line: the part is taken back, so the next line is whole and
// starts a line of its own.
TEST(EventLog, ALineCutShortIsTakenBack) {
  testing_support::TempFolder folder;
  const std::string path = folder.File("full.log");
  folder.Write("full.log", "an earlier line\n");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FixedClock clock;
    std::signal(SIGXFSZ, SIG_IGN);
    SystemLog log(clock, path.c_str());
    struct rlimit full {};
    ::getrlimit(RLIMIT_FSIZE, &full);
    struct rlimit small = full;
    small.rlim_cur = 16 + 40;  // room for 40 bytes of the next line
    ::setrlimit(RLIMIT_FSIZE, &small);
    log.Write(std::string(100, 'x'));
    log.Write(std::string(100, 'y'));
    ::setrlimit(RLIMIT_FSIZE, &full);
    log.Write("room again");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  std::vector<std::string> lines = Lines(folder.Read("full.log"));
  ASSERT_EQ(lines.size(), 2u) << folder.Read("full.log");
  EXPECT_EQ(lines[0], "an earlier line");
  EXPECT_TRUE(lines[1].ends_with("]: room again")) << lines[1];
}

// Standard error pointed at a descriptor for the length of one check.
class StderrAs {
 public:
  explicit StderrAs(int fd) : saved_(::dup(2)) { ::dup2(fd, 2); }
  ~StderrAs() {
    ::dup2(saved_, 2);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(EventLog, StandardErrorOnTheCallersLineIsRecognised) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::string device = ::ttyname(slave);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const std::string fdName = "fd:" + std::to_string(slave);
  {
    StderrAs err(slave);
    EXPECT_TRUE(StandardErrorIsCallerLine({fdName}));
    EXPECT_TRUE(StandardErrorIsCallerLine({device}));
    EXPECT_FALSE(StandardErrorIsCallerLine({"/dev/null"}));
    EXPECT_FALSE(StandardErrorIsCallerLine({}));
  }
  {
    StderrAs err(pipeFds[1]);
    EXPECT_FALSE(StandardErrorIsCallerLine({fdName, device, "-"})) << "a board's log pipe";
  }
  {
    StderrAs err(sockets[0]);
    EXPECT_TRUE(StandardErrorIsCallerLine({})) << "a socket on stderr is a caller's connection";
  }
  for (int fd : {master, slave, pipeFds[0], pipeFds[1], sockets[0], sockets[1]}) ::close(fd);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A log opened and closed while the program's own is open (a fault report's) hands the crash
// line back to the program's file.
TEST(EventLogDeathTest, ACrashLineGoesToTheProgramsLogFile) {
  testing_support::TempFolder folder;
  FixedClock clock;
  const std::string mine = folder.File("splash.log"), other = folder.File("other.log");
  SystemLog log(clock, mine.c_str());
  { SystemLog passing(clock, other.c_str()); }
  EXPECT_EXIT(
      {
        InstallFaultHandlers(6);
        raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(6), "internal failure");
  EXPECT_NE(folder.Read("splash.log").find("internal failure: SIGSEGV"), std::string::npos);
  EXPECT_EQ(folder.Read("other.log"), "");
}

}  // namespace
}  // namespace platform

#include "platform/sysop_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/curses_terminal.h"
#include "tests/support/settings.h"

namespace platform {
namespace {

// The sysop's terminal played by a pty: what the door draws is read from the master by a
// thread (a full repaint can be larger than the pty holds), keys are written to it.
class TerminalOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize ws {
      25, 80, 0, 0
    };
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    reader = std::thread([this] {
      while (!stop) {
        struct pollfd p {
          master, POLLIN, 0
        };
        if (poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard<std::mutex> lock(mu);
        out.append(buf, static_cast<size_t>(n));
      }
    });
    term = OpenCursesTerminal(dup(slave), "xterm");
  }
  void TearDown() override {
    term.reset();
    stop = true;
    reader.join();
    close(master);
    close(slave);
  }
  // Output seen so far, waiting (bounded) until it contains what is expected.
  std::string OutputWith(const std::string& want) {
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard<std::mutex> lock(mu);
        if (out.find(want) != std::string::npos) return out;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> lock(mu);
    return out;
  }
  void ClearOutput() {
    std::lock_guard<std::mutex> lock(mu);
    out.clear();
  }
  std::string KeyAfterTyping(const std::string& bytes) {
    EXPECT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    for (int i = 0; i < 200; ++i) {
      std::string k = term->LocalKey();
      if (!k.empty()) return k;
      struct pollfd p {
        term->KeyFd(), POLLIN, 0
      };
      poll(&p, 1, 10);
    }
    return "";
  }
  int master = -1, slave = -1;
  struct termios before {};
  std::thread reader;
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::string out;
  std::unique_ptr<SysopTerminal> term;
};

TEST_F(TerminalOnPty, OpensOnAKnownTerminalOnly) {
  ASSERT_TRUE(term->Attached());
  EXPECT_GE(term->KeyFd(), 0);
  EXPECT_FALSE(OpenCursesTerminal(dup(slave), "no-such-terminal-type")->Attached());
  EXPECT_FALSE(OpenCursesTerminal(dup(slave), "")->Attached());
  EXPECT_FALSE(OpenCursesTerminal(-1, "xterm")->Attached());
}

TEST_F(TerminalOnPty, PresentShowsCp437AsUnicodeAndOnlyChanges) {
  VideoBuffer v;
  v.At(1, 1) = {0xC9, 0x1F};
  v.At(1, 2) = {0xCD, 0x1F};
  v.At(2, 5) = {'Q', 0x0E};
  v.At(3, 1) = {0, 7};  // NUL shows blank
  v.generation = 1;
  term->Present(v);
  std::string shown = OutputWith("Q");
  EXPECT_NE(shown.find("\u2554\u2550"), std::string::npos);
  EXPECT_NE(shown.find("Q"), std::string::npos);

  ClearOutput();
  term->Present(v);  // same generation: nothing to do
  v.At(10, 10) = {'Z', 7};
  v.generation = 2;
  term->Present(v);
  v.At(10, 11) = {'Y', 7};
  v.generation = 3;
  term->Present(v);  // right after a frame: gathered, drawn with the next one
  // The wait draws what was gathered once the frame is due, waking for it if need be.
  PollWaiter waiter;
  for (int i = 0; i < 10; ++i) {
    std::vector<WaitFd> fds;
    term->WaitFds(fds);
    waiter.Wait(fds, 20);
  }
  shown = OutputWith("Y");
  EXPECT_NE(shown.find("Z"), std::string::npos);
  EXPECT_NE(shown.find("Y"), std::string::npos);
  EXPECT_EQ(shown.find("Q"), std::string::npos) << "unchanged cells were drawn again";
}

TEST_F(TerminalOnPty, SmallTerminalShowsWhatFitsAndGrowingRepaintsAll) {
  struct winsize small {
    10, 40, 0, 0
  };
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &small), 0);
  raise(SIGWINCH);  // the pty is not our controlling terminal, so tell curses ourselves
  EXPECT_EQ(term->LocalKey(), "");
  VideoBuffer v;
  v.At(25, 80) = {'E', 7};
  v.At(5, 5) = {'W', 7};
  v.cursorRow = 25;
  v.cursorCol = 80;
  v.generation = 1;
  term->Present(v);
  EXPECT_EQ(OutputWith("W").find('E'), std::string::npos);

  ClearOutput();
  struct winsize full {
    25, 80, 0, 0
  };
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &full), 0);
  raise(SIGWINCH);
  EXPECT_EQ(term->LocalKey(), "");
  std::string shown = OutputWith("E");
  EXPECT_NE(shown.find('E'), std::string::npos);
  EXPECT_NE(shown.find('W'), std::string::npos);
}

TEST_F(TerminalOnPty, KeysArriveAsPcCodes) {
  struct {
    const char* name;
    std::string typed;
    std::string expected;
  } cases[] = {
      {"F3", "\x1bOR", keys::F3},     {"F10", "\x1b[21~", keys::F10},
      {"Alt-X", "\x1bx", keys::AltX}, {"Alt-N", "\x1bn", keys::AltN},
      {"enter", "\r", "\r"},          {"backspace", "\x7f", "\b"},
      {"Ctrl-C", "\x03", "\x03"},     {"UTF-8 letter", "\xc3\xa9", "\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyAfterTyping(c.typed), c.expected) << c.name;
}

TEST_F(TerminalOnPty, EscapeAloneThenTheNextKey) {
  EXPECT_EQ(KeyAfterTyping("\x1b"), "\x1b");
  EXPECT_EQ(KeyAfterTyping("1"), "1");
  EXPECT_EQ(KeyAfterTyping("\x1b"
                           "1"),
            "\x1b");
  EXPECT_EQ(KeyAfterTyping(""), "1");
}

TEST_F(TerminalOnPty, ShellRunsAndTheScreenComesBack) {
  VideoBuffer v;
  v.At(1, 1) = {'S', 7};
  v.generation = 1;
  term->Present(v);
  OutputWith("S");
  Settings settings;
  settings.shell = "/bin/false";
  term.reset();  // one screen on the terminal at a time: a closing one gives the modes back
  term = OpenCursesTerminal(dup(slave), "xterm", settings);
  EXPECT_EQ(term->RunShell(), -1) << "the shell is off unless SPLASH_SHELL=on";
  settings.shellOn = true;
  for (auto [shell, status] : {std::pair{"/bin/true", 0}, std::pair{"/bin/false", 1}}) {
    settings.shell = shell;
    term.reset();
    term = OpenCursesTerminal(dup(slave), "xterm", settings);
    term->Present(v);
    OutputWith("S");
    ClearOutput();
    EXPECT_EQ(term->RunShell(), status) << shell;
    EXPECT_NE(OutputWith("S").find("S"), std::string::npos) << "no repaint after the shell";
    struct termios t {};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "raw mode not back after the shell";
  }
}

TEST_F(TerminalOnPty, ClosingGivesTheTerminalBack) {
  VideoBuffer v;
  v.generation = 1;
  term->Present(v);
  term.reset();
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(OpenSysopTerminal, HeadlessWhenAskedOrWithoutTerm) {
  Settings headless;
  headless.headless = true;
  headless.term = "xterm";
  EXPECT_FALSE(OpenSysopTerminal(headless, -1)->Attached());
  EXPECT_FALSE(OpenSysopTerminal(Settings{}, -1)->Attached()) << "no TERM";
  EXPECT_FALSE(HeadlessTerminal()->Attached());
  EXPECT_EQ(HeadlessTerminal()->RunShell(), -1);
}

TEST(IsCallersLine, SameDeviceByDescriptorOrByConfiguredName) {
  int master = -1, slave = -1, other = -1, otherSlave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  ASSERT_EQ(openpty(&other, &otherSlave, nullptr, nullptr, nullptr), 0);
  struct stat tty {};
  ASSERT_EQ(fstat(slave, &tty), 0);
  EXPECT_TRUE(IsCallersLine(tty, slave));
  EXPECT_FALSE(IsCallersLine(tty, otherSlave));
  EXPECT_FALSE(IsCallersLine(tty, -1));
  EXPECT_TRUE(IsCallersLine(tty, -1, testing_support::LinesSetting({{2, name}})));

  // A caller on standard input (a socket here) is written to on standard output, the terminal.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(sv[0], STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    bool stdoutCounts = IsCallersLine(tty, STDIN_FILENO);
    dup2(otherSlave, STDOUT_FILENO);
    bool otherDoesNot = !IsCallersLine(tty, STDIN_FILENO);
    _exit(stdoutCounts && otherDoesNot ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {master, slave, other, otherSlave, sv[0], sv[1]}) close(fd);
}

}  // namespace
}  // namespace platform

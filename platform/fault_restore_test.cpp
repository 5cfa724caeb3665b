#include "platform/fault_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "tests/support/temp_folder.h"

namespace platform {
namespace {

// A pty whose slave stands for a caller's line or the sysop's terminal, found in cooked mode.
struct Pty {
  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(slave, &cooked);
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(slave, TCSANOW, &cooked);
    tcgetattr(slave, &cooked);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  void MakeRaw() const {
    struct termios raw = cooked;
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  std::string Received() const {
    std::string got;
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 200) > 0) {
      char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  bool Cooked() const {
    struct termios now {};
    tcgetattr(slave, &now);
    return now.c_lflag == cooked.c_lflag && now.c_iflag == cooked.c_iflag && now.c_oflag == cooked.c_oflag;
  }
  int master = -1, slave = -1;
  struct termios cooked {};
};

TEST(FaultRestoreDeathTest, AFatalSignalGivesTheModesBackLogsOneLineAndEndsWithTheStatus) {
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    SCOPED_TRACE(sig);
    Pty line, terminal;
    ASSERT_GE(line.master, 0);
    ASSERT_GE(terminal.master, 0);
    testing_support::TempFolder folder;
    folder.Write("splash.log", "");
    int log = open(folder.File("splash.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(log, 0);
    const int flags = fcntl(line.slave, F_GETFL);
    ASSERT_EQ(flags & O_NONBLOCK, 0);
    EXPECT_EXIT(
        {
          FaultRestore keptLine;
          FaultRestore keptTerminal;
          keptLine.Keep(line.slave, &line.cooked, true, {}, flags);
          keptTerminal.Keep(terminal.slave, &terminal.cooked, false, "\x1b[?1049l");
          fcntl(line.slave, F_SETFL, flags | O_NONBLOCK);  // as a board's shared line is used
          line.MakeRaw();
          terminal.MakeRaw();
          SetFaultLogFd(log);
          InstallFaultHandlers(6);
          raise(sig);
        },
        ::testing::ExitedWithCode(6),
        "splash: internal failure: SIG[A-Z]+ \\(signal [0-9]+\\); terminal and line restored");
    close(log);
    EXPECT_TRUE(line.Cooked()) << "the caller's line left raw";
    EXPECT_EQ(fcntl(line.slave, F_GETFL), flags) << "the board's line left non-blocking";
    EXPECT_TRUE(terminal.Cooked()) << "the sysop's terminal left raw";
    EXPECT_EQ(terminal.Received(), "\x1b[?1049l") << "the full-screen mode not left";
    EXPECT_EQ(line.Received(), "") << "the caller is sent nothing";
    std::string logged = folder.Read("splash.log");
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    // "YYYY-MM-DD HH:MM:SS splash[pid]: internal failure: ..."
    EXPECT_EQ(logged.find(" splash["), 19u) << logged;
    EXPECT_NE(logged.find("]: internal failure: SIG"), std::string::npos) << logged;
  }
}

TEST(FaultRestoreDeathTest, WhatWasGivenBackIsNotTouchedAgain) {
  Pty line;
  ASSERT_GE(line.master, 0);
  EXPECT_EXIT(
      {
        {
          FaultRestore kept;
          kept.Keep(line.slave, &line.cooked, true, "x");
        }  // restored and given up the ordinary way; the line is a board's again
        line.MakeRaw();
        InstallFaultHandlers(6);
        raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(6), "internal failure");
  EXPECT_FALSE(line.Cooked());
  EXPECT_EQ(line.Received(), "");
}

TEST(FaultRestoreDeathTest, TheReportStaysOffStandardErrorWhenThatIsTheCallersLine) {
  Pty line;
  ASSERT_GE(line.master, 0);
  EXPECT_EXIT(
      {
        FaultRestore kept;
        kept.Keep(line.slave, &line.cooked, true);
        dup2(line.slave, STDERR_FILENO);
        InstallFaultHandlers(6);
        raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(6), "");
  EXPECT_EQ(line.Received().find("internal failure"), std::string::npos);
}

}  // namespace
}  // namespace platform

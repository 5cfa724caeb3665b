#include "platform/serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/termios_device.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/settings.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

// A caller line: the door opens the slave by name, the test plays the caller on the master.
class PtyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    slaveName = name;
    settings.lines[3] = slaveName;
  }
  void TearDown() override {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  std::string ReadMaster(size_t want) {
    std::string got;
    for (int i = 0; i < 100 && got.size() < want; ++i) {
      struct pollfd p {
        master, POLLIN, 0
      };
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  std::string ReadDevice(SerialDevice& dev, size_t want) {
    std::string got;
    for (int i = 0; i < 100 && got.size() < want; ++i) {
      struct pollfd p {
        dev.Fd(), POLLIN, 0
      };
      poll(&p, 1, 20);
      uint8_t buf[256];
      ssize_t n = dev.Read(buf, sizeof buf);
      if (n > 0) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    return got;
  }
  int master = -1, slave = -1;
  std::string slaveName;
  Settings settings;  // SPLASH_COM3 names the slave
};

// What Open says when it gives nothing, run as an ordinary user: root opens any file, so a
// root test asks in a child that has given root up.
std::string ProblemAsOrdinaryUser(TermiosDeviceFactory& f, int port) {
  if (geteuid() != 0) return f.Open(port) ? "opened" : f.OpenProblem();
  return testing_support::AsOrdinaryUser(
      [&] { return f.Open(port) ? std::string("opened") : f.OpenProblem(); });
}

TEST(SerialDevicePath, WhatIsNoTerminalIsRefusedWithTheDeviceAndTheReason) {
  testing_support::TempFolder t;
  t.Write("plain", "x");
  t.Write("locked", "x");
  ASSERT_EQ(chmod(t.File("locked").c_str(), 0), 0);
  ASSERT_EQ(chmod(t.Path().c_str(), 0755), 0);  // the locked file is reached, not opened
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::string pipeName = "fd:" + std::to_string(pipeFds[0]);
  struct Case {
    std::string line;  // SPLASH_COM4, or a line the drop file named
    bool named;
    std::string says;
  } cases[] = {
      {t.File("missing"), false, t.File("missing") + ": no such device"},
      {t.File("plain"), false, t.File("plain") + ": a plain file, not a terminal"},
      {"/dev/null", false, "/dev/null: a device that is not a terminal"},
      {t.Path(), false, t.Path() + ": a folder, not a device"},
      {"fd:987", true, "fd:987: descriptor 987 is not open"},
      {pipeName, true,
       pipeName + ": descriptor " + std::to_string(pipeFds[0]) + " is neither a socket nor a terminal"},
  };
  for (const auto& c : cases) {
    TermiosDeviceFactory f(c.named ? Settings{} : testing_support::LinesSetting({{4, c.line}}));
    if (c.named) f.NameLine(4, c.line);
    EXPECT_EQ(f.Open(4), nullptr) << c.line;
    EXPECT_EQ(f.OpenProblem(), c.says);
  }
  // No permission: the usual cause on a board is a user outside the serial lines' group.
  TermiosDeviceFactory locked(testing_support::LinesSetting({{4, t.File("locked")}}));
  std::string said = ProblemAsOrdinaryUser(locked, 4);
  EXPECT_EQ(said.rfind(t.File("locked") + ": permission denied; add ", 0), 0u) << said;
  EXPECT_NE(said.find(" to group "), std::string::npos) << said;
  EXPECT_NE(said.find("(usermod -a -G "), std::string::npos) << said;
  close(pipeFds[0]);
  close(pipeFds[1]);

  // A line that opens says nothing, and a problem told before is gone.
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  TermiosDeviceFactory f(testing_support::LinesSetting({{4, name}}));
  f.NameLine(5, "fd:987");
  EXPECT_EQ(f.Open(5), nullptr);
  EXPECT_NE(f.OpenProblem(), "");
  EXPECT_NE(f.Open(4), nullptr);
  EXPECT_EQ(f.OpenProblem(), "");
  close(master);
  close(slave);
}

TEST(SpeedConstant, StandardRatesAndTheNearestLowerOtherwise) {
  struct {
    int32_t bps;
    speed_t expected;
  } cases[] = {{300, B300},       {1200, B1200},     {1800, B1800},   {2000, B1800},   {2400, B2400},
               {9600, B9600},     {14400, B9600},    {19200, B19200}, {38400, B38400}, {57600, B57600},
               {115200, B115200}, {230400, B115200}, {10, B50}};
  for (const auto& c : cases) EXPECT_EQ(SpeedConstant(c.bps), c.expected) << c.bps;
}

TEST(ApplyLineFormat, SizeParityStopsAndSpeed) {
  // A pty forces 8N1 whatever it is told, so the format is checked on what the door asks for.
  struct {
    LineFormat format;
    tcflag_t size;
    tcflag_t parity;
    bool twoStops;
    speed_t speed;
  } cases[] = {
      {{2400, 0, 8, 1}, CS8, 0, false, B2400},
      {{19200, 2, 7, 1}, CS7, PARENB, false, B19200},
      {{9600, 1, 7, 2}, CS7, PARENB | PARODD, true, B9600},
      {{38400, 3, 7, 1}, CS7, PARENB | PARODD | CMSPAR, false, B38400},
      {{14400, 4, 8, 1}, CS8, PARENB | CMSPAR, false, B9600},
  };
  for (const auto& c : cases) {
    struct termios t {};
    t.c_cflag = HUPCL | CSTOPB | PARENB | CRTSCTS;
    t.c_lflag = ICANON | ECHO | ISIG;
    ApplyLineFormat(t, c.format);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.format.speed;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.format.speed;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops) << c.format.speed;
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.format.speed;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.format.speed;
    EXPECT_TRUE((t.c_cflag & (CLOCAL | CREAD)) == (CLOCAL | CREAD));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
  }
}

TEST_F(PtyLine, ConfigureMakesTheLineRaw) {
  TermiosDeviceFactory f(settings);
  auto dev = f.Open(3);
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(dev->Configure({19200, 2, 7, 1}));
  struct termios t {};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
}

TEST_F(PtyLine, BytesBothWaysAndEmptyReadsAreNotHangUps) {
  TermiosDeviceFactory f(settings);
  auto dev = f.Open(3);
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(dev->Configure({2400, 0, 8, 1}));
  uint8_t buf[16];
  EXPECT_EQ(dev->Read(buf, sizeof buf), 0);
  EXPECT_EQ(dev->ModemStatus(), kModemCarrier | kModemDsr | kModemCts);

  const std::string out("\x1b[2J\r\n\0\xff", 8);
  EXPECT_EQ(dev->Write(reinterpret_cast<const uint8_t*>(out.data()), out.size()), 8);
  dev->Drain(500);
  EXPECT_EQ(ReadMaster(out.size()), out);

  const std::string in("Y\r\x03\x7f", 4);
  ASSERT_EQ(write(master, in.data(), in.size()), 4);
  EXPECT_EQ(ReadDevice(*dev, in.size()), in);
}

TEST_F(PtyLine, SuspendedLineDiscardsWhatArrived) {
  TermiosDeviceFactory f(settings);
  auto dev = f.Open(3);
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(dev->Configure({2400, 0, 8, 1}));
  dev->Suspend();
  ASSERT_EQ(write(master, "typed ahead", 11), 11);
  uint8_t buf[32];
  EXPECT_EQ(dev->Read(buf, sizeof buf), 0);
  struct pollfd p {
    dev->Fd(), POLLIN, 0
  };
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  dev->Resume();
  ASSERT_EQ(write(master, "Z", 1), 1);
  EXPECT_EQ(ReadDevice(*dev, 1), "Z");
}

TEST_F(PtyLine, FarEndClosedIsAHangUp) {
  TermiosDeviceFactory f(settings);
  auto dev = f.Open(3);
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(dev->Configure({2400, 0, 8, 1}));
  close(slave);  // only the door holds the line now
  slave = -1;
  close(master);
  master = -1;
  uint8_t buf[8] = {'x'};
  EXPECT_EQ(dev->Read(buf, sizeof buf), -1);
  EXPECT_EQ(dev->Write(buf, 1), -1);
  EXPECT_EQ(dev->ModemStatus() & kModemCarrier, 0);
}

TEST_F(PtyLine, HasNoModemLinesSoWakesOnHangUpAndIsNotPacedBySpeed) {
  // A pty takes bytes as fast as its reader reads: output may run ahead of it.
  TermiosDeviceFactory f(settings);
  auto dev = f.Open(3);
  ASSERT_NE(dev, nullptr);
  EXPECT_TRUE(dev->HangUpWakes());
  EXPECT_FALSE(dev->PacedBySpeed());
}

TEST_F(PtyLine, HangUpSeenByModemStatusFirst) {
  TermiosDeviceFactory f(settings);
  auto dev = f.Open(3);
  ASSERT_NE(dev, nullptr);
  close(master);
  master = -1;
  EXPECT_EQ(dev->ModemStatus(), 0);
  uint8_t b = 'x';
  EXPECT_EQ(dev->Write(&b, 1), -1);
}

TEST_F(PtyLine, RestorePutsTheSettingsBackWithoutHangingUp) {
  struct termios before {};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  before.c_cflag |= HUPCL;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  {
    TermiosDeviceFactory f(settings);
    auto dev = f.Open(3);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(dev->Configure({19200, 2, 7, 1}));
    dev->Restore();
    EXPECT_EQ(dev->Fd(), -1);
  }
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~HUPCL);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST_F(PtyLine, DestructorRestoresToo) {
  struct termios before {};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  {
    TermiosDeviceFactory f(settings);
    auto dev = f.Open(3);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(dev->Configure({1200, 0, 8, 1}));
  }
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

}  // namespace
}  // namespace platform

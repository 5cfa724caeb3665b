#include "platform/stream_device.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/curses_terminal.h"
#include "platform/serial_device.h"
#include "tests/support/settings.h"

namespace platform {
namespace {

// Reads what the door wrote, bounded in time.
std::string ReadFar(int fd, size_t want, int tries = 100) {
  std::string got;
  for (int i = 0; i < tries && got.size() < want; ++i) {
    struct pollfd p {
      fd, POLLIN, 0
    };
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Reads what the caller sent, bounded in time; -1 as soon as the device says the far end is gone.
ssize_t ReadDoor(SerialDevice& dev, std::string& got, size_t want) {
  uint8_t buf[256];
  for (int i = 0; i < 100 && got.size() < want; ++i) {
    ssize_t n = dev.Read(buf, sizeof buf);
    if (n < 0) return n;
    if (n > 0) {
      got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
      continue;
    }
    struct pollfd p {
      dev.Fd(), POLLIN, 0
    };
    poll(&p, 1, 20);
  }
  return static_cast<ssize_t>(got.size());
}

TEST(StreamLineName, DescriptorsNamed) {
  struct Case {
    const char* name;
    bool stream;
    int fd;
  } cases[] = {
      {"-", true, 0},
      {"fd:7", true, 7},
      {"fd:", true, -1},
      {"fd:x", true, -1},
      {"fd:-1", true, -1},
      {"fd:7x", true, -1},
      {"/dev/ttyS0", false, -1},
      {"", false, -1},
      {"fd:99999999999", true, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsStreamLineName(c.name), c.stream) << c.name;
    EXPECT_EQ(StreamLineFd(c.name), c.fd) << c.name;
  }
}

TEST(StreamLineName, ProblemsNamedForTheSysop) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  int file = open("/proc/self/stat", O_RDONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(StreamLineProblem("fd:" + std::to_string(sv[0])), "");
  EXPECT_EQ(StreamLineProblem("fd:4321"), "descriptor 4321 is not open");
  EXPECT_EQ(StreamLineProblem("fd:" + std::to_string(file)),
            "descriptor " + std::to_string(file) + " is neither a socket nor a terminal");
  EXPECT_EQ(StreamLineProblem("fd:x"), "\"fd:x\" names no descriptor");
  EXPECT_EQ(OpenStreamDevice("fd:4321"), nullptr);
  for (int fd : {sv[0], sv[1], file}) close(fd);
}

TEST(StreamDevice, SocketCarriesBytesUntilTheFarEndCloses) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  int flagsBefore = fcntl(sv[0], F_GETFL);
  TermiosDeviceFactory factory;
  factory.NameLine(1, "fd:" + std::to_string(sv[0]));
  std::unique_ptr<SerialDevice> dev = factory.Open(1);
  ASSERT_NE(dev, nullptr);
  EXPECT_TRUE(dev->IsSocket());
  EXPECT_TRUE(dev->Configure(LineFormat{}));
  EXPECT_NE(dev->ModemStatus() & kModemCarrier, 0);
  EXPECT_NE(fcntl(sv[0], F_GETFD) & FD_CLOEXEC, 0) << "the sysop's shell must not inherit the caller";

  ASSERT_EQ(dev->Write(reinterpret_cast<const uint8_t*>("hello"), 5), 5);
  EXPECT_EQ(ReadFar(sv[1], 5), "hello");
  ASSERT_EQ(write(sv[1], "3\r", 2), 2);
  std::string got;
  EXPECT_EQ(ReadDoor(*dev, got, 2), 2);
  EXPECT_EQ(got, "3\r");

  close(sv[1]);
  got.clear();
  EXPECT_EQ(ReadDoor(*dev, got, 1), -1);
  EXPECT_EQ(dev->ModemStatus() & kModemCarrier, 0);

  dev->Restore();
  EXPECT_GE(fcntl(sv[0], F_GETFD), 0) << "the board's descriptor stays open";
  EXPECT_EQ(fcntl(sv[0], F_GETFL), flagsBefore);
  close(sv[0]);
}

TEST(ConnectLine, NamesParsed) {
  struct Case {
    const char* name;
    bool ok;
    const char* host;
    const char* port;
    bool telnet;
  } cases[] = {
      {"tcp:127.0.0.1:4000", true, "127.0.0.1", "4000", false},
      {"telnet:127.0.0.1:23", true, "127.0.0.1", "23", true},
      {"tcp:[::1]:4000", true, "::1", "4000", false},
      {"tcp:localhost:65535", true, "localhost", "65535", false},
      {"tcp:::1:4000", false, "", "", false},  // IPv6 without brackets
      {"tcp:[::1]4000", false, "", "", false},
      {"tcp:[::1", false, "", "", false},
      {"tcp:host", false, "", "", false},
      {"tcp::4000", false, "", "", false},
      {"tcp:host:", false, "", "", false},
      {"tcp:host:0", false, "", "", false},
      {"tcp:host:65536", false, "", "", false},
      {"tcp:host:40x", false, "", "", false},
      {"tcp:host:-1", false, "", "", false},
      {"fd:3", false, "", "", false},
      {"/dev/ttyS0", false, "", "", false},
  };
  for (const auto& c : cases) {
    ConnectTarget t;
    EXPECT_EQ(ParseConnectLine(c.name, t), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(t.host, c.host) << c.name;
    EXPECT_EQ(t.port, c.port) << c.name;
    EXPECT_EQ(t.telnet, c.telnet) << c.name;
  }
  EXPECT_TRUE(IsConnectLineName("tcp:x:1"));
  EXPECT_FALSE(IsStreamLineName("tcp:x:1"));
}

// A listening socket on the loopback address of the family; its port, -1 when the machine has
// no such address.
int Listen(int family, int& port) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct sockaddr_storage ss {};
  socklen_t len = 0;
  if (family == AF_INET) {
    auto* a = reinterpret_cast<struct sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<struct sockaddr_in6*>(&ss);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    len = sizeof *a;
  }
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&ss), len) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<struct sockaddr*>(&ss), &len) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(family == AF_INET ? reinterpret_cast<struct sockaddr_in*>(&ss)->sin_port
                                 : reinterpret_cast<struct sockaddr_in6*>(&ss)->sin6_port);
  return fd;
}

// The door connects to the board's port: raw bytes both ways (no telnet unless asked), and at
// the door's end the connection is closed, so the board sees the door gone.
TEST(ConnectLine, ConnectsCarriesRawBytesAndClosesAtTheEnd) {
  struct Case {
    int family;
    std::string host;
    bool telnet;
  } cases[] = {{AF_INET, "127.0.0.1", false},
               {AF_INET, "localhost", false},
               {AF_INET6, "[::1]", false},
               {AF_INET, "127.0.0.1", true}};
  for (const auto& c : cases) {
    int port = 0;
    int listener = Listen(c.family, port);
    if (listener < 0) continue;  // no IPv6 loopback here
    std::string name = std::string(c.telnet ? "telnet:" : "tcp:") + c.host + ":" + std::to_string(port);
    TermiosDeviceFactory factory(testing_support::LinesSetting({{1, name}}));
    std::unique_ptr<SerialDevice> dev = factory.Open(1);
    ASSERT_NE(dev, nullptr) << name << ": " << factory.OpenProblem();
    int board = accept(listener, nullptr, nullptr);
    ASSERT_GE(board, 0) << name;
    EXPECT_EQ(dev->IsSocket(), c.telnet) << name << ": telnet only when asked";
    EXPECT_TRUE(dev->Configure(LineFormat{}));
    EXPECT_NE(dev->ModemStatus() & kModemCarrier, 0);
    ASSERT_EQ(dev->Write(reinterpret_cast<const uint8_t*>("\xffhi"), 3), 3);
    EXPECT_EQ(ReadFar(board, 3), "\xffhi") << name;
    ASSERT_EQ(write(board, "1\r", 2), 2);
    std::string got;
    EXPECT_EQ(ReadDoor(*dev, got, 2), 2);
    EXPECT_EQ(got, "1\r");
    int fd = dev->Fd();
    dev->Restore();
    EXPECT_LT(fcntl(fd, F_GETFD), 0) << "the door's own connection is closed";
    char byte;
    EXPECT_EQ(read(board, &byte, 1), 0) << "the board sees the end";
    close(board);
    close(listener);
  }
}

TEST(ConnectLine, ARefusedOrUnknownPortIsNamed) {
  int port = 0;
  int listener = Listen(AF_INET, port);
  ASSERT_GE(listener, 0);
  close(listener);  // nobody listens there now
  std::string name = "tcp:127.0.0.1:" + std::to_string(port);
  TermiosDeviceFactory factory(testing_support::LinesSetting({{1, name}, {2, "tcp:[::1"}}));
  EXPECT_EQ(factory.Open(1), nullptr);
  EXPECT_EQ(factory.OpenProblem(),
            name + ": cannot connect to 127.0.0.1 port " + std::to_string(port) + ": Connection refused");
  EXPECT_EQ(factory.Open(2), nullptr);
  EXPECT_EQ(factory.OpenProblem(),
            "tcp:[::1: \"tcp:[::1\" is not tcp:HOST:PORT (an IPv6 address in brackets)");
}

TEST(StreamDevice, CookedPtyGoesRawAndComesBack) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios cooked {};
  ASSERT_EQ(tcgetattr(slave, &cooked), 0);
  ASSERT_NE(cooked.c_lflag & ICANON, 0u);
  std::unique_ptr<SerialDevice> dev = OpenStreamDevice("fd:" + std::to_string(slave));
  ASSERT_NE(dev, nullptr);
  EXPECT_FALSE(dev->IsSocket());
  ASSERT_TRUE(dev->Configure(LineFormat{}));
  struct termios t {};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u) << "CR LF must go out as the door wrote it";

  // One key without ENTER reaches the door, and is not echoed by the line.
  ASSERT_EQ(write(master, "x", 1), 1);
  std::string got;
  EXPECT_EQ(ReadDoor(*dev, got, 1), 1);
  EXPECT_EQ(ReadFar(master, 1, 5), "");

  dev->Restore();
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(t.c_lflag, cooked.c_lflag);
  EXPECT_EQ(t.c_oflag, cooked.c_oflag);
  close(slave);
  close(master);
}

TEST(StreamDevice, PtyMasterClosedIsALostCarrier) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::unique_ptr<SerialDevice> dev = OpenStreamDevice("fd:" + std::to_string(slave));
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(dev->Configure(LineFormat{}));
  close(master);
  std::string got;
  EXPECT_EQ(ReadDoor(*dev, got, 1), -1);
  EXPECT_EQ(dev->Write(reinterpret_cast<const uint8_t*>("x"), 1), -1);
  dev.reset();
  close(slave);
}

TEST(IsCallersLine, DescriptorNamedAsTheLine) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct stat tty {};
  ASSERT_EQ(fstat(slave, &tty), 0);
  dev_t device = 0;
  ASSERT_TRUE(TerminalDevice(slave, device));
  EXPECT_EQ(device, tty.st_rdev);
  EXPECT_TRUE(IsCallersLine(tty, -1, testing_support::LinesSetting({{4, "fd:" + std::to_string(slave)}})));
  EXPECT_FALSE(IsCallersLine(tty, -1, testing_support::LinesSetting({{4, "fd:4321"}})));
  close(slave);
  close(master);
}

}  // namespace
}  // namespace platform

// The driver on a real pseudo-terminal pair: the door holds the slave, the test is the caller
// on the master side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/waiter.h"
#include "serial/serial_driver.h"
#include "tests/support/platform_fakes.h"
#include "tests/support/settings.h"

namespace serial {
namespace {

constexpr int kPort = 3;  // named through SPLASH_COM3, so no real UART is ever touched
constexpr auto kPatience = std::chrono::seconds(5);

class PtyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(master_, 0) << "no pty";
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  // Blocks in poll on the driver's descriptors, as the door's waits do.
  void WaitOnDriver(Driver& com, int ms) {
    std::vector<platform::WaitFd> fds;
    ComWaitFds(com, fds);
    std::vector<pollfd> p;
    for (const auto& f : fds)
      p.push_back({f.fd, static_cast<short>((f.read ? POLLIN : 0) | (f.write ? POLLOUT : 0)), 0});
    poll(p.data(), p.size(), ms);
    ComService(com);
  }

  // The door's own wait: it tells the driver what poll saw, so the next passes read only a
  // line that had something.
  void WaitAsTheDoorDoes(Driver& com, int ms) {
    std::vector<platform::WaitFd> fds;
    ComWaitFds(com, fds);
    waiter_.Wait(fds, ms);
    ComService(com);
  }

  // What the caller's side has received within `ms`.
  std::string ReadMaster(int ms) {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
      char buf[4096];
      ssize_t r = read(master_, buf, sizeof buf);
      if (r <= 0) break;
      got.append(buf, static_cast<size_t>(r));
      ms = 0;
    }
    return got;
  }

  static std::string OpenPty(int& master, int& slave) {
    char name[256] = {};
    return openpty(&master, &slave, name, nullptr, nullptr) == 0 ? name : "";
  }

  int master_ = -1, slave_ = -1;
  std::string slaveName_ = OpenPty(master_, slave_);
  termios before_{};
  platform::PollWaiter waiter_;
  platform::TermiosDeviceFactory factory_{testing_support::LinesSetting({{kPort, slaveName_}})};
};

TEST_F(PtyLine, BytesTravelBothWays) {
  Driver com{factory_};
  ASSERT_EQ(ComOpen(com, kPort, 57600, 0, 1, 8), kOk);
  ASSERT_TRUE(ComLineUp(com, kPort));
  std::vector<platform::WaitFd> idle;
  ComWaitFds(com, idle);
  ASSERT_EQ(idle.size(), 1u);
  EXPECT_TRUE(idle[0].read);
  EXPECT_FALSE(idle[0].write);  // nothing to send: a writable line must not wake the wait

  std::string out(3000, 'x');
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i % 256);
  ASSERT_EQ(ComSend(com, kPort, out), kOk);
  std::string atCaller;
  auto until = std::chrono::steady_clock::now() + kPatience;
  int sent = 0, waiting = 1;
  while (std::chrono::steady_clock::now() < until) {
    atCaller += ReadMaster(10);
    int s = 0;
    ASSERT_EQ(ComTransmitStatus(com, kPort, s, waiting), kOk);
    sent += s;
    if (waiting == 0 && atCaller.size() >= out.size()) break;
    WaitOnDriver(com, 50);
  }
  EXPECT_EQ(sent, 3000);
  EXPECT_TRUE(atCaller == out) << atCaller.size() << " bytes arrived";

  const std::string typed("ab\r\xff\x00z", 6);
  ASSERT_EQ(write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::string got;
  until = std::chrono::steady_clock::now() + kPatience;
  while (got.size() < typed.size() && std::chrono::steady_clock::now() < until) {
    WaitOnDriver(com, 100);
    std::string part;
    ASSERT_EQ(ComRead(com, kPort, 1024, part), kOk);
    got += part;
  }
  EXPECT_EQ(got, typed);  // raw: no CR translation, no echo, every byte value
  EXPECT_EQ(ReadMaster(50), "");
}

// A caller who reads nothing: the close drains for its bound by the door's clock, then the
// found settings return. A fake clock runs the bound at once.
TEST_F(PtyLine, TheCloseDrainsAStalledLineForItsBoundByTheDoorsClock) {
  testing_support::FakeClock clock;
  testing_support::FakeTerminal terminal{clock};
  testing_support::FakeSerialFactory fakes{clock};
  testing_support::FakeWaiter waiter{clock, terminal, fakes};
  platform::TermiosDeviceFactory lines(testing_support::LinesSetting({{kPort, slaveName_}}), clock);
  Driver com{lines, clock, waiter};
  ASSERT_EQ(ComOpen(com, kPort, 2400, 0, 1, 8), kOk);
  // Fill the pty's buffers from the door's side, so nothing more goes: until writes have been
  // refused for a while (the kernel moves bytes on to the master's side a moment later).
  int own = open(slaveName_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(own, 0);
  std::string block(4096, 'x');
  int refused = 0;
  for (auto until = std::chrono::steady_clock::now() + kPatience;
       refused < 10 && std::chrono::steady_clock::now() < until;) {
    if (write(own, block.data(), block.size()) > 0) {
      refused = 0;
    } else {
      ++refused;
      poll(nullptr, 0, 10);
    }
  }
  close(own);
  ASSERT_EQ(refused, 10) << "the pty never filled";
  ASSERT_EQ(ComSend(com, kPort, std::string(1000, 'y')), kOk);
  int64_t before = clock.MonotonicMs();
  ASSERT_EQ(ComClose(com, kPort), kOk);
  int64_t took = clock.MonotonicMs() - before;
  EXPECT_GE(took, 2000) << "the close gave up before its bound";
  EXPECT_LE(took, 2000 + 50) << "the close waited past its bound";
  EXPECT_GT(waiter.waits, 0) << "the drain waited on the door's waiter";
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
}

TEST_F(PtyLine, LineSettingsAreSetAndPutBack) {
  {
    Driver com{factory_};
    ASSERT_EQ(ComOpen(com, kPort, 57600, 2, 1, 7), kOk);
    termios now{};
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B57600));
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
    // A pty keeps the speed but forces 8 data bits without parity, whatever was asked;
    // the line format the driver asks for is checked on the fake lines.
    ASSERT_EQ(ComClose(com, kPort), kOk);
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before_));

    // Opened again and left open: the exit clean-up puts it back.
    ASSERT_EQ(ComOpen(com, kPort, 9600, 0, 1, 8), kOk);
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B9600));
  }
  termios atExit{};
  ASSERT_EQ(tcgetattr(slave_, &atExit), 0);
  EXPECT_EQ(atExit.c_lflag, before_.c_lflag);
  EXPECT_EQ(atExit.c_iflag, before_.c_iflag);
  EXPECT_EQ(atExit.c_oflag, before_.c_oflag);
  EXPECT_EQ(cfgetospeed(&atExit), cfgetospeed(&before_));
}

TEST_F(PtyLine, CallerHangingUpLosesTheCarrier) {
  Driver com{factory_};
  ASSERT_EQ(ComOpen(com, kPort, 2400, 0, 1, 8), kOk);
  uint8_t ms = 0;
  ASSERT_EQ(ComModemStatus(com, kPort, ms), kOk);
  EXPECT_EQ(ms & 0x80, 0x80);

  close(master_);
  master_ = -1;
  auto until = std::chrono::steady_clock::now() + kPatience;
  while (ComLineUp(com, kPort) && std::chrono::steady_clock::now() < until) WaitOnDriver(com, 100);
  EXPECT_FALSE(ComLineUp(com, kPort));
  ASSERT_EQ(ComModemStatus(com, kPort, ms), kOk);
  EXPECT_EQ(ms & 0x80, 0);
  std::vector<platform::WaitFd> fds;
  ComWaitFds(com, fds);
  EXPECT_TRUE(fds.empty());  // a dead line must not wake every wait
  EXPECT_EQ(ComSend(com, kPort, "anyone?"), kOk);
  int sent = -1, waiting = -1;
  ASSERT_EQ(ComTransmitStatus(com, kPort, sent, waiting), kOk);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(waiting, 7);
}

TEST_F(PtyLine, WhatIsNoTerminalIsNoPort) {
  for (const char* path : {"/dev/null", "/nonexistent/splash-line"}) {
    platform::TermiosDeviceFactory lines(testing_support::LinesSetting({{kPort, path}}));
    Driver com{lines};
    EXPECT_EQ(ComOpen(com, kPort, 2400, 0, 1, 8), kNoUart) << path;
    // The driver keeps the device layer's reason for the door to show.
    EXPECT_EQ(com.problem.rfind(std::string(path) + ": ", 0), 0u) << com.problem;
  }
}

}  // namespace
}  // namespace serial

namespace serial {
namespace {

// The waits report what poll saw: between two waits the driver reads the line only when the
// last one saw it readable, so a look at the receive side costs no system call when nothing
// had come. What arrives meanwhile is there at the next wait, and a hang-up too.
TEST_F(PtyLine, TheLineIsReadOnlyWhenTheLastWaitSawItReady) {
  Driver com{factory_};
  ASSERT_EQ(ComOpen(com, kPort, 57600, 0, 1, 8), kOk);
  auto wait = [&](int ms) { WaitAsTheDoorDoes(com, ms); };
  wait(0);  // nothing there
  ASSERT_EQ(write(master_, "k", 1), 1);
  int count = -1;
  ASSERT_EQ(ComReceivedCount(com, kPort, count), kOk);
  EXPECT_EQ(count, 0) << "read although the last wait saw nothing";
  wait(1000);
  ASSERT_EQ(ComReceivedCount(com, kPort, count), kOk);
  EXPECT_EQ(count, 1);

  close(master_);
  master_ = -1;
  wait(1000);
  EXPECT_FALSE(ComLineUp(com, kPort)) << "the hang-up shows in the wait";
  uint8_t status = 0xFF;
  ASSERT_EQ(ComModemStatus(com, kPort, status), kOk);
  EXPECT_EQ(status & platform::kModemCarrier, 0);
}

// Between display lines the door skips asking a quiet line: quiet only while output is held
// and the last wait saw nothing, so it never hides what the asking would have found.
TEST_F(PtyLine, QuietWhileHeldAndNothingCameSinceTheLastWait) {
  Driver com{factory_};
  ASSERT_EQ(ComOpen(com, kPort, 57600, 0, 1, 8), kOk);
  auto wait = [&](int ms) { WaitAsTheDoorDoes(com, ms); };
  ComHoldOutput(com);
  EXPECT_FALSE(ComQuiet(com, kPort)) << "no wait has told yet";
  wait(0);
  EXPECT_TRUE(ComQuiet(com, kPort));
  ComReleaseOutput(com);
  EXPECT_FALSE(ComQuiet(com, kPort)) << "output not held: a look pushes the transmitter";
  ComHoldOutput(com);
  ASSERT_EQ(write(master_, "k", 1), 1);
  int count = -1;
  ASSERT_EQ(ComReceivedCount(com, kPort, count), kOk);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(ComQuiet(com, kPort)) << "the next wait learns of the key, for the count as for this";
  wait(1000);
  EXPECT_FALSE(ComQuiet(com, kPort)) << "a key waits";
  std::string key;
  ASSERT_EQ(ComRead(com, kPort, 10, key), kOk);
  EXPECT_EQ(key, "k");
  EXPECT_TRUE(ComQuiet(com, kPort));

  close(master_);
  master_ = -1;
  wait(1000);
  EXPECT_FALSE(ComQuiet(com, kPort)) << "the hang-up";
  ComReleaseOutput(com);
}

}  // namespace
}  // namespace serial

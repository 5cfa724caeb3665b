#include "platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <thread>

#include "platform/waiter.h"

namespace platform {
namespace {

class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSignalHandlers();
    ClearSignalsForTest();
  }
  void TearDown() override { ClearSignalsForTest(); }
};

TEST_F(SignalsTest, HangupAndTerminateSetTheirFlags) {
  ASSERT_GE(SignalFd(), 0);
  EXPECT_FALSE(HangupPending());
  raise(SIGHUP);
  EXPECT_TRUE(HangupPending());
  EXPECT_FALSE(TerminatePending());
  ClearSignalsForTest();
  raise(SIGTERM);
  EXPECT_TRUE(TerminatePending());
  ClearSignalsForTest();
  raise(SIGINT);
  EXPECT_TRUE(TerminatePending());
  EXPECT_FALSE(HangupPending());
}

TEST_F(SignalsTest, SigpipeDoesNotKillTheDoor) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  EXPECT_EQ(write(p[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(p[1]);
}

// Runs one long wait on another thread; true when it returned within a generous bound.
bool WaitReturns(const std::vector<WaitFd>& fds, const std::function<void()>& wake) {
  PollWaiter w;
  auto done = std::async(std::launch::async, [&] { w.Wait(fds, 60000); });
  wake();
  bool returned = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!returned) raise(SIGTERM);  // let the stuck wait end so the test can finish
  return returned;
}

TEST_F(SignalsTest, ASignalWakesThePollWaiterAndIsDrained) {
  EXPECT_TRUE(WaitReturns({}, [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    raise(SIGTERM);
  }));
  EXPECT_TRUE(TerminatePending());
  struct pollfd p {
    SignalFd(), POLLIN, 0
  };
  EXPECT_EQ(poll(&p, 1, 0), 0);  // drained, so the next wait blocks again
}

TEST_F(SignalsTest, WaiterWakesForAReadyDescriptor) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_TRUE(WaitReturns({{p[0], true, false}, {-1, true, false}}, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(write(p[1], "k", 1), 1);
  }));
  EXPECT_FALSE(TerminatePending());
  close(p[0]);
  close(p[1]);
}

}  // namespace
}  // namespace platform

#include "platform/signals.h"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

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

TEST_F(SignalsTest, ASignalWakesThePollWaiterAndIsDrained) {
  raise(SIGTERM);  // already pending in the pipe: the wait returns at once
  PollWaiter w;
  w.Wait({}, 60000);
  EXPECT_TRUE(TerminatePending());
  struct pollfd p{SignalFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);  // drained, so the next wait blocks again
}

TEST_F(SignalsTest, WaiterWakesForAReadyDescriptor) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "k", 1), 1);
  PollWaiter w;
  w.Wait({{p[0], true, false}, {-1, true, false}}, 60000);  // returns: the byte is there
  close(p[0]);
  close(p[1]);
  SUCCEED();
}

}  // namespace
}  // namespace platform

#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {

namespace {

volatile sig_atomic_t gHangup = 0;
volatile sig_atomic_t gTerminate = 0;
int gPipe[2] = {-1, -1};

void OnSignal(int sig) {
  int saved = errno;
  if (sig == SIGHUP) {
    gHangup = 1;
  } else {
    gTerminate = 1;
  }
  if (gPipe[1] >= 0) {
    char b = 1;
    // A full pipe already wakes the waiter; losing this byte loses nothing.
    [[maybe_unused]] ssize_t n = ::write(gPipe[1], &b, 1);
  }
  errno = saved;
}

}  // namespace

void InstallSignalHandlers() {
  if (gPipe[0] < 0 && pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    gPipe[0] = gPipe[1] = -1;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  // A write to a line whose far end is gone then fails with EPIPE instead of killing the door.
  sigaction(SIGPIPE, &ign, nullptr);
}

int SignalFd() { return gPipe[0]; }
bool HangupPending() { return gHangup != 0; }
bool TerminatePending() { return gTerminate != 0; }

void DrainSignalFd() {
  if (gPipe[0] < 0) return;
  char buf[64];
  while (::read(gPipe[0], buf, sizeof buf) > 0) {
  }
}

void ClearSignalsForTest() {
  gHangup = 0;
  gTerminate = 0;
  DrainSignalFd();
}

}  // namespace platform

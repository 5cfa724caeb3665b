#include "line/wait.h"

#include <algorithm>
#include <vector>

#include "frame/door.h"
#include "line/carrier.h"
#include "platform/signals.h"
#include "serial/serial_driver.h"

namespace line {

namespace {

bool SignalAsksToEnd() { return platform::HangupPending() || platform::TerminatePending(); }

// A hang-up or a terminate request: nobody is left to answer, so the door ends the way a
// lost carrier ends it (drop file back, no farewell waits). Once ending, the flags are not
// acted on again: the closing that follows runs its own waits.
void EndOnSignal(frame::Door& d) {
  if (d.ending || !SignalAsksToEnd()) return;
  d.ending = true;
  CarrierLostExit(d);
}

}  // namespace

void WaitStep(frame::Door& d, int maxMs) {
  EndOnSignal(d);
  if (d.video.generation != d.inputState.presentedGeneration) {
    d.pf.terminal.Present(d.video);
    d.inputState.presentedGeneration = d.video.generation;
  }
  serial::ComService(d.com);

  std::vector<platform::WaitFd> fds;
  d.pf.terminal.WaitFds(fds);
  serial::ComWaitFds(d.com, fds);
  if (int s = platform::SignalFd(); s >= 0) fds.push_back({s, true, false});

  int timeout = std::clamp(maxMs, 0, MsToNextSecond(d));
  d.pf.waiter.Wait(fds, timeout);

  serial::ComService(d.com);
  EndOnSignal(d);
}

int MsToNextSecond(frame::Door& d) {
  int64_t now = d.pf.clock.MonotonicMs();
  int64_t into = now % 1000;
  if (into < 0) into += 1000;
  return static_cast<int>(1000 - into);
}

}  // namespace line

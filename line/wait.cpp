#include "line/wait.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "frame/diagnostics.h"
#include "frame/door.h"
#include "line/carrier.h"
#include "line/time_accounting.h"
#include "platform/clock.h"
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
  // SIGHUP is the line hanging up; SIGTERM and SIGINT are someone asking the door to stop.
  frame::NoteSessionEnd(
      d, platform::HangupPending() ? frame::SessionEnd::kCarrierLost : frame::SessionEnd::kSignal);
  CarrierLostExit(d);
}

// Input the services before the sleep already took in: caller bytes in the receive ring
// (or the one kept after a CR), keys an attached sysop sent.
bool InputTakenIn(frame::Door& d, WaitFor what) {
  if (what == WaitFor::kTime) return false;
  if (d.pf.terminal.KeysQueued()) return true;
  if (what != WaitFor::kKeys || d.st.BaudRate == 1) return false;
  return !d.inputState.pendingRemote.empty() || serial::ComReceiveWaiting(d.com, d.st.ComPort);
}

int MsToNextSecond(frame::Door& d) {
  int64_t into = d.pf.clock.MonotonicMs() % 1000;
  if (into < 0) into += 1000;
  return static_cast<int>(1000 - into);
}

}  // namespace

void WaitStep(frame::Door& d, int maxMs, WaitFor what) {
  EndOnSignal(d);
  if (d.video.generation != d.inputState.presentedGeneration) {
    d.pf.terminal.Present(d.video);
    d.inputState.presentedGeneration = d.video.generation;
  }
  serial::ComService(d.com);

  std::vector<platform::WaitFd> fds;
  d.pf.terminal.WaitFds(fds);
  serial::ComWaitFds(d.com, fds);
  // What just came in through the services shows on no descriptor: the reader takes it now.
  if (InputTakenIn(d, what)) return;
  if (int s = platform::SignalFd(); s >= 0) fds.push_back({s, true, false});

  int timeout = MsToNextDue(d);
  if (maxMs >= 0) timeout = std::min(timeout, maxMs);
  d.pf.waiter.Wait(fds, timeout);

  serial::ComService(d.com);
  EndOnSignal(d);
}

int MsToNextDue(frame::Door& d) {
  // The wall clock's minute, from its seconds: waking in the first second of the new
  // minute, never before it.
  const int64_t wall = std::max(60 - d.pf.clock.Now().second, 1) * int64_t{1000};
  int64_t due = wall;
  if (int64_t left = MsToNextMinuteLeft(d); left >= 0) {
    // The two minutes turn within a second of each other when the account started on the
    // wall clock: one wake-up for both, after the later.
    due = std::llabs(left - wall) < 1000 ? std::max(left, wall) : std::min(left, wall);
  }
  if (serial::ComCarrierNeedsAsking(d.com)) due = std::min<int64_t>(due, MsToNextSecond(d));
  return static_cast<int>(std::max<int64_t>(due, 0));
}

}  // namespace line

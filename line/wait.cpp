#include "line/wait.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "frame/diagnostics.h"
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
void EndOnSignal(frame::Link& l) {
  if (l.ending || !SignalAsksToEnd()) return;
  l.ending = true;
  // SIGHUP is the line hanging up; SIGTERM and SIGINT are someone asking the door to stop.
  frame::NoteSessionEnd(
      l.session, platform::HangupPending() ? frame::SessionEnd::kCarrierLost : frame::SessionEnd::kSignal);
  CarrierLostExit(l);
}

// Input the services before the sleep already took in: caller bytes in the receive ring
// (or the one kept after a CR), keys an attached sysop sent.
bool InputTakenIn(frame::Link& l, WaitFor what) {
  if (what == WaitFor::kTime) return false;
  if (l.terminal.KeysQueued()) return true;
  if (what != WaitFor::kKeys || l.Local()) return false;
  return !l.pendingRemote.empty() || serial::ComReceiveWaiting(l.com, l.ComPort);
}

int MsToNextSecond(frame::Link& l) {
  int64_t into = l.clock.MonotonicMs() % 1000;
  if (into < 0) into += 1000;
  return static_cast<int>(1000 - into);
}

}  // namespace

void WaitStep(frame::Link& l, int maxMs, WaitFor what) {
  EndOnSignal(l);
  if (l.video.generation != l.presentedGeneration) {
    l.terminal.Present(l.video);
    l.presentedGeneration = l.video.generation;
  }
  serial::ComService(l.com);

  std::vector<platform::WaitFd> fds;
  l.terminal.WaitFds(fds);
  serial::ComWaitFds(l.com, fds);
  // What just came in through the services shows on no descriptor: the reader takes it now.
  if (InputTakenIn(l, what)) return;
  if (int s = platform::SignalFd(); s >= 0) fds.push_back({s, true, false});

  int timeout = MsToNextDue(l);
  if (maxMs >= 0) timeout = std::min(timeout, maxMs);
  l.waiter.Wait(fds, timeout);

  serial::ComService(l.com);
  EndOnSignal(l);
}

int MsToNextDue(frame::Link& l) {
  // The wall clock's minute, from its seconds: waking in the first second of the new
  // minute, never before it.
  const int64_t wall = std::max(60 - l.clock.Now().second, 1) * int64_t{1000};
  int64_t due = wall;
  if (int64_t left = MsToNextMinuteLeft(l.minutes); left >= 0) {
    // The two minutes turn within a second of each other when the account started on the
    // wall clock: one wake-up for both, after the later.
    due = std::llabs(left - wall) < 1000 ? std::max(left, wall) : std::min(left, wall);
  }
  if (serial::ComCarrierNeedsAsking(l.com)) due = std::min<int64_t>(due, MsToNextSecond(l));
  return static_cast<int>(std::max<int64_t>(due, 0));
}

}  // namespace line

#include "line/carrier.h"

#include <algorithm>
#include <cstdint>

#include "frame/diagnostics.h"
#include "line/wait.h"
#include "platform/serial_device.h"
#include "platform/signals.h"
#include "serial/serial_driver.h"

namespace line {

namespace {

int RingCount(frame::Link& l) {
  int count = 0;
  if (serial::ComReceivedCount(l.com, l.ComPort, count) != serial::kOk) return 0;
  return std::max(count, 0);
}

std::string TakeFromRing(frame::Link& l) {
  std::string out;
  // A read the driver refuses leaves out empty: nothing waiting, and the carrier test says why.
  (void)serial::ComRead(l.com, l.ComPort, 1, out);
  return out;
}

// Today's clients end a line with CR LF (or CR NUL): the LF right after a CR belongs to
// the same ENTER and is dropped here, so that no reader sees a second key. To know
// whether a byte is that LF, the one after a CR is taken from the ring early and kept.
void LookPastCR(frame::Link& l) {
  while (l.lastRemoteWasCR && l.pendingRemote.empty() && RingCount(l) > 0) {
    std::string next = TakeFromRing(l);
    if (next.empty()) return;
    l.lastRemoteWasCR = false;
    if (next != "\n") l.pendingRemote = next;
  }
}

}  // namespace

int CarrierTest(frame::Link& l) {
  if (l.Local()) return 1;
  if (platform::HangupPending()) {
    // The line hung up: the closing that follows must not wait for anyone.
    l.ending = true;
    return 0;
  }
  if (serial::ComQuiet(l.com, l.ComPort)) return 1;  // the status is as last seen: carrier up
  uint8_t status = 0;
  // A port the driver no longer knows has no carrier.
  if (serial::ComModemStatus(l.com, l.ComPort, status) != serial::kOk) return 0;
  return (status & platform::kModemCarrier) ? 1 : 0;
}

bool NothingToRead(const frame::Link& l) {
  if (l.Local()) return true;
  return !platform::HangupPending() && !l.lastRemoteWasCR && l.pendingRemote.empty() &&
         serial::ComQuiet(l.com, l.ComPort);
}

int RemoteBytesWaiting(frame::Link& l) {
  if (l.Local()) return 0;
  if (CarrierTest(l) == 0) CarrierLostExit(l);
  LookPastCR(l);
  return RingCount(l) + static_cast<int>(l.pendingRemote.size());
}

void ReadRemoteChar(frame::Link& l, std::string& text) {
  if (l.Local()) return;
  if (CarrierTest(l) == 0) CarrierLostExit(l);
  LookPastCR(l);
  std::string c;
  if (!l.pendingRemote.empty()) {
    c.swap(l.pendingRemote);
  } else if (RingCount(l) > 0) {
    c = TakeFromRing(l);
  }
  if (c.empty()) return;
  l.lastRemoteWasCR = c == "\r";
  // DEL is what most clients send for the backspace key.
  if (c == "\x7f") c = "\b";
  text = c;
}

std::string ReadRemoteKey(frame::Link& l) {
  std::string key;
  if (l.Local()) return key;
  if (RemoteBytesWaiting(l) > 0) ReadRemoteChar(l, key);
  return key;
}

void Delay(frame::Link& l, int seconds) {
  // Measured on the monotonic clock: midnight and clock steps cannot stretch or cut it.
  const int64_t end = l.clock.MonotonicMs() + static_cast<int64_t>(std::max(seconds, 0)) * 1000;
  for (;;) {
    // Ending on a signal: no one watches the farewell, and the board wants its drop file.
    if (l.ending) return;
    if (CarrierTest(l) == 0) CarrierLostExit(l);
    int64_t now = l.clock.MonotonicMs();
    if (now >= end) return;
    WaitStep(l, static_cast<int>(std::min<int64_t>(end - now, INT32_MAX)));
  }
}

void CarrierLostExit(frame::Link& l) {
  // Nobody is left to watch the farewell: its waits are skipped from here on.
  l.ending = true;
  frame::NoteSessionEnd(l.session, frame::SessionEnd::kCarrierLost);
  l.close.CallerGone();
}

}  // namespace line

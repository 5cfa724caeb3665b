#include "line/carrier.h"

#include <algorithm>
#include <cstdint>

#include "console/attribute.h"
#include "console/windows.h"
#include "frame/diagnostics.h"
#include "frame/door.h"
#include "frame/invariant.h"
#include "frame/upcalls.h"
#include "line/wait.h"
#include "platform/serial_device.h"
#include "platform/signals.h"
#include "serial/serial_driver.h"

namespace line {

namespace {

bool Local(const frame::Door& d) { return d.st.BaudRate == 1; }

int RingCount(frame::Door& d) {
  int count = 0;
  if (serial::ComReceivedCount(d.com, d.st.ComPort, count) != serial::kOk) return 0;
  return std::max(count, 0);
}

std::string TakeFromRing(frame::Door& d) {
  std::string out;
  // A read the driver refuses leaves out empty: nothing waiting, and the carrier test says why.
  (void)serial::ComRead(d.com, d.st.ComPort, 1, out);
  return out;
}

// Today's clients end a line with CR LF (or CR NUL): the LF right after a CR belongs to
// the same ENTER and is dropped here, so that no reader sees a second key. To know
// whether a byte is that LF, the one after a CR is taken from the ring early and kept.
void LookPastCR(frame::Door& d) {
  auto& in = d.inputState;
  while (in.lastRemoteWasCR && in.pendingRemote.empty() && RingCount(d) > 0) {
    std::string next = TakeFromRing(d);
    if (next.empty()) return;
    in.lastRemoteWasCR = false;
    if (next != "\n") in.pendingRemote = next;
  }
}

}  // namespace

int CarrierTest(frame::Door& d) {
  if (Local(d)) return 1;
  if (platform::HangupPending()) {
    // The line hung up: the closing that follows must not wait for anyone.
    d.ending = true;
    return 0;
  }
  uint8_t status = 0;
  // A port the driver no longer knows has no carrier.
  if (serial::ComModemStatus(d.com, d.st.ComPort, status) != serial::kOk) return 0;
  return (status & platform::kModemCarrier) ? 1 : 0;
}

int RemoteBytesWaiting(frame::Door& d) {
  if (Local(d)) return 0;
  if (CarrierTest(d) == 0) CarrierLostExit(d);
  LookPastCR(d);
  return RingCount(d) + static_cast<int>(d.inputState.pendingRemote.size());
}

void ReadRemoteChar(frame::Door& d, std::string& text) {
  if (Local(d)) return;
  if (CarrierTest(d) == 0) CarrierLostExit(d);
  LookPastCR(d);
  auto& in = d.inputState;
  std::string c;
  if (!in.pendingRemote.empty()) {
    c.swap(in.pendingRemote);
  } else if (RingCount(d) > 0) {
    c = TakeFromRing(d);
  }
  if (c.empty()) return;
  in.lastRemoteWasCR = c == "\r";
  // DEL is what most clients send for the backspace key.
  if (c == "\x7f") c = "\b";
  text = c;
}

std::string ReadRemoteKey(frame::Door& d) {
  std::string key;
  if (Local(d)) return key;
  if (RemoteBytesWaiting(d) > 0) ReadRemoteChar(d, key);
  return key;
}

void Delay(frame::Door& d, int seconds) {
  // Measured on the monotonic clock: midnight and clock steps cannot stretch or cut it.
  const int64_t end = d.pf.clock.MonotonicMs() + static_cast<int64_t>(std::max(seconds, 0)) * 1000;
  for (;;) {
    // Ending on a signal: no one watches the farewell, and the board wants its drop file.
    if (d.ending) return;
    if (CarrierTest(d) == 0) CarrierLostExit(d);
    int64_t now = d.pf.clock.MonotonicMs();
    if (now >= end) return;
    WaitStep(d, static_cast<int>(std::min<int64_t>(end - now, INT32_MAX)));
  }
}

void CarrierLostExit(frame::Door& d) {
  // Nobody is left to watch the farewell: its waits are skipped from here on.
  d.ending = true;
  frame::NoteSessionEnd(d, frame::SessionEnd::kCarrierLost);
  SPLASH_MUST(console::WinSetAttribute(d.win, d.st.CurrentWindow, console::LocalAttribute(12, 0)));
  SPLASH_MUST(console::WinPrint(d.win, d.st.CurrentWindow, "\r\nCarrier Dropped...\r\n"));
  d.st.BaudRate = 1;
  frame::CloseDoor(d);
}

}  // namespace line

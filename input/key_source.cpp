#include "input/key_source.h"

#include <algorithm>
#include <cstdint>

#include "frame/diagnostics.h"
#include "frame/door.h"
#include "frame/upcalls.h"
#include "input/time_warnings.h"
#include "line/carrier.h"
#include "line/time_accounting.h"
#include "line/wait.h"
#include "output/output_primitives.h"
#include "output/status_line.h"
#include "platform/clock.h"
#include "platform/sysop_terminal.h"

namespace input {

namespace {

int64_t NowMs(frame::Door& d) { return d.pf.clock.MonotonicMs(); }

std::string ClockText(frame::Door& d) { return platform::TimeText(d.pf.clock.Now()).substr(0, 5); }

// Minutes left and their warnings, then the inactivity deadline.
void CheckTimeAndInactivity(frame::Door& d, WaitChecks& w) {
  int minutes = 0;
  line::CalcMinutesLeft(d.minutes, minutes);
  d.st.MinutesLeft = minutes;
  if (minutes < 7) CheckTimeWarnings(d.screen, minutes);
  if (NowMs(d) >= w.deadlineMs) {
    frame::NoteSessionEnd(d, frame::SessionEnd::kInactivity);
    output::DoorPrint(d.screen, "Sorry, but your keyboard time has expired!", 1, 1, 12);
    frame::CloseDoor(d);
  }
}

// The status line shows the clock and the minutes: redraw it when either moved.
void RefreshStatusLine(frame::Door& d, WaitChecks& w) {
  std::string clock = ClockText(d);
  if (clock != w.lastClock || d.st.MinutesLeft != w.lastMinutes) {
    w.lastClock = clock;
    w.lastMinutes = d.st.MinutesLeft;
    output::StatusLine(d.screen);
  }
}

Key LocalKey(frame::Door& d) {
  Key k;
  k.text = d.pf.terminal.LocalKey();
  if (!k.text.empty()) k.from = IsSysopKey(k.text) ? KeyFrom::kSysop : KeyFrom::kLocal;
  return k;
}

Key CallerKey(std::string text) {
  Key k;
  if (!text.empty()) k.from = KeyFrom::kCaller;
  k.text = std::move(text);
  return k;
}

}  // namespace

bool IsSysopKey(std::string_view key) { return key.size() >= 2 && key[0] == '\0'; }

void StartWaitChecks(frame::Door& d, WaitChecks& w) {
  w.lastClock.clear();
  w.lastMinutes = 0;
  RestartInactivity(d, w);
}

void RestartInactivity(frame::Door& d, WaitChecks& w) {
  w.deadlineMs = NowMs(d) + static_cast<int64_t>(d.st.InactivitySeconds) * 1000;
}

void StartKeyWait(frame::Door& d, KeyWait& w) { StartWaitChecks(d, w.checks); }

Key NextKey(frame::Door& d, KeyWait& w) {
  for (;;) {
    if (w.timed) CheckTimeAndInactivity(d, w.checks);
    if (w.afterTimeChecks && w.afterTimeChecks()) continue;
    if (w.timed) RefreshStatusLine(d, w.checks);

    Key k = LocalKey(d);
    if (!k.None()) return k;
    if (w.fromCaller) {
      k = CallerKey(line::ReadRemoteKey(d.link));
      if (!k.None()) return k;
    }
    // Asleep until a key, the inactivity deadline or what else falls due.
    int maxMs =
        w.timed ? static_cast<int>(std::clamp<int64_t>(w.checks.deadlineMs - NowMs(d), 0, INT32_MAX)) : -1;
    line::WaitStep(d.link, maxMs, w.fromCaller ? line::WaitFor::kKeys : line::WaitFor::kLocalKeys);
  }
}

Key PollKey(frame::Door& d) {
  Key k = LocalKey(d);
  if (k.None()) k = CallerKey(line::ReadRemoteKey(d.link));
  return k;
}

KeyLook LookAtKeys(frame::Door& d) {
  KeyLook look;
  // Between the lines of a display nearly always nothing has come: then no call asks.
  if (line::NothingToRead(d.link) && !d.pf.terminal.KeysMayWait()) return look;
  int waiting = line::RemoteBytesWaiting(d.link);
  look.local = LocalKey(d);
  if (waiting > 0 || !look.local.None()) {
    std::string byte;
    line::ReadRemoteChar(d.link, byte);
    look.caller = CallerKey(std::move(byte));
  }
  return look;
}

}  // namespace input

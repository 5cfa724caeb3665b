#include "input/key_source.h"

#include <algorithm>
#include <cstdint>

#include "frame/diagnostics.h"
#include "frame/keys.h"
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

int64_t NowMs(frame::Keys& in) { return in.link.clock.MonotonicMs(); }

std::string ClockText(frame::Keys& in) { return platform::TimeText(in.link.clock.Now()).substr(0, 5); }

// Minutes left and their warnings, then the inactivity deadline.
void CheckTimeAndInactivity(frame::Keys& in, WaitChecks& w) {
  int minutes = 0;
  line::CalcMinutesLeft(in.minutes, minutes);
  in.minutes.MinutesLeft = minutes;
  if (minutes < 7) CheckTimeWarnings(in, minutes);
  if (NowMs(in) >= w.deadlineMs) {
    frame::NoteSessionEnd(in.link.session, frame::SessionEnd::kInactivity);
    output::DoorPrint(in.screen, "Sorry, but your keyboard time has expired!", 1, 1, 12);
    in.link.close.Close();
  }
}

// The status line shows the clock and the minutes: redraw it when either moved.
void RefreshStatusLine(frame::Keys& in, WaitChecks& w) {
  std::string clock = ClockText(in);
  if (clock != w.lastClock || in.minutes.MinutesLeft != w.lastMinutes) {
    w.lastClock = clock;
    w.lastMinutes = in.minutes.MinutesLeft;
    output::StatusLine(in.screen);
  }
}

Key LocalKey(frame::Keys& in) {
  Key k;
  k.text = in.link.terminal.LocalKey();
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

void StartWaitChecks(frame::Keys& in, WaitChecks& w) {
  w.lastClock.clear();
  w.lastMinutes = 0;
  RestartInactivity(in, w);
}

void RestartInactivity(frame::Keys& in, WaitChecks& w) {
  w.deadlineMs = NowMs(in) + static_cast<int64_t>(in.InactivitySeconds) * 1000;
}

void StartKeyWait(frame::Keys& in, KeyWait& w) { StartWaitChecks(in, w.checks); }

Key NextKey(frame::Keys& in, KeyWait& w) {
  for (;;) {
    if (w.timed) CheckTimeAndInactivity(in, w.checks);
    if (w.afterTimeChecks && w.afterTimeChecks()) continue;
    if (w.timed) RefreshStatusLine(in, w.checks);

    Key k = LocalKey(in);
    if (!k.None()) return k;
    if (w.fromCaller) {
      k = CallerKey(line::ReadRemoteKey(in.link));
      if (!k.None()) return k;
    }
    // Asleep until a key, the inactivity deadline or what else falls due.
    int maxMs =
        w.timed ? static_cast<int>(std::clamp<int64_t>(w.checks.deadlineMs - NowMs(in), 0, INT32_MAX)) : -1;
    line::WaitStep(in.link, maxMs, w.fromCaller ? line::WaitFor::kKeys : line::WaitFor::kLocalKeys);
  }
}

Key PollKey(frame::Keys& in) {
  Key k = LocalKey(in);
  if (k.None()) k = CallerKey(line::ReadRemoteKey(in.link));
  return k;
}

KeyLook LookAtKeys(frame::Keys& in) {
  KeyLook look;
  // Between the lines of a display nearly always nothing has come: then no call asks.
  if (line::NothingToRead(in.link) && !in.link.terminal.KeysMayWait()) return look;
  int waiting = line::RemoteBytesWaiting(in.link);
  look.local = LocalKey(in);
  if (waiting > 0 || !look.local.None()) {
    std::string byte;
    line::ReadRemoteChar(in.link, byte);
    look.caller = CallerKey(std::move(byte));
  }
  return look;
}

}  // namespace input

#include "output/output_primitives.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/attribute.h"
#include "console/windows.h"
#include "frame/door.h"
#include "frame/invariant.h"
#include "line/carrier.h"
#include "line/time_accounting.h"
#include "line/wait.h"
#include "output/colour_codes.h"
#include "output/status_line.h"
#include "output/time_warnings.h"
#include "serial/serial_driver.h"

namespace output {

namespace {

bool Local(const frame::Door& d) { return d.st.BaudRate == 1; }

int CursorColumn(frame::Door& d) {
  int row = 1, col = 1;
  SPLASH_MUST(console::WinGetCursor(d.win, d.st.CurrentWindow, row, col));
  return col;
}

// PC colour 0..7 to the ANSI colour number.
constexpr int kAnsiOf[8] = {30, 34, 32, 36, 31, 35, 33, 37};

// Slack on top of the time the queued bytes need on the line before a stalled
// transmitter counts as a lost caller.
constexpr int64_t kDrainGraceMs = 5000;

// A pty does not always report itself writable when its reader makes room, so a wait for the
// transmit ring to drain looks again this often: seen as an occasional one-second stall in the
// middle of a display (3 in 150 displays of 1 MiB), none with this step. It costs wake-ups only
// while output is queued, never at an idle prompt.
constexpr int64_t kDrainLookMs = 20;

}  // namespace

OutputBatch::OutputBatch(frame::Door& d) : d_(d) {
  held_ = d_.st.BaudRate == 1 || !serial::ComLinePaced(d_.com, d_.st.ComPort);
  if (held_) serial::ComHoldOutput(d_.com);
}

OutputBatch::~OutputBatch() {
  if (held_ && !ended_) serial::ComReleaseOutput(d_.com);
}

void OutputBatch::End() {
  if (ended_) return;
  ended_ = true;
  if (!held_) return;  // every piece already waited for the line
  serial::ComReleaseOutput(d_.com);
  if (d_.com.holdDepth == 0) WaitSent(d_);
}

void DoorPrint(frame::Door& d, std::string& text, int bell, int newLines, int colour) {
  std::string code;
  SelectColour(d, code, colour, d.st.BackColour);
  SendRemote(d, code);

  if (d.st.CentreColumn != 0) {
    text.insert(0, static_cast<size_t>(CentrePad(d)), ' ');
    d.st.CentreColumn = 0;
  }

  if (d.st.TimeCheckGuard != "N") {
    int minutes = 0;
    line::CalcMinutesLeft(d, minutes);
    d.st.MinutesLeft = minutes;
    CheckTimeWarnings(d, minutes);
  } else {
    d.st.TimeCheckGuard = "Y";
  }

  ColourPrint(d, text);
  if (bell == 1) Beep(d);
  if (newLines > 0) NewLines(d, newLines);
}

void DoorPrint(frame::Door& d, const char* text, int bell, int newLines, int colour) {
  std::string copy(text);
  DoorPrint(d, copy, bell, newLines, colour);
}

namespace {

// Returns once the transmit ring holds at most atMost bytes. The wait is bounded by the time
// the queued bytes need at the line's speed plus a grace: a line that takes nothing for that
// long has lost its caller.
void WaitQueuedAtMost(frame::Door& d, int atMost) {
  int transmitted = 0, waiting = 0;
  int64_t deadline = -1;
  for (;;) {
    // A port the driver no longer knows has nothing left to send.
    if (serial::ComTransmitStatus(d.com, d.st.ComPort, transmitted, waiting) != serial::kOk) return;
    if (waiting <= atMost) return;
    if (line::CarrierTest(d) == 0) line::CarrierLostExit(d);
    int64_t now = d.pf.clock.MonotonicMs();
    if (deadline < 0) {
      // Ten bits a character at the line speed, for what is queued now; the queue only shrinks.
      int64_t speed = std::max<int64_t>(d.st.BaudRate, 50);
      deadline = now + static_cast<int64_t>(waiting) * 10 * 1000 / speed + kDrainGraceMs;
    }
    if (now >= deadline) line::CarrierLostExit(d);
    line::WaitStep(d, static_cast<int>(std::min<int64_t>(deadline - now, kDrainLookMs)));
  }
}

// The ring cannot take the next piece: hand it to the line and take one look, without
// sleeping, at what arrived meanwhile (an abort key, a hang-up, the sysop), which the checks
// between lines then see without a system call of their own. Waits for the caller only when
// the line takes too little now.
void MakeRoom(frame::Door& d, size_t need) {
  (void)serial::ComFlush(d.com, d.st.ComPort);  // a port that is not open has nothing to hand on
  line::WaitStep(d, 0);
  WaitQueuedAtMost(d, serial::kRingSize - static_cast<int>(need));
}

}  // namespace

void SendRemote(frame::Door& d, std::string_view text) {
  if (Local(d)) return;
  if (line::CarrierTest(d) == 0) line::CarrierLostExit(d);
  // The driver refuses a text longer than its free room as a whole: ring-sized pieces, each
  // queued once there is room for it, so nothing is silently dropped.
  while (!text.empty()) {
    std::string_view piece = text.substr(0, std::min<size_t>(text.size(), serial::kRingSize));
    if (serial::ComSend(d.com, d.st.ComPort, piece) == serial::kNoRoom) {
      MakeRoom(d, piece.size());
      continue;
    }
    // Queued, or refused for good (a port that is not open): either way this piece is done.
    text.remove_prefix(piece.size());
  }
  // Unbatched output leaves the ring empty, as every send always did.
  if (d.com.holdDepth == 0) WaitSent(d);
}

void WaitSent(frame::Door& d) {
  if (Local(d)) return;
  (void)serial::ComFlush(d.com, d.st.ComPort);  // a port that is not open has nothing to hand on
  WaitQueuedAtMost(d, 0);
}

void SelectColour(frame::Door& d, std::string& code, int fore, int back) {
  if (fore == KeepColour) return;
  code = AnsiColour(fore, back);
  LocalColour(d, fore, back);
  if (d.st.GraphicsMode != 1) code.clear();
  d.st.ForeColour = fore;
  d.st.BackColour = back;
}

// Built from the attribute the local window shows, so both sides agree: a foreground of
// 16..31 or a background of 8..15 sets the blink bit, which the caller gets as SGR 5 with
// the colours of the lower eight (never SGR 19 or other values outside the colour range).
std::string AnsiColour(int fore, int back) {
  uint8_t attr = console::LocalAttribute(fore, back);
  int f = attr & 0x0F;
  int b = (attr >> 4) & 0x07;
  bool blink = (attr & 0x80) != 0;
  std::string s = "\x1b[";
  s += f > 7 ? '1' : '0';
  if (blink) s += ";5";
  s += ';';
  s += std::to_string(kAnsiOf[f & 7]);
  s += ';';
  s += std::to_string(kAnsiOf[b] + 10);
  s += 'm';
  return s;
}

void LocalColour(frame::Door& d, int fore, int back) {
  SPLASH_MUST(console::WinSetAttribute(d.win, d.st.CurrentWindow, console::LocalAttribute(fore, back)));
}

void LocalPrint(frame::Door& d, std::string_view text, int newline) {
  if (newline == 1) {
    std::string withBreak(text);
    withBreak += "\r\n";
    SPLASH_MUST(console::WinPrint(d.win, d.st.CurrentWindow, withBreak));
  } else {
    SPLASH_MUST(console::WinPrint(d.win, d.st.CurrentWindow, text));
  }
}

void LocalPrintGlyphs(frame::Door& d, std::string_view text) {
  SPLASH_MUST(console::WinPrintGlyphs(d.win, d.st.CurrentWindow, text));
}

void LocalLocate(frame::Door& d, int row, int col) {
  SPLASH_MUST(console::WinLocate(d.win, d.st.CurrentWindow, row, col));
}

void LocalPadTo(frame::Door& d, int col) {
  int c = CursorColumn(d);
  if (col > c) LocalPrint(d, std::string(static_cast<size_t>(col - c), ' '), 0);
}

void LocalKey(frame::Door& d, int& hit, std::string& key) {
  key = d.pf.terminal.LocalKey();
  hit = key.empty() ? 0 : 1;
}

void NewLines(frame::Door& d, int count) {
  for (int i = 1; i <= count; ++i) {
    LocalPrint(d, "", 1);
    SendRemote(d, "\r\n");
  }
}

void Beep(frame::Door& d) {
  if (d.st.PageBell == -1) d.pf.terminal.Bell();
  SendRemote(d, "\a");
}

void ClearScreen(frame::Door& d) {
  d.st.CurrentWindow = 1;
  std::string code;
  SelectColour(d, code, d.st.ForeColour, d.st.BackColour);
  SPLASH_MUST(console::WinClear(d.win, 1));
  // ANSI-BBS terminals clear on the form feed; xterm-like ones take it as a line feed and
  // need the erase and the cursor home. Plain callers never see an escape sequence.
  if (!Local(d)) SendRemote(d, d.st.GraphicsMode == 1 ? "\f\x1b[2J\x1b[H" : "\f");
  output::StatusLine(d);
}

void CentreNext(frame::Door& d, std::string_view text) {
  int free = 80 - static_cast<int>(VisibleText(d, text).size());
  // INT rounds down, also for texts wider than the screen.
  d.st.CentreColumn = free >= 0 ? free / 2 : -((1 - free) / 2);
}

int CentrePad(frame::Door& d) { return std::max(0, d.st.CentreColumn - CursorColumn(d)); }

void Locate(frame::Door& d, int& row, int& col) {
  if (d.st.GraphicsMode != 1) return;
  std::string seq = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f";
  row = std::min(row, 23);
  col = std::min(col, 80);
  LocalLocate(d, row, col);
  if (!Local(d)) SendRemote(d, seq);
}

void EraseLine(frame::Door& d) { EraseFrom(d, 1); }

void EraseFrom(frame::Door& d, int col) {
  int times = CursorColumn(d) - col;
  if (times <= 0) return;
  // One piece each way instead of three bytes at a time; the same bytes in the same order.
  std::string rub;
  rub.reserve(static_cast<size_t>(times) * 3);
  for (int i = 0; i < times; ++i) rub += "\b \b";
  LocalPrint(d, rub, 0);
  if (!Local(d)) SendRemote(d, rub);
}

void PlainPrint(frame::Door& d, std::string_view text) {
  SendRemote(d, text);
  LocalPrintGlyphs(d, text);
}

}  // namespace output

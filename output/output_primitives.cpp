#include "output/output_primitives.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/attribute.h"
#include "console/windows.h"
#include "frame/invariant.h"
#include "line/carrier.h"
#include "line/wait.h"
#include "output/colour_codes.h"
#include "output/status_line.h"
#include "serial/serial_driver.h"

namespace output {

int CursorColumn(const frame::Screen& s) {
  int row = 1, col = 1;
  SPLASH_MUST(console::WinGetCursor(s.win, s.CurrentWindow, row, col));
  return col;
}

namespace {

// PC colour 0..7 to the ANSI colour number.
constexpr int kAnsiOf[8] = {30, 34, 32, 36, 31, 35, 33, 37};

// A pty does not always report itself writable when its reader makes room, so a wait for the
// transmit ring to drain looks again this often: seen as an occasional one-second stall in the
// middle of a display (3 in 150 displays of 1 MiB), none with this step. It costs wake-ups only
// while output is queued, never at an idle prompt.
constexpr int64_t kDrainLookMs = 20;

}  // namespace

OutputBatch::OutputBatch(frame::Link& l) : l_(l) {
  held_ = l_.Local() || !serial::ComLinePaced(l_.com, l_.ComPort);
  if (held_) serial::ComHoldOutput(l_.com);
}

OutputBatch::~OutputBatch() {
  if (held_ && !ended_) serial::ComReleaseOutput(l_.com);
}

void OutputBatch::End() {
  if (ended_) return;
  ended_ = true;
  if (!held_) return;  // every piece already waited for the line
  serial::ComReleaseOutput(l_.com);
  if (l_.com.holdDepth == 0) WaitSent(l_);
}

void DoorPrint(frame::Screen& s, std::string& text, int bell, int newLines, int colour) {
  std::string code;
  SelectColour(s, code, colour, s.BackColour);
  SendRemote(s.link, code);

  if (s.CentreColumn != 0) {
    text.insert(0, static_cast<size_t>(CentrePad(s)), ' ');
    s.CentreColumn = 0;
  }

  ColourPrint(s, text);
  if (bell == 1) Beep(s);
  if (newLines > 0) NewLines(s, newLines);
}

void DoorPrint(frame::Screen& s, const char* text, int bell, int newLines, int colour) {
  std::string copy(text);
  DoorPrint(s, copy, bell, newLines, colour);
}

namespace {

// Returns once the transmit ring holds at most atMost bytes. The wait is bounded by the time
// the queued bytes need at the line's speed plus a grace: a line that takes nothing for that
// long has lost its caller.
void WaitQueuedAtMost(frame::Link& l, int atMost) {
  int transmitted = 0, waiting = 0;
  int64_t deadline = -1;
  for (;;) {
    // A port the driver no longer knows has nothing left to send.
    if (serial::ComTransmitStatus(l.com, l.ComPort, transmitted, waiting) != serial::kOk) return;
    if (waiting <= atMost) return;
    if (line::CarrierTest(l) == 0) line::CarrierLostExit(l);
    int64_t now = l.clock.MonotonicMs();
    if (deadline < 0) {
      // Ten bits a character at the line speed, for what is queued now; the queue only shrinks.
      int64_t speed = std::max<int64_t>(l.BaudRate, 50);
      deadline = now + static_cast<int64_t>(waiting) * 10 * 1000 / speed + serial::kLostLineGraceMs;
    }
    if (now >= deadline) line::CarrierLostExit(l);
    line::WaitStep(l, static_cast<int>(std::min<int64_t>(deadline - now, kDrainLookMs)));
  }
}

// The ring cannot take the next piece: hand it to the line and take one look, without
// sleeping, at what arrived meanwhile (an abort key, a hang-up, the sysop), which the checks
// between lines then see without a system call of their own. Waits for the caller only when
// the line takes too little now.
void MakeRoom(frame::Link& l, size_t need) {
  (void)serial::ComFlush(l.com, l.ComPort);  // a port that is not open has nothing to hand on
  line::WaitStep(l, 0);
  WaitQueuedAtMost(l, serial::ComTransmitCapacity(l.com, l.ComPort) - static_cast<int>(need));
}

}  // namespace

void SendRemote(frame::Link& l, std::string_view text) {
  if (l.Local()) return;
  if (line::CarrierTest(l) == 0) line::CarrierLostExit(l);
  // The driver refuses a text longer than its free room as a whole: ring-sized pieces, each
  // queued once there is room for it, so nothing is silently dropped.
  while (!text.empty()) {
    std::string_view piece = text.substr(0, std::min<size_t>(text.size(), serial::kRingSize));
    if (serial::ComSend(l.com, l.ComPort, piece) == serial::kNoRoom) {
      MakeRoom(l, piece.size());
      continue;
    }
    // Queued, or refused for good (a port that is not open): either way this piece is done.
    text.remove_prefix(piece.size());
  }
  // Unbatched output leaves the ring empty, as every send always did.
  if (l.com.holdDepth == 0) WaitSent(l);
}

void WaitSent(frame::Link& l) {
  if (l.Local()) return;
  (void)serial::ComFlush(l.com, l.ComPort);  // a port that is not open has nothing to hand on
  WaitQueuedAtMost(l, 0);
}

UnwatchedMirror::UnwatchedMirror(frame::Screen& s) : s_(s) {
  // A mirror already waiting belongs to an outer one, which ends it.
  if (s_.win.deferred.window == 0 && !s_.link.terminal.Watched())
    deferring_ = console::WinDeferPrints(s_.win, s_.CurrentWindow);
}

UnwatchedMirror::~UnwatchedMirror() {
  if (deferring_) console::WinStopDeferring(s_.win);
}

void SelectColour(frame::Screen& s, std::string& code, int fore, int back) {
  if (fore == KeepColour) return;
  code = AnsiColour(fore, back);
  LocalColour(s, fore, back);
  if (s.GraphicsMode != 1) code.clear();
  s.ForeColour = fore;
  s.BackColour = back;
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

void LocalColour(frame::Screen& s, int fore, int back) {
  SPLASH_MUST(console::WinSetAttribute(s.win, s.CurrentWindow, console::LocalAttribute(fore, back)));
}

void LocalPrint(frame::Screen& s, std::string_view text, int newline) {
  // Someone started to watch (attached in the last wait): the screen is drawn from now on.
  if (s.win.deferred.window != 0 && s.link.terminal.Watched()) console::WinStopDeferring(s.win);
  if (newline == 1) {
    std::string withBreak(text);
    withBreak += "\r\n";
    SPLASH_MUST(console::WinPrint(s.win, s.CurrentWindow, withBreak));
  } else {
    SPLASH_MUST(console::WinPrint(s.win, s.CurrentWindow, text));
  }
}

void LocalPrintGlyphs(frame::Screen& s, std::string_view text) {
  SPLASH_MUST(console::WinPrintGlyphs(s.win, s.CurrentWindow, text));
}

void LocalLocate(frame::Screen& s, int row, int col) {
  SPLASH_MUST(console::WinLocate(s.win, s.CurrentWindow, row, col));
}

void LocalPadTo(frame::Screen& s, int col) {
  int c = CursorColumn(s);
  if (col > c) LocalPrint(s, std::string(static_cast<size_t>(col - c), ' '), 0);
}

void NewLines(frame::Screen& s, int count) {
  for (int i = 1; i <= count; ++i) {
    LocalPrint(s, "", 1);
    SendRemote(s.link, "\r\n");
  }
}

void Beep(frame::Screen& s) {
  if (s.PageBell == -1) s.link.terminal.Bell();
  SendRemote(s.link, "\a");
}

void ClearScreen(frame::Screen& s) {
  s.CurrentWindow = 1;
  std::string code;
  SelectColour(s, code, s.ForeColour, s.BackColour);
  SPLASH_MUST(console::WinClear(s.win, 1));
  // ANSI-BBS terminals clear on the form feed; xterm-like ones take it as a line feed and
  // need the erase and the cursor home. Plain callers never see an escape sequence.
  if (!s.link.Local()) SendRemote(s.link, s.GraphicsMode == 1 ? "\f\x1b[2J\x1b[H" : "\f");
  output::StatusLine(s);
}

void CentreNext(frame::Screen& s, std::string_view text) {
  int free = 80 - static_cast<int>(VisibleText(s, text).size());
  // INT rounds down, also for texts wider than the screen.
  s.CentreColumn = free >= 0 ? free / 2 : -((1 - free) / 2);
}

int CentrePad(frame::Screen& s) { return std::max(0, s.CentreColumn - CursorColumn(s)); }

void Locate(frame::Screen& s, int& row, int& col) {
  if (s.GraphicsMode != 1) return;
  std::string seq = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f";
  row = std::min(row, 23);
  col = std::min(col, 80);
  LocalLocate(s, row, col);
  if (!s.link.Local()) SendRemote(s.link, seq);
}

void EraseLine(frame::Screen& s) { EraseFrom(s, 1); }

void EraseFrom(frame::Screen& s, int col) {
  int times = CursorColumn(s) - col;
  if (times <= 0) return;
  // One piece each way instead of three bytes at a time; the same bytes in the same order.
  std::string rub;
  rub.reserve(static_cast<size_t>(times) * 3);
  for (int i = 0; i < times; ++i) rub += "\b \b";
  LocalPrint(s, rub, 0);
  if (!s.link.Local()) SendRemote(s.link, rub);
}

void PlainPrint(frame::Screen& s, std::string_view text) {
  SendRemote(s.link, text);
  LocalPrintGlyphs(s, text);
}

}  // namespace output

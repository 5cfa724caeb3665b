// Everything shown goes out twice: to the caller's line and to the local main window.
#pragma once

#include <string>
#include <string_view>

#include "frame/link.h"
#include "frame/screen.h"

namespace output {

constexpr int KeepColour = -5;

void DoorPrint(frame::Screen& s, std::string& text, int bell, int newLines, int colour);
// For literals: prints a copy.
void DoorPrint(frame::Screen& s, const char* text, int bell, int newLines, int colour);
// Text to the caller. Outside a batch it returns once the line has taken it (bounded, as
// WaitSent); inside one it is queued, the ring handed to the line when full.
void SendRemote(frame::Link& l, std::string_view text);
// Hands the ring to the line and waits until it is empty, bounded by the time the queued
// bytes need at the line's speed plus a grace; a line that takes nothing is a lost carrier.
void WaitSent(frame::Link& l);

// Output sent while one lives goes to the line in large writes, the door running ahead of
// the caller by at most the transmit ring. Nested batches join the outermost. End() waits
// until the line took everything (WaitSent); a batch left by an exception only lets go.
// A line paced by its speed (a modem on a UART) is never run ahead of: at 2400 bit/s a full
// ring would still be arriving half a minute after the caller's abort key.
class OutputBatch {
 public:
  explicit OutputBatch(frame::Link& l);
  ~OutputBatch();
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;
  void End();
  // Output is queued ahead of the line (not a line paced by its speed).
  bool Held() const { return held_; }

 private:
  frame::Link& l_;
  bool held_ = false;
  bool ended_ = false;
};
// While one lives and nobody watches the local screen (no sysop's screen open, nobody attached),
// what goes to the main window waits, and what scrolls away unseen is never drawn: a display
// costs the mirror a copy. Someone who starts to watch meanwhile gets it all drawn at the next
// print; it ends with everything carried out, so what anyone sees after it is exactly the same.
class UnwatchedMirror {
 public:
  explicit UnwatchedMirror(frame::Screen& s);
  ~UnwatchedMirror();
  UnwatchedMirror(const UnwatchedMirror&) = delete;
  UnwatchedMirror& operator=(const UnwatchedMirror&) = delete;

 private:
  frame::Screen& s_;
  bool deferring_ = false;
};

void SelectColour(frame::Screen& s, std::string& code, int fore, int back);
std::string AnsiColour(int fore, int back);
void LocalColour(frame::Screen& s, int fore, int back);
void LocalPrint(frame::Screen& s, std::string_view text, int newline);
// Text someone typed (the caller's keys, names, answers) on the local window: each byte as its
// glyph, so nothing in it moves the sysop's cursor, clears the screen or rings the bell.
void LocalPrintGlyphs(frame::Screen& s, std::string_view text);
void LocalLocate(frame::Screen& s, int row, int col);
void LocalPadTo(frame::Screen& s, int col);
void NewLines(frame::Screen& s, int count);
void Beep(frame::Screen& s);
void ClearScreen(frame::Screen& s);
void CentreNext(frame::Screen& s, std::string_view text);
int CentrePad(frame::Screen& s);
// The current window's cursor column, 1 to 80.
int CursorColumn(const frame::Screen& s);
void Locate(frame::Screen& s, int& row, int& col);
void EraseLine(frame::Screen& s);
void EraseFrom(frame::Screen& s, int col);

// Text the caller controls (names, typed keys, answers): never markup; sent as is, and shown
// locally as the glyphs of its bytes (LocalPrintGlyphs).
void PlainPrint(frame::Screen& s, std::string_view text);

}  // namespace output

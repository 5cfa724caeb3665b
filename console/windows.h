// Two text windows over the 80x25 cell buffer, each with its own cursor, attribute and ANSI parser.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/ansi_parser.h"
#include "platform/video_buffer.h"

namespace console {

constexpr int kBadWindow = -1;
constexpr int kBadPage = -10;
constexpr int kUndefinedWindow = -11;

struct Window {
  bool defined = false;
  int page = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  int row = 0, col = 0;  // cursor, screen coordinates
  uint8_t attribute = 7;
  bool wordWrap = false;
  int tabWidth = 8;
  bool ansi = false;
  uint16_t segment = 0xB800;
  AnsiState parser;
};

// Prints to a window that nobody watches, kept as text until something looks (any other call
// here, or WinSettle) and carried out then: a long display costs a copy, and of what scrolled
// away unseen only the last screens are ever drawn. What comes out is exactly what printing at
// once leaves: every cell, both cursors, the attribute and the reader's state.
struct DeferredPrints {
  int window = 0;    // 0: every print is carried out at once
  std::string text;  // printed to `window` and not yet carried out
  // At this much queued text, all but the last screens of it are dropped (or, where that cannot
  // be shown safe, everything is carried out): what a display holds stays this small.
  size_t compactAt = 32 * 1024;
  uint64_t cuts = 0;  // how often text was dropped unseen; for tests
};

struct Windows {
  explicit Windows(platform::VideoBuffer& v) : video(v) {}
  platform::VideoBuffer& video;
  std::array<Window, 3> win{};  // index 1 and 2
  std::function<void()> bell;   // the local bell; may be empty
  // Pages 1 to 3 are off screen: what is written there is kept but never shown.
  std::array<platform::VideoBuffer, 3> hiddenPages{};
  DeferredPrints deferred;
};

[[nodiscard]] int WinDefine(Windows& w, int window, int page, int top, int left, int bottom, int right);
[[nodiscard]] int WinAnsiOn(Windows& w, int window);
[[nodiscard]] int WinSetVideoSegment(Windows& w, int window, uint16_t segment);
[[nodiscard]] int WinPrint(Windows& w, int window, std::string_view text);
// Every byte shown as its CP437 glyph (a control code or ESC too), wrapping as WinPrint wraps:
// for text someone else typed, which must never move the cursor, clear or ring anything.
[[nodiscard]] int WinPrintGlyphs(Windows& w, int window, std::string_view text);
[[nodiscard]] int WinGetCursor(Windows& w, int window, int& row, int& col);
[[nodiscard]] int WinLocate(Windows& w, int window, int row, int col);
[[nodiscard]] int WinClear(Windows& w, int window);
[[nodiscard]] int WinSetAttribute(Windows& w, int window, uint8_t attribute);

// From now on prints to `window` (a visible window that shares no row with another) wait until
// something looks; false, and nothing changes, for any other window. WinStopDeferring carries
// out what waits and prints at once again; WinSettle only carries it out.
bool WinDeferPrints(Windows& w, int window);
void WinSettle(Windows& w);
void WinStopDeferring(Windows& w);

}  // namespace console

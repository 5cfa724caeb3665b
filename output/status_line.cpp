#include "output/status_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/attribute.h"
#include "console/windows.h"
#include "frame/invariant.h"
#include "output/output_primitives.h"
#include "text/basic_number.h"

namespace output {

namespace {

constexpr int kStatusWindow = 2;
constexpr int kMainWindow = 1;
// The last column is never written: a store there would wrap and scroll the status window.
constexpr int kLastColumn = 80;

std::string Trimmed(long long v) { return std::to_string(v); }

// Text in the status window, cut so nothing reaches column 80; as glyphs, since the caller's
// name is among it.
void Put(frame::Screen& s, const std::string& text) {
  int row = 0, col = 0;
  SPLASH_MUST(WinGetCursor(s.win, kStatusWindow, row, col));
  int room = kLastColumn - col;
  if (room <= 0) return;
  output::LocalPrintGlyphs(s, std::string_view(text).substr(0, static_cast<size_t>(room)));
}

std::string Clock(frame::Screen& s) {
  auto t = s.link.clock.Now();
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour % 100, t.minute % 100);
  return buf;
}

void RowOne(frame::Screen& s) {
  const auto& st = s.shown;
  std::string speed = st.BaudRate == 1 ? "Local" : Trimmed(st.BaudRate);
  std::string node = Trimmed(st.NodeNumber);
  if (node.size() == 1) node += ' ';

  output::LocalLocate(s, 24, 1);
  if (st.NetworkMode == 1) {
    output::LocalColour(s, 14, 4);
    Put(s, node);
  } else {
    output::LocalColour(s, 0, 7);
    Put(s, "  ");
  }
  output::LocalLocate(s, 24, 3);
  output::LocalColour(s, 0, 7);
  Put(s, " (" + speed + ") " + st.UserName);
  output::LocalPadTo(s, 40);
  std::string flags = "(";
  if (st.PrinterOn == -1) flags += 'P';
  if (st.PageBell == -1) flags += 'B';
  if (st.CallerAlarm == -1) flags += 'A';
  Put(s, flags + ")");
  output::LocalPadTo(s, 46);
  const char* mode = st.GraphicsMode == 2   ? "AVT"
                     : st.GraphicsMode == 1 ? "GR"
                     : st.GraphicsMode == 0 ? "NGR"
                                            : "";
  Put(s, std::string("(") + mode + ")");
  output::LocalPadTo(s, 62);
  Put(s, "Timeleft : " + text::BasicNumber(static_cast<double>(st.MinutesLeft)));
  output::LocalPadTo(s, kLastColumn);
}

void RowTwo(frame::Screen& s) {
  const auto& st = s.shown;
  output::LocalLocate(s, 25, 1);
  output::LocalColour(s, 1, 7);
  Put(s, " Hatchway 4.0");
  output::LocalColour(s, 0, 7);
  std::string title = st.ProgramTitle + " " + st.ProgramVersion;
  int blanks = title.size() < 48 ? static_cast<int>((48 - title.size()) / 2) : 0;
  Put(s, std::string(static_cast<size_t>(blanks), ' ') + title);
  output::LocalPadTo(s, 68);
  Put(s, st.DoorStartTime);
  output::LocalColour(s, 23, 0);
  std::string marks;
  if (st.ExitToDos == -1) marks += 'X';
  if (st.SysopNext == -1) marks += 'N';
  Put(s, marks);
  output::LocalColour(s, 0, 7);
  if (st.ExitToDos == 0 && st.SysopNext == 0) Put(s, " ");
  Put(s, Clock(s));
  output::LocalPadTo(s, kLastColumn);
}

// Everything the two rows show: equal values draw equal rows. Compared field by field, and the
// texts assigned only when they changed, so the check a display makes per line allocates nothing.
struct Shown {
  std::array<int, 12> numbers{};
  std::string user, title, version, started;

  static std::array<int, 12> NumbersOf(frame::Screen& s) {
    const auto& st = s.shown;
    platform::WallTime now = s.link.clock.Now();
    return {st.BaudRate,     st.NodeNumber,  st.NetworkMode, st.PrinterOn, st.PageBell, st.CallerAlarm,
            st.GraphicsMode, st.MinutesLeft, st.ExitToDos,   st.SysopNext, now.hour,    now.minute};
  }
  bool Same(const std::array<int, 12>& n, const frame::Shown& s) const {
    return n == numbers && s.UserName == user && s.ProgramTitle == title && s.ProgramVersion == version &&
           s.DoorStartTime == started;
  }
  void Take(const std::array<int, 12>& n, const frame::Shown& s) {
    numbers = n;
    user = s.UserName;
    title = s.ProgramTitle;
    version = s.ProgramVersion;
    started = s.DoorStartTime;
  }
};

// What the rows were last drawn from and the cells and cursor that gave: a line of a display
// file redraws the status line, and nearly always to exactly what it already shows.
struct LastDrawn {
  Shown shown;
  std::array<platform::Cell, 2 * platform::kScreenCols> cells{};
  int row = 0, col = 0;
};

// Cells are two plain bytes each: one memory comparison per row.
static_assert(sizeof(platform::Cell) == 2);
constexpr size_t kRowBytes = sizeof(platform::Cell) * platform::kScreenCols;
bool StatusCellsAre(const frame::Screen& s, const LastDrawn& last) {
  return std::memcmp(last.cells.data(), s.video.Row(24), kRowBytes) == 0 &&
         std::memcmp(last.cells.data() + platform::kScreenCols, s.video.Row(25), kRowBytes) == 0;
}

// Nothing a call would change: the main window current, the cursor shown where the main window
// has it, the status window's cursor and colour where the last call left them, the rows what
// they were drawn from. The check of nearly every line of a display, so no call is made for it.
bool AsLeft(const frame::Screen& s, const LastDrawn& last, const std::array<int, 12>& numbers) {
  const console::Window& main = s.win.win[kMainWindow];
  const console::Window& status = s.win.win[kStatusWindow];
  return s.CurrentWindow == kMainWindow && main.page == 0 && status.page == 0 && s.video.cursorVisible &&
         s.video.cursorRow == main.row && s.video.cursorCol == main.col && status.row == last.row &&
         status.col == last.col && status.attribute == console::LocalAttribute(s.InputColour, s.BackColour) &&
         last.shown.Same(numbers, s.shown) && StatusCellsAre(s, last);
}

}  // namespace

void StatusLine(frame::Screen& s) {
  static LastDrawn last;
  const std::array<int, 12> numbers = Shown::NumbersOf(s);
  if (AsLeft(s, last, numbers)) return;
  int row = 0, col = 0;
  SPLASH_MUST(WinGetCursor(s.win, s.CurrentWindow, row, col));
  s.video.cursorVisible = false;
  s.CurrentWindow = kStatusWindow;
  if (last.shown.Same(numbers, s.shown) && StatusCellsAre(s, last)) {
    // Drawing again would store the very same cells; the status window's cursor goes where
    // drawing leaves it.
    SPLASH_MUST(WinLocate(s.win, kStatusWindow, last.row, last.col));
  } else {
    RowOne(s);
    RowTwo(s);
    last.shown.Take(numbers, s.shown);
    std::copy_n(s.video.Row(24), platform::kScreenCols, last.cells.begin());
    std::copy_n(s.video.Row(25), platform::kScreenCols, last.cells.begin() + platform::kScreenCols);
    SPLASH_MUST(WinGetCursor(s.win, kStatusWindow, last.row, last.col));
  }
  s.video.cursorVisible = true;
  ++s.video.generation;
  SPLASH_MUST(WinSetAttribute(s.win, kStatusWindow, console::LocalAttribute(s.InputColour, s.BackColour)));
  s.CurrentWindow = kMainWindow;
  SPLASH_MUST(WinLocate(s.win, kMainWindow, row, col));
}

}  // namespace output

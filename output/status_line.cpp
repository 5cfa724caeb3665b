#include "output/status_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/attribute.h"
#include "console/windows.h"
#include "frame/door.h"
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
void Put(frame::Door& d, const std::string& text) {
  int row = 0, col = 0;
  SPLASH_MUST(WinGetCursor(d.win, kStatusWindow, row, col));
  int room = kLastColumn - col;
  if (room <= 0) return;
  output::LocalPrintGlyphs(d, std::string_view(text).substr(0, static_cast<size_t>(room)));
}

std::string Clock(frame::Door& d) {
  auto t = d.pf.clock.Now();
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour % 100, t.minute % 100);
  return buf;
}

void RowOne(frame::Door& d) {
  const auto& s = d.st;
  std::string speed = s.BaudRate == 1 ? "Local" : Trimmed(s.BaudRate);
  std::string node = Trimmed(s.NodeNumber);
  if (node.size() == 1) node += ' ';

  output::LocalLocate(d, 24, 1);
  if (s.NetworkMode == 1) {
    output::LocalColour(d, 14, 4);
    Put(d, node);
  } else {
    output::LocalColour(d, 0, 7);
    Put(d, "  ");
  }
  output::LocalLocate(d, 24, 3);
  output::LocalColour(d, 0, 7);
  Put(d, " (" + speed + ") " + s.UserName);
  output::LocalPadTo(d, 40);
  std::string flags = "(";
  if (s.PrinterOn == -1) flags += 'P';
  if (s.PageBell == -1) flags += 'B';
  if (s.CallerAlarm == -1) flags += 'A';
  Put(d, flags + ")");
  output::LocalPadTo(d, 46);
  const char* mode = s.GraphicsMode == 2   ? "AVT"
                     : s.GraphicsMode == 1 ? "GR"
                     : s.GraphicsMode == 0 ? "NGR"
                                           : "";
  Put(d, std::string("(") + mode + ")");
  output::LocalPadTo(d, 62);
  Put(d, "Timeleft : " + text::BasicNumber(static_cast<double>(s.MinutesLeft)));
  output::LocalPadTo(d, kLastColumn);
}

void RowTwo(frame::Door& d) {
  const auto& s = d.st;
  output::LocalLocate(d, 25, 1);
  output::LocalColour(d, 1, 7);
  Put(d, " Hatchway 4.0");
  output::LocalColour(d, 0, 7);
  std::string title = s.ProgramTitle + " " + s.ProgramVersion;
  int blanks = title.size() < 48 ? static_cast<int>((48 - title.size()) / 2) : 0;
  Put(d, std::string(static_cast<size_t>(blanks), ' ') + title);
  output::LocalPadTo(d, 68);
  Put(d, s.DoorStartTime);
  output::LocalColour(d, 23, 0);
  std::string marks;
  if (s.ExitToDos == -1) marks += 'X';
  if (s.SysopNext == -1) marks += 'N';
  Put(d, marks);
  output::LocalColour(d, 0, 7);
  if (s.ExitToDos == 0 && s.SysopNext == 0) Put(d, " ");
  Put(d, Clock(d));
  output::LocalPadTo(d, kLastColumn);
}

// Everything the two rows show: equal values draw equal rows. Compared field by field, and the
// texts assigned only when they changed, so the check a display makes per line allocates nothing.
struct Shown {
  std::array<int, 12> numbers{};
  std::string user, title, version, started;

  static std::array<int, 12> NumbersOf(frame::Door& d) {
    const auto& s = d.st;
    platform::WallTime now = d.pf.clock.Now();
    return {s.BaudRate,     s.NodeNumber,  s.NetworkMode, s.PrinterOn, s.PageBell, s.CallerAlarm,
            s.GraphicsMode, s.MinutesLeft, s.ExitToDos,   s.SysopNext, now.hour,   now.minute};
  }
  bool Same(const std::array<int, 12>& n, const frame::DoorState& s) const {
    return n == numbers && s.UserName == user && s.ProgramTitle == title && s.ProgramVersion == version &&
           s.DoorStartTime == started;
  }
  void Take(const std::array<int, 12>& n, const frame::DoorState& s) {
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
bool StatusCellsAre(const frame::Door& d, const LastDrawn& last) {
  return std::memcmp(last.cells.data(), d.video.Row(24), kRowBytes) == 0 &&
         std::memcmp(last.cells.data() + platform::kScreenCols, d.video.Row(25), kRowBytes) == 0;
}

}  // namespace

void StatusLine(frame::Door& d) {
  static LastDrawn last;
  int row = 0, col = 0;
  SPLASH_MUST(WinGetCursor(d.win, d.st.CurrentWindow, row, col));
  d.video.cursorVisible = false;
  d.st.CurrentWindow = kStatusWindow;
  const std::array<int, 12> numbers = Shown::NumbersOf(d);
  if (last.shown.Same(numbers, d.st) && StatusCellsAre(d, last)) {
    // Drawing again would store the very same cells; the status window's cursor goes where
    // drawing leaves it.
    SPLASH_MUST(WinLocate(d.win, kStatusWindow, last.row, last.col));
  } else {
    RowOne(d);
    RowTwo(d);
    last.shown.Take(numbers, d.st);
    std::copy_n(d.video.Row(24), platform::kScreenCols, last.cells.begin());
    std::copy_n(d.video.Row(25), platform::kScreenCols, last.cells.begin() + platform::kScreenCols);
    SPLASH_MUST(WinGetCursor(d.win, kStatusWindow, last.row, last.col));
  }
  d.video.cursorVisible = true;
  ++d.video.generation;
  SPLASH_MUST(
      WinSetAttribute(d.win, kStatusWindow, console::LocalAttribute(d.st.InputColour, d.st.BackColour)));
  d.st.CurrentWindow = kMainWindow;
  SPLASH_MUST(WinLocate(d.win, kMainWindow, row, col));
}

}  // namespace output

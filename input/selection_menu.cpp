#include "input/selection_menu.h"

#include <algorithm>
#include <array>

#include "console/windows.h"
#include "frame/door.h"
#include "frame/invariant.h"
#include "input/key_source.h"
#include "input/line_input.h"
#include "input/line_printing.h"
#include "input/sysop_keys.h"
#include "output/colour_codes.h"
#include "output/output_primitives.h"

namespace input {

namespace {

constexpr int kMaxItems = 25;

// Integer part of the number a text starts with (leading blanks skipped); 0 when none.
int NumberValue(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000; ++i) v = v * 10 + (s[i] - '0');
  return static_cast<int>(negative ? -v : v);
}

// Arrow keys from a caller's terminal: ESC [ A or ESC O A (up), the same with B (down). The
// ESC and the bracket take part in the key pairing as any key does; only the letter that ends
// the sequence is taken as the arrow, so a lone ESC or any other sequence behaves as before.
struct ArrowReader {
  int seen = 0;  // 1 after ESC, 2 after ESC [ or ESC O
  // -1 up, +1 down, 0 no arrow; fed every key of the caller's in order.
  int Take(const std::string& key) {
    int arrow = 0;
    if (seen == 2 && (key == "A" || key == "B")) arrow = key == "A" ? -1 : +1;
    if (key == "\x1b")
      seen = 1;
    else if (seen == 1 && (key == "[" || key == "O"))
      seen = 2;
    else
      seen = 0;
    return arrow;
  }
};

struct Position {
  int row = 1, col = 1;
};

// One run of the menu: what the listing recorded and what the keys have done since.
struct Menu {
  frame::Door& d;
  const std::vector<std::string>& items;
  int itemColour, count, highlightFore, highlightBack;
  std::array<Position, kMaxItems + 1> at{};  // index 1..count
  int hintRow = 1, numberCol = 1;
  std::string field = "1";
  int selected = 1;

  bool Valid(int n) const { return n >= 1 && n <= count; }

  void MoveTo(int row, int col) {
    output::Locate(d.screen, row, col);  // takes its arguments by reference and limits them
  }

  void ShowField(const std::string& trailer) {
    MoveTo(hintRow, numberCol);
    std::string text = field + trailer;
    output::DoorPrint(d.screen, text, 0, 0, d.st.InputColour);
  }

  // Brings k into range first, which makes the scroll keys wrap around.
  void Highlight(int& k) {
    if (k < 1) k = count;
    if (k > count) k = 1;
    const Position p = at[static_cast<size_t>(k)];
    MoveTo(p.row, p.col);
    PrintLine(d,
              output::AnsiColour(highlightFore, highlightBack) +
                  output::VisibleText(d.screen, items[static_cast<size_t>(k - 1)]) + "\x1b[0m",
              1);
  }

  void Unhighlight(int k) {
    const Position p = at[static_cast<size_t>(k)];
    MoveTo(p.row, p.col);
    std::string text = items[static_cast<size_t>(k - 1)];
    output::DoorPrint(d.screen, text, 0, 0, itemColour);
  }

  void Select(int k) {
    Unhighlight(selected);
    selected = k;
    Highlight(selected);
  }

  void Scroll(int step) {
    Unhighlight(selected);
    selected += step;
    Highlight(selected);
    field = std::to_string(selected);
    ShowField("  ");
  }
};

int MainCursorRow(frame::Door& d) {
  int row = 1, col = 1;
  SPLASH_MUST(WinGetCursor(d.win, 1, row, col));
  return row;
}

void ShowCursor(frame::Door& d, bool on) {
  d.video.cursorVisible = on;
  ++d.video.generation;
}

// Numbers typed through line input until one names an item.
int PlainChoice(Menu& m) {
  for (;;) {
    int n = NumberValue(input::GetInput(m.d, "", 2, m.d.st.InputColour));
    if (m.Valid(n)) return n;
  }
}

// The highlight bar: its keys come from the key source, which keeps the door alive as line
// input does (time, inactivity, the status line); the sysop's keys act and never take part.
int BarChoice(Menu& m) {
  frame::Door& d = m.d;
  KeyWait wait;
  StartKeyWait(d, wait);
  std::string first, second;
  bool pairing = false;
  ArrowReader arrows;
  int choice = 0;
  while (choice == 0) {
    Key k = NextKey(d, wait);
    if (k.Sysop()) {
      HandleSysopKey(d, k.text, wait.checks.deadlineMs);
      continue;
    }
    const std::string& key = k.text;
    RestartInactivity(d, wait.checks);
    // Up moves the bar as the down key ("-") does, down as the up key ("+"): the bar's items
    // count up the screen's way down.
    if (int arrow = arrows.Take(key); arrow != 0) {
      m.Scroll(arrow);
      pairing = false;
      continue;
    }

    if (!pairing) {
      first = key;
      second.clear();
      pairing = true;
    } else {
      second = key;
      pairing = false;
    }

    if (first == "\r" || first == "\n") {
      int n = NumberValue(m.field);
      if (m.Valid(n)) choice = n;
      pairing = false;
    }
    if (first.size() == 1 && first[0] >= '0' && first[0] <= '9' && m.field.size() < 2) {
      m.field += first;
      m.ShowField("  ");
      pairing = false;
      int n = NumberValue(m.field);
      if (m.Valid(n)) m.Select(n);
    }
    if (first == "\b") {
      m.ShowField("");
      input::EraseLastChar(d, m.field);
      int n = NumberValue(m.field);
      if (m.Valid(n)) m.Select(n);
      pairing = false;
    }
    const std::string pair = first + second;
    if (pair == d.st.MenuUpKey || first == d.st.MenuUpKey) {
      m.Scroll(+1);
      pairing = false;
    } else if (pair == d.st.MenuDownKey || first == d.st.MenuDownKey) {
      m.Scroll(-1);
      pairing = false;
    }
  }
  int row = m.hintRow, col = 1;
  m.MoveTo(row, col);
  output::NewLines(d.screen, 1);
  return choice;
}

}  // namespace

void SelectMenu(frame::Door& d, const std::vector<std::string>& items, int centre, int itemColour, int count,
                int hintColour, int highlightFore, int highlightBack, int& choice) {
  choice = 0;
  count = std::min({count, kMaxItems, static_cast<int>(items.size())});
  if (count < 1) return;
  Menu m{d, items, itemColour, count, highlightFore, highlightBack};
  // Only ANSI callers get the bar: any other mode (a DORINFO file may say 2) cannot take
  // the cursor positioning it needs, so it gets the typed number.
  const bool bar = d.st.GraphicsMode == 1;

  ShowCursor(d, false);
  for (int i = 1; i <= count; ++i) {
    std::string text = items[static_cast<size_t>(i - 1)];
    if (centre == 1) output::CentreNext(d.screen, text);
    m.at[static_cast<size_t>(i)] = {MainCursorRow(d), d.st.CentreColumn > 0 ? d.st.CentreColumn : 1};
    output::DoorPrint(d.screen, text, 0, 1, itemColour);
  }
  std::string hint = bar ? d.st.MenuScrollHint : d.st.MenuNumberHint;
  if (centre == 1) output::CentreNext(d.screen, hint);
  m.hintRow = MainCursorRow(d);
  m.numberCol = static_cast<int>(hint.size()) + d.st.CentreColumn + 2;
  std::string shown = hint + " ";
  output::DoorPrint(d.screen, shown, 0, 0, hintColour);

  if (bar) {
    m.ShowField("  ");
    m.Highlight(m.selected);
    choice = BarChoice(m);
  } else {
    choice = PlainChoice(m);
  }
  ShowCursor(d, true);
}

}  // namespace input

#include "input/selection_menu.h"

#include <algorithm>
#include <array>

#include "console/windows.h"
#include "frame/invariant.h"
#include "frame/keys.h"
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
  frame::Keys& in;
  const std::vector<std::string>& items;
  int itemColour, count, highlightFore, highlightBack;
  std::array<Position, kMaxItems + 1> at{};  // index 1..count
  int hintRow = 1, numberCol = 1;
  std::string field = "1";
  int selected = 1;

  bool Valid(int n) const { return n >= 1 && n <= count; }

  void MoveTo(int row, int col) {
    output::Locate(in.screen, row, col);  // takes its arguments by reference and limits them
  }

  void ShowField(const std::string& trailer) {
    MoveTo(hintRow, numberCol);
    std::string text = field + trailer;
    output::DoorPrint(in.screen, text, 0, 0, in.screen.InputColour);
  }

  // Brings k into range first, which makes the scroll keys wrap around.
  void Highlight(int& k) {
    if (k < 1) k = count;
    if (k > count) k = 1;
    const Position p = at[static_cast<size_t>(k)];
    MoveTo(p.row, p.col);
    PrintLine(in,
              output::AnsiColour(highlightFore, highlightBack) +
                  output::VisibleText(in.screen, items[static_cast<size_t>(k - 1)]) + "\x1b[0m",
              1);
  }

  void Unhighlight(int k) {
    const Position p = at[static_cast<size_t>(k)];
    MoveTo(p.row, p.col);
    std::string text = items[static_cast<size_t>(k - 1)];
    output::DoorPrint(in.screen, text, 0, 0, itemColour);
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

int MainCursorRow(frame::Keys& in) {
  int row = 1, col = 1;
  SPLASH_MUST(WinGetCursor(in.screen.win, 1, row, col));
  return row;
}

void ShowCursor(frame::Keys& in, bool on) {
  in.screen.video.cursorVisible = on;
  ++in.screen.video.generation;
}

// Numbers typed through line input until one names an item.
int PlainChoice(Menu& m) {
  for (;;) {
    int n = NumberValue(input::GetInput(m.in, "", 2, m.in.screen.InputColour));
    if (m.Valid(n)) return n;
  }
}

// The highlight bar: its keys come from the key source, which keeps the door alive as line
// input does (time, inactivity, the status line); the sysop's keys act and never take part.
int BarChoice(Menu& m) {
  frame::Keys& in = m.in;
  KeyWait wait;
  StartKeyWait(in, wait);
  std::string first, second;
  bool pairing = false;
  ArrowReader arrows;
  int choice = 0;
  while (choice == 0) {
    Key k = NextKey(in, wait);
    if (k.Sysop()) {
      HandleSysopKey(in, k.text, wait.checks.deadlineMs);
      continue;
    }
    const std::string& key = k.text;
    RestartInactivity(in, wait.checks);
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
      input::EraseLastChar(in, m.field);
      int n = NumberValue(m.field);
      if (m.Valid(n)) m.Select(n);
      pairing = false;
    }
    const std::string pair = first + second;
    if (pair == in.MenuUpKey || first == in.MenuUpKey) {
      m.Scroll(+1);
      pairing = false;
    } else if (pair == in.MenuDownKey || first == in.MenuDownKey) {
      m.Scroll(-1);
      pairing = false;
    }
  }
  int row = m.hintRow, col = 1;
  m.MoveTo(row, col);
  output::NewLines(in.screen, 1);
  return choice;
}

}  // namespace

void SelectMenu(frame::Keys& in, const std::vector<std::string>& items, int centre, int itemColour, int count,
                int hintColour, int highlightFore, int highlightBack, int& choice) {
  choice = 0;
  count = std::min({count, kMaxItems, static_cast<int>(items.size())});
  if (count < 1) return;
  Menu m{in, items, itemColour, count, highlightFore, highlightBack};
  // Only ANSI callers get the bar: any other mode (a DORINFO file may say 2) cannot take
  // the cursor positioning it needs, so it gets the typed number.
  const bool bar = in.screen.GraphicsMode == 1;

  ShowCursor(in, false);
  for (int i = 1; i <= count; ++i) {
    std::string text = items[static_cast<size_t>(i - 1)];
    if (centre == 1) output::CentreNext(in.screen, text);
    m.at[static_cast<size_t>(i)] = {MainCursorRow(in),
                                    in.screen.CentreColumn > 0 ? in.screen.CentreColumn : 1};
    output::DoorPrint(in.screen, text, 0, 1, itemColour);
  }
  std::string hint = bar ? in.MenuScrollHint : in.MenuNumberHint;
  if (centre == 1) output::CentreNext(in.screen, hint);
  m.hintRow = MainCursorRow(in);
  m.numberCol = static_cast<int>(hint.size()) + in.screen.CentreColumn + 2;
  std::string shown = hint + " ";
  output::DoorPrint(in.screen, shown, 0, 0, hintColour);

  if (bar) {
    m.ShowField("  ");
    m.Highlight(m.selected);
    choice = BarChoice(m);
  } else {
    choice = PlainChoice(m);
  }
  ShowCursor(in, true);
}

}  // namespace input

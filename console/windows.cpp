#include "console/windows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace console {

namespace {

constexpr int kMaxPage = 3;

// Carries out the prints that wait (below); every call that reads or changes a window first.
void Settle(Windows& w);

// ANSI colour number (black, red, green, yellow, blue, magenta, cyan, white) to the PC's
// blue-green-red bit order.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool ValidNumber(int window) { return window == 1 || window == 2; }

platform::VideoBuffer& Cells(Windows& w, const Window& win) {
  return win.page == 0 ? w.video : w.hiddenPages[static_cast<size_t>(win.page - 1)];
}

bool Visible(const Window& win) { return win.page == 0; }

// Every change to the visible cells or the cursor is announced, so the presenter repaints.
void Touched(Windows& w, const Window& win) {
  if (Visible(win)) ++w.video.generation;
}

// The hardware cursor follows the window that last moved its cursor.
void MoveHardwareCursor(Windows& w, const Window& win) {
  if (!Visible(win)) return;
  w.video.cursorRow = win.row;
  w.video.cursorCol = win.col;
  ++w.video.generation;
}

void BlankCells(Windows& w, const Window& win, int row, int fromCol, int toCol) {
  auto& cells = Cells(w, win);
  if (fromCol <= toCol)
    std::fill_n(&cells.At(row, fromCol), toCol - fromCol + 1, platform::Cell{' ', win.attribute});
  Touched(w, win);
}

void Clear(Windows& w, Window& win) {
  for (int r = win.top; r <= win.bottom; ++r) BlankCells(w, win, r, win.left, win.right);
  win.row = win.top;
  win.col = win.left;
}

// Moves the window's rows up one; the new bottom line is blanked with the window's attribute.
void ScrollUp(Windows& w, Window& win) {
  auto& cells = Cells(w, win);
  const int width = win.right - win.left + 1;
  if (width == platform::kScreenCols) {
    // Whole rows: their order turns, no cell moves.
    if (win.bottom > win.top) cells.RotateUp(win.top, win.bottom);
  } else {
    for (int r = win.top; r < win.bottom; ++r)
      std::copy_n(&cells.At(r + 1, win.left), width, &cells.At(r, win.left));
  }
  BlankCells(w, win, win.bottom, win.left, win.right);
}

void LineFeed(Windows& w, Window& win) {
  if (win.row < win.bottom)
    ++win.row;
  else
    ScrollUp(w, win);
}

void NextLine(Windows& w, Window& win) {
  win.col = win.left;
  LineFeed(w, win);
}

// The cursor has just passed the right edge after writing `written` in the last column.
void Wrap(Windows& w, Window& win, uint8_t written) {
  if (!win.wordWrap || written == ' ') {
    NextLine(w, win);
    return;
  }
  auto& cells = Cells(w, win);
  int blank = 0;
  for (int c = win.right; c > win.left; --c) {
    if (cells.At(win.row, c).ch == ' ') {
      blank = c;
      break;
    }
  }
  if (blank == 0) {
    NextLine(w, win);
    return;
  }
  int from = win.row;
  if (win.row == win.bottom) {
    ScrollUp(w, win);
    --from;
  } else {
    ++win.row;
  }
  // The word that did not fit moves to the start of the new line.
  int n = win.right - blank;
  for (int i = 0; i < n; ++i) cells.At(win.row, win.left + i) = cells.At(from, blank + 1 + i);
  BlankCells(w, win, from, blank + 1, win.right);
  win.col = win.left + n;
}

void Show(Windows& w, Window& win, uint8_t ch) {
  Cells(w, win).At(win.row, win.col) = {ch, win.attribute};
  Touched(w, win);
  if (++win.col > win.right) Wrap(w, win, ch);
}

// Tab stops lie every tabWidth columns counted from the window's left edge, so a window
// that does not start in column 1 lines its tabs up with its own text.
void Tab(Windows& w, Window& win) {
  int width = win.tabWidth > 0 ? win.tabWidth : 8;
  int stop = win.left + ((win.col - win.left) / width + 1) * width;
  if (stop > win.right)
    NextLine(w, win);
  else
    win.col = stop;
}

void Place(Window& win, int row, int col) {
  win.row = std::clamp(row, win.top, win.bottom);
  win.col = std::clamp(col, win.left, win.right);
}

uint8_t ApplyAttribute(uint8_t a, int p) {
  switch (p) {
    case 0:
      return 7;
    case 1:
      return a | 0x08;
    case 2:
      return a & ~0x08;
    case 4:
      return (a & ~0x07) | 1;
    case 5:
      return a | 0x80;
    case 7:
      return (a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07);
    case 8:
      return 0;
    default:
      break;
  }
  if (p >= 30 && p <= 37) return (a & ~0x07) | kAnsiToPc[p - 30];
  if (p >= 40 && p <= 47) return (a & ~0x70) | (kAnsiToPc[p - 40] << 4);
  return a;
}

void Command(Windows& w, Window& win, const AnsiEvent& e) {
  int n = e.Current();
  int count = n == 0 ? 1 : n;
  switch (e.ch) {
    case 'A':
      Place(win, win.row - count, win.col);
      break;
    case 'B':
      Place(win, win.row + count, win.col);
      break;
    case 'C':
      Place(win, win.row, win.col + count);
      break;
    case 'D':
      Place(win, win.row, win.col - count);
      break;
    case 'H':
    case 'f':
      Place(win, e.params[0], e.params[1]);
      break;
    case 's':
      win.parser.savedRow = win.row;
      win.parser.savedCol = win.col;
      break;
    case 'u':
      Place(win, win.parser.savedRow, win.parser.savedCol);
      break;
    case 'J':
      if (n == 2)
        Clear(w, win);
      else
        Show(w, win, 'J');
      break;
    case 'K':
      BlankCells(w, win, win.row, win.col, win.right);
      break;
    case 'h':
      if (n == 7) win.wordWrap = true;
      break;
    case 'l':
      win.wordWrap = false;
      break;
    case 'm':
      for (int i = 0; i < e.count; ++i)
        win.attribute = ApplyAttribute(win.attribute, e.params[static_cast<size_t>(i)]);
      break;
    default:
      break;
  }
}

void Write(Windows& w, Window& win, uint8_t ch) {
  if (!win.ansi) {
    Show(w, win, ch);
    return;
  }
  AnsiEvent e = AnsiFeed(win.parser, ch);
  if (e.kind == AnsiEvent::Show)
    Show(w, win, e.ch);
  else if (e.kind == AnsiEvent::Command)
    Command(w, win, e);
}

// Bytes that end a plain run: the control codes the window acts on (bit 1) and, for the
// ANSI writer, the escape (bit 2). A table, since every byte of a display passes this test.
constexpr std::array<uint8_t, 256> kStops = [] {
  std::array<uint8_t, 256> t{};
  for (int c : {7, 8, 9, 10, 12, 13}) t[static_cast<size_t>(c)] = 1;
  t[27] = 2;
  return t;
}();

// A byte the writer shows unchanged: no control code the window acts on, and for the ANSI
// writer no escape and no sequence under way. Bytes of a plain run leave the parser at rest,
// so `stops` is fixed for a whole run.
uint8_t StopsOf(const Window& win) { return win.ansi ? 3 : 1; }
bool Plain(const Window& win, uint8_t ch) {
  if (win.ansi && win.parser.state != 0) return false;
  return (kStops[ch] & StopsOf(win)) == 0;
}

// The end of a plain run that starts at `from`: the first byte the writer stops at, or the
// text's end. Every byte of a display passes here; no stop is above ESC (27), so sixteen bytes
// at a time are passed over where none is that low.
size_t RunEnd(std::string_view text, size_t from, uint8_t stops) {
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi8(27);
  while (from + 16 <= text.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, low), v));
    if (mask == 0) {
      from += 16;
      continue;
    }
    from += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    if ((kStops[static_cast<uint8_t>(text[from])] & stops) != 0) return from;
    ++from;
  }
#endif
  while (from < text.size() && (kStops[static_cast<uint8_t>(text[from])] & stops) == 0) ++from;
  return from;
}

// n characters shown in one attribute from `cell` on: each byte becomes its cell.
void StoreRun(platform::Cell* cell, const char* text, size_t n, uint8_t attr) {
  static_assert(sizeof(platform::Cell) == 2 && offsetof(platform::Cell, attr) == 1);
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi8(static_cast<char>(attr));
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + k), _mm_unpacklo_epi8(v, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + k + 8), _mm_unpackhi_epi8(v, a));
  }
  if (k + 8 <= n) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + k), _mm_unpacklo_epi8(v, a));
    k += 8;
  }
#endif
  for (; k < n; ++k) cell[k] = {static_cast<uint8_t>(text[k]), attr};
}

void Put(Windows& w, Window& win, uint8_t ch) {
  switch (ch) {
    case 7:
      if (w.bell) w.bell();
      break;
    case 8:
      if (win.col > win.left) --win.col;
      break;
    case 9:
      Tab(w, win);
      break;
    case 10:
      LineFeed(w, win);
      break;
    case 12:
      Clear(w, win);
      break;
    case 13:
      win.col = win.left;
      break;
    default:
      Write(w, win, ch);
      break;
  }
}

}  // namespace

int WinDefine(Windows& w, int window, int page, int top, int left, int bottom, int right) {
  if (!ValidNumber(window)) return kBadWindow;
  Settle(w);
  Window& win = w.win[static_cast<size_t>(window)];
  // Bounds that leave the screen would write outside the cell buffer.
  win.top = std::clamp(top, 1, platform::kScreenRows);
  win.bottom = std::clamp(bottom, win.top, platform::kScreenRows);
  win.left = std::clamp(left, 1, platform::kScreenCols);
  win.right = std::clamp(right, win.left, platform::kScreenCols);
  win.defined = true;
  if (page < 0 || page > kMaxPage) {
    Place(win, win.row, win.col);
    return kBadPage;
  }
  win.page = page;
  win.row = win.top;
  win.col = win.left;
  return 0;
}

int WinAnsiOn(Windows& w, int window) {
  if (!ValidNumber(window)) return kBadWindow;
  Settle(w);
  Window& win = w.win[static_cast<size_t>(window)];
  win.ansi = true;
  win.parser.state = 0;
  return 0;
}

int WinSetVideoSegment(Windows& w, int window, uint16_t segment) {
  if (!ValidNumber(window)) return kBadWindow;
  // Every segment stands for the one cell buffer here; it is kept for whoever asks.
  w.win[static_cast<size_t>(window)].segment = segment;
  return 0;
}

namespace {

// The parameters of an ESC [ sequence from text[from] on, as AnsiParameterByte takes them, kept in
// registers: only the slots the sequence fills are set, index is the last. Returns where they end
// (the final byte, a control code, or the text's end).
size_t ReadParameters(std::string_view text, size_t from, std::array<int, kAnsiMaxParams>& params,
                      int& index) {
  int value = 0;
  index = 0;
  size_t j = from;
  for (; j < text.size(); ++j) {
    const auto b = static_cast<uint8_t>(text[j]);
    if (b >= '0' && b <= '9') {
      value = std::min(value * 10 + (b - '0'), kAnsiParamLimit);
    } else if (b == ';') {
      params[static_cast<size_t>(index)] = value;
      if (index < kAnsiMaxParams - 1) ++index;  // past the last, the last starts again
      value = 0;
    } else if (b != '=' && b != '?') {
      break;
    }
  }
  params[static_cast<size_t>(index)] = value;
  return j;
}

// What WinPrint does to the window's cells, cursor, attribute and reader, the hardware cursor aside.
void PrintText(Windows& w, Window& win, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (!Plain(win, static_cast<uint8_t>(text[i]))) {
      auto c = static_cast<uint8_t>(text[i]);
      if (!win.ansi || (kStops[c] & 1) != 0) {
        Put(w, win, c);
        ++i;
        continue;
      }
      // ESC [ at rest: the parameters and the final are read here in one tight pass, the reader
      // left as the byte-by-byte steps leave it in all a command or a later step reads.
      if (win.parser.state == 0 && c == 27 && i + 1 < text.size() && text[i + 1] == '[') {
        AnsiState& st = win.parser;
        st.state = 2;
        // The parameters as AnsiParameterByte takes them, kept in registers. Only the slots the
        // sequence fills are set: a command reads no other (ESC[nH reads the second, cleared).
        st.params[1] = 0;
        int index = 0;
        const size_t j = ReadParameters(text, i + 2, st.params, index);
        st.index = index;
        i = j;
        if (i == text.size() || (kStops[static_cast<uint8_t>(text[i])] & 1) != 0) {
          // Cut off, or a control code in the middle: the sequence goes on byte by byte, and
          // AnsiParameterByte counts on cleared slots.
          std::fill(st.params.begin() + index + 1, st.params.end(), 0);
        } else {
          // The final, as the reader would take it (AnsiFeed in a sequence), without its event.
          const auto f = static_cast<uint8_t>(text[i++]);
          st.state = 0;
          if (f == 'm') {
            // A colour change, nearly every sequence of art: carried out here as Command does.
            for (int k = 0; k <= st.index; ++k)
              win.attribute = ApplyAttribute(win.attribute, st.params[static_cast<size_t>(k)]);
          } else if (AnsiKnownFinal(f)) {
            AnsiEvent e;
            e.kind = AnsiEvent::Command;
            e.ch = f;
            e.count = st.index + 1;
            e.params = st.params;
            Command(w, win, e);
          } else {
            Show(w, win, f);
          }
        }
        continue;
      }
      // An escape sequence: its bytes go straight to the reader until it comes to rest, or
      // until a control code, which the window acts on in the middle of a sequence too.
      do {
        if (win.parser.state != 2 || !AnsiParameterByte(win.parser, c)) Write(w, win, c);
        ++i;
      } while (win.parser.state != 0 && i < text.size() &&
               (kStops[c = static_cast<uint8_t>(text[i])] & 1) == 0);
      continue;
    }
    // A run the writer shows as it is: stored a row's piece at a time, no parser step per byte.
    const size_t end = RunEnd(text, i + 1, StopsOf(win));
    auto& cells = Cells(w, win);
    while (i < end) {
      size_t room = static_cast<size_t>(win.right - win.col + 1);
      size_t n = std::min(room, end - i);
      StoreRun(&cells.At(win.row, win.col), text.data() + i, n, win.attribute);
      i += n;
      win.col += static_cast<int>(n);
      if (win.col > win.right) {
        win.col = win.right + 1;
        Wrap(w, win, static_cast<uint8_t>(text[i - 1]));
      }
    }
    Touched(w, win);
  }
}

// ---- Prints nobody watches ----
//
// A display that scrolls a window many times over leaves on it only what its last lines drew.
// Take the text from a CR on (after it the cursor stands in the left column, whatever came
// before) such that this tail holds at least 2h-1 line feeds (h: the window's rows) and nothing
// that moves the cursor up, clears, saves a position or turns word wrap on. Lines only go down in
// the tail, so at most h-1 of its line feeds move the cursor without scrolling: the window scrolls
// at least h times, every row it shows at the end is one of those scrolls' blank rows, and
// everything drawn into it came from the tail. From the tail's first scroll on, the cursor stands
// on the bottom row whatever row it started on. So the tail, printed from any cursor with the
// attribute and reader state the text before it left, draws exactly what the whole text draws;
// of the text before it only those two are needed, and the saved position and word wrap, which
// it must not have changed.

// Control codes the window acts on wherever they come; the reader never sees them.
bool ControlCode(uint8_t c) { return (kStops[c] & 1) != 0; }

bool ParameterByte(uint8_t c) { return (c >= '0' && c <= '9') || c == ';' || c == '=' || c == '?'; }

// After this byte the reader is at rest whatever state it was in: it is no escape, no '[' and
// no parameter byte, so it ends any sequence under way (or is plain text).
bool EndsAnySequence(uint8_t c) { return c != 27 && c != '[' && !ParameterByte(c); }

enum class Part { kBefore, kTail };

// What a finished sequence does to the attribute (a final the window does not know does nothing);
// false when its part may not hold it: for both, a saved position or word wrap turned on; for the
// tail also a move up or to a fixed place, a restore, or a clear.
bool Allowed(uint8_t final, int count, const std::array<int, kAnsiMaxParams>& params, uint8_t& attr,
             Part part) {
  const int current = params[static_cast<size_t>(count - 1)];
  switch (final) {
    case 'm':
      for (int k = 0; k < count; ++k) attr = ApplyAttribute(attr, params[static_cast<size_t>(k)]);
      return true;
    case 's':
      return false;
    case 'h':
      return current != 7;
    case 'A':
    case 'H':
    case 'f':
    case 'u':
      return part != Part::kTail;
    case 'J':
      return part != Part::kTail || current != 2;
    default:
      return true;
  }
}

// Follows the reader and the attribute over text as the window would, acting on nothing else;
// false when the text holds what its part may not (a tail's form feeds are looked for before).
bool Follow(std::string_view text, AnsiState& st, uint8_t& attr, Part part) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (ControlCode(c)) {
      ++i;
      continue;
    }
    if (st.state == 0 && c != 27) {
      i = RunEnd(text, i + 1, 3);
      continue;
    }
    if (st.state == 0 && i + 1 < text.size() && text[i + 1] == '[') {
      // A whole sequence at once, its parameters read as the reader reads them; one cut off or
      // broken by a control code goes byte by byte below.
      std::array<int, kAnsiMaxParams> params{};
      int index = 0;
      const size_t j = ReadParameters(text, i + 2, params, index);
      if (j < text.size() && !ControlCode(static_cast<uint8_t>(text[j]))) {
        const auto f = static_cast<uint8_t>(text[j]);
        if (!Allowed(f, index + 1, params, attr, part)) return false;
        i = j + 1;
        continue;
      }
    }
    const AnsiEvent e = AnsiFeed(st, c);
    ++i;
    if (e.kind == AnsiEvent::Command && !Allowed(e.ch, e.count, e.params, attr, part)) return false;
  }
  return true;
}

// Where the escape sequence that `final` (a byte at text[final]) would end begins: an ESC, a '['
// and parameter bytes (control codes anywhere among them). npos when the bytes before it are no
// such sequence; text.size() when they reach back to the text's start still inside one (then
// the state the text started in decides).
size_t SequenceStart(std::string_view text, size_t final) {
  size_t i = final;
  auto back = [&](auto keepGoing) {
    while (i > 0 && keepGoing(static_cast<uint8_t>(text[i - 1]))) --i;
    return i > 0;
  };
  if (!back([](uint8_t c) { return ControlCode(c) || ParameterByte(c); })) return text.size();
  if (text[--i] != '[') return std::string_view::npos;
  if (!back([](uint8_t c) { return ControlCode(c); })) return text.size();
  if (text[--i] != 27) return std::string_view::npos;
  return i;
}

// Whether the reader is at rest just before text[at], as far as the text alone shows it: the
// byte before (past control codes) ends any sequence, or there is none and the text started at
// rest.
bool AtRestBefore(std::string_view text, size_t at, const AnsiState& start) {
  while (at > 0 && ControlCode(static_cast<uint8_t>(text[at - 1]))) --at;
  return at == 0 ? start.state == 0 : EndsAnySequence(static_cast<uint8_t>(text[at - 1]));
}

// Whether text, read from the reader state `start`, holds no sequence its part may not (only
// sequences ending in one of `finals` can be such). Looks only at those letters: a display's text
// is seldom read byte by byte here. A letter after an escape whose start is unclear counts as such
// a sequence.
bool SequencesAllow(std::string_view text, const AnsiState& start, std::string_view finals, Part part) {
  for (char letter : finals) {
    for (size_t at = 0; at < text.size();) {
      const void* hit = std::memchr(text.data() + at, letter, text.size() - at);
      if (hit == nullptr) break;
      const auto f = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
      at = f + 1;
      const size_t esc = SequenceStart(text, f);
      if (esc == std::string_view::npos) continue;                              // plain text
      if (esc == text.size() || !AtRestBefore(text, esc, start)) return false;  // cannot tell
      AnsiState seq = start;
      seq.state = 0;
      uint8_t ignored = 0;
      if (!Follow(text.substr(esc, f + 1 - esc), seq, ignored, part)) return false;
    }
  }
  return true;
}

// The reader's state and the attribute at `end`, from the last colour change before it that sets
// the attribute whatever it was (a parameter 0, an empty one, or 8), or from the text's start.
// Looks back at most kLookBack bytes; false when that finds no such point.
constexpr size_t kLookBack = 4096;
bool StateAt(const Window& win, std::string_view text, size_t end, AnsiState& st, uint8_t& attr) {
  const size_t limit = end > kLookBack ? end - kLookBack : 0;
  size_t j = end;
  size_t from = 0;
  bool found = false;
  while (!found && j > limit) {
    const void* m = memrchr(text.data() + limit, 'm', j - limit);
    if (m == nullptr) break;
    j = static_cast<size_t>(static_cast<const char*>(m) - text.data());
    const size_t esc = SequenceStart(text, j);
    if (esc >= text.size() || !AtRestBefore(text, esc, win.parser)) continue;
    AnsiState seq = win.parser;
    seq.state = 0;
    AnsiEvent e;
    for (size_t k = esc; k <= j; ++k)
      if (!ControlCode(static_cast<uint8_t>(text[k]))) e = AnsiFeed(seq, static_cast<uint8_t>(text[k]));
    if (e.kind != AnsiEvent::Command || e.ch != 'm') continue;
    int k = e.count - 1;
    while (k >= 0 && e.params[static_cast<size_t>(k)] != 0 && e.params[static_cast<size_t>(k)] != 8) --k;
    if (k < 0) continue;
    attr = 0;
    for (; k < e.count; ++k) attr = ApplyAttribute(attr, e.params[static_cast<size_t>(k)]);
    st = seq;
    from = j + 1;
    found = true;
  }
  if (!found) {
    if (limit > 0) return false;
    st = win.parser;
    attr = win.attribute;
    from = 0;
  }
  // Before that point only the saved position and word wrap matter: neither may have changed.
  if (!SequencesAllow(text.substr(0, from), win.parser, "sh", Part::kBefore)) return false;
  return Follow(text.substr(from, end - from), st, attr, Part::kBefore);
}

// Drops what scrolled away unseen: the window's attribute and reader set to what the text before
// the cut left (the cells and cursor aside, which the rest decides). False when no cut can be
// shown safe.
bool Cut(Window& win, std::string& text) {
  if (!win.ansi || win.wordWrap) return false;
  const int rows = win.bottom - win.top + 1;
  size_t lf = text.size();
  for (int n = 0; n < 2 * rows - 1; ++n) {
    const void* hit = memrchr(text.data(), '\n', lf);
    if (hit == nullptr) return false;
    lf = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
  }
  const void* hit = memrchr(text.data(), '\r', lf);
  if (hit == nullptr) return false;
  const auto cr = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
  AnsiState st;
  uint8_t attr = 0;
  if (!StateAt(win, text, cr, st, attr)) return false;
  const std::string_view tail = std::string_view(text).substr(cr + 1);
  if (std::memchr(tail.data(), '\f', tail.size()) != nullptr ||
      !SequencesAllow(tail, st, "AHfushJ", Part::kTail))
    return false;
  // The cursor stays where it is: the CR kept at the tail's head puts it in the left column, and
  // from any row the tail ends the same. So nothing that reads the cursor sees a change yet.
  win.parser = st;
  win.attribute = attr;
  text.erase(0, cr);
  return true;
}

// The colour change that leaves exactly `a` whatever the attribute was (the ANSI and PC colour
// orders map onto each other both ways).
std::string SetsAttribute(uint8_t a) {
  std::string sgr = "\x1b[0;3";
  sgr += static_cast<char>('0' + kAnsiToPc[a & 0x07]);
  sgr += ";4";
  sgr += static_cast<char>('0' + kAnsiToPc[(a >> 4) & 0x07]);
  if (a & 0x08) sgr += ";1";
  if (a & 0x80) sgr += ";5";
  sgr += 'm';
  return sgr;
}

// Queued prints are kept only for a window that shows on screen and shares no row with another
// window there (whose cells others read directly), and never with a bell, which rings now.
bool Queueable(const Windows& w, const Window& win, std::string_view text) {
  if (win.page != 0 || std::memchr(text.data(), 7, text.size()) != nullptr) return false;
  for (int other = 1; other <= 2; ++other) {
    const Window& o = w.win[static_cast<size_t>(other)];
    if (&o != &win && o.defined && o.page == 0 && o.top <= win.bottom && win.top <= o.bottom) return false;
  }
  return true;
}

void Queue(Windows& w, Window& win, std::string_view text) {
  DeferredPrints& d = w.deferred;
  if (d.text.capacity() < d.compactAt) d.text.reserve(d.compactAt);
  // Taken a piece at a time, so what waits never grows past compactAt, however large a print.
  while (!text.empty()) {
    const size_t n = std::min(text.size(), d.compactAt > d.text.size() ? d.compactAt - d.text.size() : 1);
    d.text.append(text.substr(0, n));
    text.remove_prefix(n);
    if (d.text.size() < d.compactAt) continue;
    if (Cut(win, d.text)) {
      ++d.cuts;
      if (d.text.size() < d.compactAt / 2) continue;
    }
    // Nothing could be dropped: carried out now, so what waits stays bounded.
    PrintText(w, win, d.text);
    MoveHardwareCursor(w, win);
    d.text.clear();
  }
}

void Settle(Windows& w) {
  DeferredPrints& d = w.deferred;
  if (d.text.empty()) return;
  Window& win = w.win[static_cast<size_t>(d.window)];
  if (Cut(win, d.text)) ++d.cuts;
  std::string text;
  text.swap(d.text);  // a display's worth is not kept after it
  PrintText(w, win, text);
  MoveHardwareCursor(w, win);
}

}  // namespace

int WinPrint(Windows& w, int window, std::string_view text) {
  if (!ValidNumber(window)) return kBadWindow;
  Window& win = w.win[static_cast<size_t>(window)];
  if (!win.defined) return kUndefinedWindow;
  if (window == w.deferred.window && Queueable(w, win, text)) {
    Queue(w, win, text);
    return 0;
  }
  Settle(w);
  PrintText(w, win, text);
  MoveHardwareCursor(w, win);
  return 0;
}

int WinPrintGlyphs(Windows& w, int window, std::string_view text) {
  if (!ValidNumber(window)) return kBadWindow;
  Window& win = w.win[static_cast<size_t>(window)];
  if (!win.defined) return kUndefinedWindow;
  Settle(w);
  // The reader is left as it is: a sequence the door's own text has under way goes on after.
  for (char c : text) Show(w, win, static_cast<uint8_t>(c));
  MoveHardwareCursor(w, win);
  return 0;
}

int WinGetCursor(Windows& w, int window, int& row, int& col) {
  if (!ValidNumber(window)) return kBadWindow;
  Settle(w);
  const Window& win = w.win[static_cast<size_t>(window)];
  row = win.row;
  col = win.col;
  return 0;
}

int WinLocate(Windows& w, int window, int row, int col) {
  if (!ValidNumber(window)) return kBadWindow;
  Settle(w);
  Window& win = w.win[static_cast<size_t>(window)];
  if (!win.defined) return kUndefinedWindow;
  Place(win, row, col);
  MoveHardwareCursor(w, win);
  return 0;
}

int WinClear(Windows& w, int window) {
  if (!ValidNumber(window)) return kBadWindow;
  Settle(w);
  Window& win = w.win[static_cast<size_t>(window)];
  if (!win.defined) return kUndefinedWindow;
  Clear(w, win);
  MoveHardwareCursor(w, win);
  return 0;
}

int WinSetAttribute(Windows& w, int window, uint8_t attribute) {
  if (!ValidNumber(window)) return kBadWindow;
  Window& win = w.win[static_cast<size_t>(window)];
  DeferredPrints& d = w.deferred;
  if (window == d.window && !d.text.empty() && win.ansi && AtRestBefore(d.text, d.text.size(), win.parser)) {
    // The colour codes of a display's lines: queued too, as the colour change that sets exactly
    // this attribute (reset, colours, bright, blink), where the text is surely not inside a sequence.
    Queue(w, win, SetsAttribute(attribute));
    return 0;
  }
  Settle(w);
  win.attribute = attribute;
  return 0;
}

bool WinDeferPrints(Windows& w, int window) {
  if (!ValidNumber(window)) return false;
  const Window& win = w.win[static_cast<size_t>(window)];
  if (!win.defined || win.page != 0) return false;
  Settle(w);
  w.deferred.window = window;
  return true;
}

void WinSettle(Windows& w) { Settle(w); }

void WinStopDeferring(Windows& w) {
  Settle(w);
  w.deferred.window = 0;
}

}  // namespace console

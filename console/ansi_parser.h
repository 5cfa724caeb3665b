// The ANSI reader of a window: bytes in, events out. It knows nothing of cells or the door,
// so it can be driven (and fuzzed) on its own; windows.cpp carries the events out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

constexpr int kAnsiMaxParams = 10;
// Parameters stop growing here: an endless run of digits cannot overflow.
constexpr int kAnsiParamLimit = 9999;

// Parser state kept between prints, so a sequence may be split anywhere.
struct AnsiState {
  int state = 0;  // 0 text, 1 after ESC, 2 inside ESC [
  std::array<int, kAnsiMaxParams> params{};
  int index = 0;                   // current parameter
  int savedRow = 0, savedCol = 0;  // ESC[s / ESC[u; kept here because it belongs to the stream
};

struct AnsiEvent {
  enum Kind : uint8_t {
    None,     // consumed (part of a sequence)
    Show,     // show `ch` as an ordinary character
    Command,  // carry out the sequence ending in `ch` with params[0..count-1]
  };
  Kind kind = None;
  uint8_t ch = 0;
  int count = 0;
  // Filled for a Command only (left unset otherwise: most bytes are no command, and clearing
  // it for each would cost more than the byte's whole step).
  std::array<int, kAnsiMaxParams> params;

  // The parameter a single-valued command acts on: the one current when the sequence ended.
  int Current() const { return params[static_cast<std::size_t>(count - 1)]; }
};

// Finals the windows carry out (A B C D H f s u J K h l m); any other final is shown as a
// character. Inline: every sequence ends here.
inline bool AnsiKnownFinal(uint8_t ch) {
  switch (ch) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'f':
    case 's':
    case 'u':
    case 'J':
    case 'K':
    case 'h':
    case 'l':
    case 'm':
      return true;
    default:
      return false;
  }
}

// Inside ESC [ (state 2): takes a byte of the parameters (a digit, ';', or a private marker)
// and returns true; any other byte ends the sequence and is left to AnsiFeed. The writer calls
// this directly for the run of parameter bytes, AnsiFeed for the rest.
inline bool AnsiParameterByte(AnsiState& s, uint8_t byte) {
  int& p = s.params[static_cast<size_t>(s.index)];
  if (byte >= '0' && byte <= '9') {
    int next = p * 10 + (byte - '0');
    p = next > kAnsiParamLimit ? kAnsiParamLimit : next;
    return true;
  }
  if (byte == ';') {
    // Past the last slot every further parameter overwrites the last one.
    if (s.index < kAnsiMaxParams - 1)
      ++s.index;
    else
      s.params[static_cast<size_t>(s.index)] = 0;
    return true;
  }
  // Private markers (ESC[=7h, ESC[?25l of modern art) carry nothing for us.
  return byte == '=' || byte == '?';
}

// Feeds one byte that reached the writer (control codes are acted on by the window before).
// Inline: half the bytes of ANSI art pass through here.
inline AnsiEvent AnsiFeed(AnsiState& s, uint8_t byte) {
  AnsiEvent e;
  switch (s.state) {
    case 1:
      if (byte == '[') {
        s.state = 2;
        return e;
      }
      // ESC followed by anything else: the ESC is dropped, the byte shown.
      s.state = 0;
      e.kind = AnsiEvent::Show;
      e.ch = byte;
      return e;
    case 2: {
      if (AnsiParameterByte(s, byte)) return e;
      s.state = 0;
      e.ch = byte;
      if (!AnsiKnownFinal(byte)) {
        e.kind = AnsiEvent::Show;
        return e;
      }
      e.kind = AnsiEvent::Command;
      e.count = s.index + 1;
      e.params = s.params;
      return e;
    }
    default:
      if (byte == 27) {  // ESC
        s.params.fill(0);
        s.index = 0;
        s.state = 1;
        return e;
      }
      e.kind = AnsiEvent::Show;
      e.ch = byte;
      return e;
  }
}

}  // namespace console

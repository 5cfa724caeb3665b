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
  int index = 0;                  // current parameter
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

// Feeds one byte that reached the writer (control codes are acted on by the window before).
AnsiEvent AnsiFeed(AnsiState& s, uint8_t byte);

// Finals the windows carry out; any other final is shown as a character.
bool AnsiKnownFinal(uint8_t ch);

}  // namespace console

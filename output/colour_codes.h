// "@X" colour codes and "@NAME@" macros inside printed texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "frame/screen.h"

namespace output {

void ColourPrint(frame::Screen& s, std::string_view text);
// ColourPrint then one line break (NewLines 1), with the break sent together with the
// text's last plain run: the same bytes on both sides in one send fewer.
void ColourPrintLine(frame::Screen& s, std::string_view text);
// What ColourPrint would show; runs no actions (bell, clear, prompts count as empty).
std::string VisibleText(frame::Screen& s, std::string_view text);
// Replacement for one token, running its action where it has one (act = false: measure only).
std::string ExpandMacro(frame::Screen& s, std::string_view token, bool act = true);

// One step of the markup grammar, read left to right. Kept apart from the door so the
// grammar can be tested and fuzzed on its own.
struct MarkupToken {
  enum Kind { kPlain, kBlink, kInverse, kNormal, kColour, kMacro, kSwallowed };
  Kind kind = kPlain;
  size_t pos = 0;          // first byte of the token in the text
  size_t len = 0;          // bytes consumed (a plain token is a whole run without "@")
  int fore = 0, back = 0;  // kColour only
};
// The token starting at pos (pos < text.size()).
MarkupToken NextMarkup(std::string_view text, size_t pos);

}  // namespace output

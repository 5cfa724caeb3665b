// "@X" colour codes and "@NAME@" macros inside printed texts.
#pragma once

#include <string>
#include <string_view>

namespace door { struct Door; }

namespace output {

void ColourPrint(door::Door& d, std::string_view text);
// What ColourPrint would show; runs no actions (bell, clear, prompts count as empty).
std::string VisibleText(door::Door& d, std::string_view text);
// Replacement for one token, running its action where it has one (act = false: measure only).
std::string ExpandMacro(door::Door& d, std::string_view token, bool act = true);
// Number text of the macros: a blank or minus, then the value.
std::string MacroNumber(double value);

}  // namespace output

// Keys from the sysop's terminal in the form the PC keyboard gave them: one CP437 byte, or
// NUL followed by the scan code for function, cursor and Alt keys.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A key as curses reports it: a curses key code (functionKey) or a typed character.
// "" for keys the door has no use for.
std::string MapCursesKey(uint32_t code, bool functionKey);

// ESC followed quickly by a letter is Alt with that letter: NUL + its scan code.
// "" when the character is no Alt key (then ESC and the character are two keys).
std::string MapAltKey(uint32_t ch);

}  // namespace platform

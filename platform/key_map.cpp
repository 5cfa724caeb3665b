#include "platform/key_map.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "text/cp437.h"

namespace platform {

namespace {

std::string Scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

// Curses key codes and the scan codes the PC keyboard gave for them.
struct KeyScan {
  int curses;
  int scan;
};

const KeyScan kKeyScans[] = {
    {KEY_F(1), 59}, {KEY_F(2), 60},  {KEY_F(3), 61},  {KEY_F(4), 62},  {KEY_F(5), 63},   {KEY_F(6), 64},
    {KEY_F(7), 65}, {KEY_F(8), 66},  {KEY_F(9), 67},  {KEY_F(10), 68}, {KEY_F(11), 133}, {KEY_F(12), 134},
    {KEY_HOME, 71}, {KEY_UP, 72},    {KEY_PPAGE, 73}, {KEY_LEFT, 75},  {KEY_RIGHT, 77},  {KEY_END, 79},
    {KEY_DOWN, 80}, {KEY_NPAGE, 81}, {KEY_IC, 82},    {KEY_DC, 83},
};

// Scan codes of the letter keys, 'a' to 'z'.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

std::string MapCursesKey(uint32_t code, bool functionKey) {
  if (functionKey) {
    if (code == KEY_ENTER) return "\r";
    if (code == KEY_BACKSPACE) return "\b";
    for (const auto& k : kKeyScans) {
      if (static_cast<uint32_t>(k.curses) == code) return Scan(k.scan);
    }
    return "";
  }
  if (code == '\r' || code == '\n') return "\r";
  if (code == 127 || code == 8) return "\b";
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  return std::string(1, static_cast<char>(text::UnicodeToCp437(static_cast<char32_t>(code))));
}

std::string MapAltKey(uint32_t ch) {
  if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
  if (ch >= 'a' && ch <= 'z') return Scan(kLetterScan[ch - 'a']);
  return "";
}

}  // namespace platform

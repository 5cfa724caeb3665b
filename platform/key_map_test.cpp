#include "platform/key_map.h"

#include <gtest/gtest.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/sysop_terminal.h"

namespace platform {
namespace {

TEST(MapCursesKey, TerminalKeysBecomeWhatThePcKeyboardGave) {
  struct {
    const char* name;
    uint32_t code;
    bool functionKey;
    std::string expected;
  } cases[] = {
      {"F1", KEY_F(1), true, std::string{'\0', 59}},
      {"F3", KEY_F(3), true, keys::F3},
      {"F4", KEY_F(4), true, keys::F4},
      {"F5", KEY_F(5), true, keys::F5},
      {"F7", KEY_F(7), true, keys::F7},
      {"F8", KEY_F(8), true, keys::F8},
      {"F10", KEY_F(10), true, keys::F10},
      {"F12", KEY_F(12), true, std::string{'\0', char(134)}},
      {"up", KEY_UP, true, std::string{'\0', 72}},
      {"delete", KEY_DC, true, std::string{'\0', 83}},
      {"keypad enter", KEY_ENTER, true, "\r"},
      {"curses backspace", KEY_BACKSPACE, true, "\b"},
      {"unknown key", KEY_MOUSE, true, ""},
      {"enter", '\r', false, "\r"},
      {"line feed", '\n', false, "\r"},
      {"DEL", 127, false, "\b"},
      {"ctrl-H", 8, false, "\b"},
      {"ctrl-C stays a key", 3, false, "\x03"},
      {"letter", 'y', false, "y"},
      {"e acute", U'\u00E9', false, "\x82"},
      {"box corner", U'\u2554', false, "\xc9"},
      {"no CP437 form", U'\u20AC', false, "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapCursesKey(c.code, c.functionKey), c.expected) << c.name;
}

TEST(MapAltKey, LettersByScanCodeEitherCase) {
  EXPECT_EQ(MapAltKey('n'), keys::AltN);
  EXPECT_EQ(MapAltKey('N'), keys::AltN);
  EXPECT_EQ(MapAltKey('x'), keys::AltX);
  EXPECT_EQ(MapAltKey('X'), keys::AltX);
  const std::string row = "qwertyuiop";
  for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(MapAltKey(row[i]), std::string({'\0', char(16 + i)}));
  EXPECT_EQ(MapAltKey('a'), std::string({'\0', char(30)}));
  EXPECT_EQ(MapAltKey('m'), std::string({'\0', char(50)}));
  EXPECT_EQ(MapAltKey('1'), "");
  EXPECT_EQ(MapAltKey('['), "");
}

}  // namespace
}  // namespace platform

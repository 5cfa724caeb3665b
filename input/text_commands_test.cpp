#include "input/text_commands.h"

#include <gtest/gtest.h>

#include "frame/door.h"
#include "output/proper_case.h"
#include "tests/support/fakes.h"

namespace input {
namespace {

TEST(ProperCase, Table) {
  struct Case {
    const char* argument;
    const char* want;
  } cases[] = {
      {"JOHN Q PUBLIC", "John Q Public"},
      // A full stop and a blank in a row act like two blanks: the letter after them is lowered.
      {"JOHN Q. PUBLIC", "John Q. public"},
      {"  o'brien ", "O'Brien"},
      {"MARY  ANN", "Mary  ann"},  // the second blank is skipped as the separator's follower
      {"JEAN-PAUL", "Jean-paul"},
      {"J.", "J."},
      {"   ", ""},
      {"x", "X"},
      {"\x8e\x99LE", "\x8e\x99le"},  // upper-half letters pass unchanged
      {"mc.donald", "Mc.Donald"},
  };
  testing_support::TestDoor t;
  for (const auto& c : cases) {
    EXPECT_EQ(output::ProperCase(c.argument), c.want) << c.argument;
    EXPECT_EQ(TextCommand(t.door.keys, "NAME", c.argument), c.want) << c.argument;
  }
}

TEST(TextCommand, NameOfNothingIsEmpty) {
  testing_support::TestDoor t;
  EXPECT_EQ(TextCommand(t.door.keys, "NAME", ""), "");
}

TEST(TextCommand, WordsMatchOnFourUpperCasedLetters) {
  struct Case {
    const char* word;
    bool name, prompt;
  } cases[] = {
      {"name", true, false}, {"Names", true, false}, {"NAM", false, false},
      {"xyz", false, false}, {"PRESS", false, true}, {"mores", false, true},
  };
  for (const auto& c : cases) {
    testing_support::TestDoor t;
    t.terminal.Key("\r");
    std::string result = TextCommand(t.door.keys, c.word, "BOB");
    EXPECT_EQ(result == "Bob", c.name) << c.word;
    // Only the prompts wait for a key; the line input used up the flag they armed.
    EXPECT_EQ(t.terminal.keys.empty(), c.prompt) << c.word;
    EXPECT_EQ(t.door.st.SkipEnterNewline, 0) << c.word;
  }
}

}  // namespace
}  // namespace input

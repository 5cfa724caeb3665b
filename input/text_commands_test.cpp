#include "input/text_commands.h"

#include <gtest/gtest.h>

#include "frame/door.h"
#include "tests/support/fakes.h"

namespace input {
namespace {

TEST(ProperName, Table) {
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
  for (const auto& c : cases) {
    testing_support::TestDoor t;
    t.door.st.UtilArgument = c.argument;
    t.door.st.UtilResult = "before";
    ProperName(t.door);
    EXPECT_EQ(t.door.st.UtilResult, c.want) << c.argument;
  }
}

TEST(ProperName, EmptyArgumentLeavesResult) {
  testing_support::TestDoor t;
  t.door.st.UtilResult = "before";
  ProperName(t.door);
  EXPECT_EQ(t.door.st.UtilResult, "before");
}

TEST(TextCommand, WordsMatchOnFourUpperCasedLetters) {
  struct Case {
    const char* word;
    const char* upper;
    bool name, prompt;
  } cases[] = {
      {"name", "NAME", true, false}, {"Names", "NAMES", true, false}, {"NAM", "NAM", false, false},
      {"xyz", "XYZ", false, false},  {"PRESS", "PRESS", false, true}, {"mores", "MORES", false, true},
  };
  for (const auto& c : cases) {
    testing_support::TestDoor t;
    t.terminal.Key("\r");
    t.door.st.UtilCommand = c.word;
    t.door.st.UtilArgument = "BOB";
    TextCommand(t.door);
    EXPECT_EQ(t.door.st.UtilCommand, c.upper);
    EXPECT_EQ(t.door.st.UtilResult == "Bob", c.name) << c.word;
    // Only the prompts wait for a key; the line input used up the flag they armed.
    EXPECT_EQ(t.terminal.keys.empty(), c.prompt) << c.word;
    EXPECT_EQ(t.door.st.SkipEnterNewline, 0) << c.word;
  }
}

}  // namespace
}  // namespace input

#include "text/console_answer.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(ConsoleAnswer, Table) {
  struct {
    const char* line;
    bool accepted;
    const char* answer;
  } cases[] = {
      {"  Splash  ", true, "Splash"},
      {"", true, ""},
      {"\" \"", true, " "},
      {"  \"Oh no, I am wet\"  ", true, "Oh no, I am wet"},
      {"\"  ann lee \"", true, "  ann lee "},
      {"\"unclosed, still one", true, "unclosed, still one"},
      {"Oh no, I am wet", false, ""},
      {"\"a\",b", false, ""},
      {"\"a\" b", false, ""},
      {"\"  ann lee \" tail", false, ""},
      {"\"a\"\"b\"", false, ""},
      {"it's \"wet\"", true, "it's \"wet\""},
      {"\ttab\t", true, "\ttab\t"},
  };
  for (const auto& c : cases) {
    std::string answer = "(untouched)";
    EXPECT_EQ(ConsoleAnswer(c.line, answer), c.accepted) << c.line;
    EXPECT_EQ(answer, c.accepted ? c.answer : "(untouched)") << c.line;
  }
}

}  // namespace
}  // namespace text

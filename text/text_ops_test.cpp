#include "text/text_ops.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(CutRange, Table) {
  struct Case {
    const char* text;
    int first, last;
    const char* want;
  } cases[] = {
      {"DOORCONF.CFG LOCAL", 1, 13, "LOCAL"},
      {"ABCDEF", 2, 3, "ADEF"},
      {"ABCDEF", 0, 2, "CDEF"},
      {"ABCDEF", 4, 99, "ABC"},
      {"ABCDEF", 1, 6, ""},
      {"", 1, 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CutRange(c.text, c.first, c.last), c.want) << c.text;
}

TEST(Trims, OnlyBlanks) {
  struct Case {
    std::string text, both, left, right;
  } cases[] = {
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {std::string(" \0 ", 3), std::string(1, '\0'), std::string("\0 ", 2), std::string(" \0", 2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimBoth(c.text), c.both) << c.text;
    EXPECT_EQ(TrimLeft(c.text), c.left) << c.text;
    EXPECT_EQ(TrimRight(c.text), c.right) << c.text;
  }
}

}  // namespace
}  // namespace text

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

TEST(TrimBoth, OnlyBlanks) {
  EXPECT_EQ(TrimBoth("  a b  "), "a b");
  EXPECT_EQ(TrimBoth("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimBoth("   "), "");
}

}  // namespace
}  // namespace text

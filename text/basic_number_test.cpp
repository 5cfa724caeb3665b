#include "text/basic_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace text {
namespace {

TEST(BasicNumber, Table) {
  struct Case {
    double v;
    Digits digits;
    const char* want;
  } cases[] = {
      {0, Digits::kSingle, " 0"},
      {-0.0, Digits::kSingle, " 0"},
      {10, Digits::kSingle, " 10"},
      {-5, Digits::kSingle, "-5"},
      {0.5, Digits::kSingle, " .5"},
      {-0.25, Digits::kSingle, "-.25"},
      {1.5, Digits::kSingle, " 1.5"},
      {1.0 / 3, Digits::kSingle, " .3333333"},
      {1.0 / 3, Digits::kDouble, " .3333333333333333"},
      {0.1, Digits::kSingle, " .1"},
      {0.1, Digits::kDouble, " .1"},
      {123456789, Digits::kSingle, " 123456789"},
      {2097152, Digits::kSingle, " 2097152"},
      {1234.56789, Digits::kSingle, " 1234.568"},
      {1234.56789, Digits::kDouble, " 1234.56789"},
      {1e20, Digits::kSingle, " 1E+20"},
      {0.00001, Digits::kSingle, " 1E-05"},
      {std::numeric_limits<double>::quiet_NaN(), Digits::kSingle, " 0"},
      {-std::numeric_limits<double>::infinity(), Digits::kDouble, " 0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BasicNumber(c.v, c.digits), c.want)
        << c.v << " with " << static_cast<int>(c.digits) << " digits";
}

}  // namespace
}  // namespace text

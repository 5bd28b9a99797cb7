/*
 * Tests number parsing and formatting with a comma as decimal separator: parsing takes comma or
 * point and rejects anything that is not one finite number, formatting writes a comma and
 * optionally space-grouped thousands, and rounding goes half away from zero on the value as
 * written in decimal.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirvo::text {
namespace {

TEST(Numbers, ParseAcceptsCommaAndPoint) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Surrounding spaces are allowed, but trailing text, a second separator, a lone sign, overflow
  // to infinity and "nan" all give nullopt.
  const Case cases[] = {
      {"12,5", 12.5},  {"12.5", 12.5}, {" -3 ", -3.0}, {"+4", 4.0},  {"1e3", 1000.0},
      {"0,0001", 0.0001}, {"", std::nullopt}, {"  ", std::nullopt}, {"12,5x", std::nullopt},
      {"1,2,3", std::nullopt}, {"abc", std::nullopt}, {"-", std::nullopt}, {"1e999", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
}

TEST(Numbers, ParseInteger) {
  EXPECT_EQ(ParseInteger(" 42 "), 42);
  EXPECT_EQ(ParseInteger("-7"), -7);
  EXPECT_EQ(ParseInteger("4.5"), std::nullopt);
  EXPECT_EQ(ParseInteger("99999999999999999999"), std::nullopt);
  EXPECT_EQ(IntegerOrZero("x"), 0);
  EXPECT_EQ(IntegerOrZero(""), 0);
}

TEST(Numbers, FormatNumberIsShortestWithComma) {
  struct Case {
    double value;
    const char* text;
  };
  // 0.1 + 0.2 is slightly above 0.3 in binary yet prints "0,3", and 1e20 switches to exponent form
  // with a capital E.
  const Case cases[] = {
      {0.0, "0"},        {3.0, "3"},         {12.5, "12,5"},   {-0.001, "-0,001"},
      {0.1 + 0.2, "0,3"}, {1234567.0, "1234567"}, {12.3456, "12,3456"}, {1e20, "1E+20"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

TEST(Numbers, FormatNumberReadsBack) {
  // Read-back is checked to a relative 1e-14, not exactly, since the printed text may drop the
  // last binary digits.
  for (double v : {0.5, 1.0 / 3.0, 123456.789, -98765.4321, 1e-5, 2.5e14}) {
    auto back = ParseNumber(FormatNumber(v));
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14);
  }
}

TEST(Numbers, FormatFixedRoundsTheDecimalValue) {
  struct Case {
    double value;
    int decimals;
    bool thousands;
    const char* text;
  };
  // 1.005 is stored just below 1.005 yet rounds to "1,01"; -0.004 rounds to zero and loses its
  // sign; 999.995 carries into a new thousands group.
  const Case cases[] = {
      {1.005, 2, false, "1,01"},          {1.15, 1, false, "1,2"},      {2.5, 0, false, "3"},
      {-2.5, 0, false, "-3"},             {-0.004, 2, false, "0,00"},   {0.0, 2, false, "0,00"},
      {1234567.891, 2, true, "1 234 567,89"}, {999.995, 2, true, "1 000,00"}, {12.0, 3, false, "12,000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals, c.thousands), c.text) << c.value;
}

TEST(Numbers, FormatMasked) {
  struct Case {
    double value;
    const char* mask;
    const char* text;
  };
  // After the point, "0" digits are always written and "#" digits only when non-zero, so 3 with
  // "0.###" prints "3" with no comma.
  const Case cases[] = {
      {1234.5, "#,###,###,##0.00", "1 234,50"},
      {0.0, "#,###,###,##0.00", "0,00"},
      {1234.5, "#,###,###,##0.###", "1 234,5"},
      {3.0, "#,###,###,##0.###", "3"},
      {2.12345, "#,##0.###", "2,123"},
      {-1500.0, "0.00", "-1500,00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMasked(c.value, c.mask), c.text) << c.mask;
}

TEST(Numbers, RoundHalfAway) {
  EXPECT_DOUBLE_EQ(RoundHalfAway(1.15, 1), 1.2);
  EXPECT_DOUBLE_EQ(RoundHalfAway(1.005, 2), 1.01);
  EXPECT_DOUBLE_EQ(RoundHalfAway(-1.25, 1), -1.3);
  EXPECT_DOUBLE_EQ(RoundHalfAway(123.4, 0), 123.0);
  EXPECT_DOUBLE_EQ(RoundHalfAway(0.0, 2), 0.0);
}

}  // namespace
}  // namespace mirvo::text

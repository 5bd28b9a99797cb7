#include "text/float_format.h"

#include <gtest/gtest.h>

namespace mirvo::text {
namespace {

TEST(FloatFormat, SectionsLiteralsAndGrouping) {
  struct Case {
    double value;
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      // The supplier's default money format: grouping, two decimals, a minus of its own.
      {1234.5, ",0.00;-,0.00", "1 234,50"},
      {-1234.5, ",0.00;-,0.00", "-1 234,50"},
      {0, ",0.00;-,0.00", "0,00"},
      // Without a negative section the sign comes with the number.
      {-3.25, "#,##0.00", "-3,25"},
      // Brackets for negative values, a text for zero.
      {-7, "0.00;(0.00);nic", "(7,00)"},
      {0, "0.00;(0.00);nic", "nic"},
      // Text around the digits, quoted or not.
      {12.5, ",0.00 Kč", "12,50 Kč"},
      {5, "0.0# %", "5,0 %"},
      {7.25, "0.0# %", "7,25 %"},
      {3, "\"cena \"0.00", "cena 3,00"},
      // Optional decimals.
      {1.5, "###,###,##0.##", "1,5"},
      {2, "###,###,##0.##", "2"},
      {1234567, "###,###,##0.##", "1 234 567"},
      // No format: the shortest text.
      {12.5, "", "12,5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatFloatPattern(c.value, c.format), c.text);
  }
}

}  // namespace
}  // namespace mirvo::text

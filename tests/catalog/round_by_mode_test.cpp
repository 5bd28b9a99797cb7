// RoundByMode: every type, negative values, 0 and negative places, and decimal values that a
// binary product would push one step too low.
#include "catalog/round_by_mode.h"

#include <gtest/gtest.h>

namespace mirvo::catalog {
namespace {

struct RoundCase {
  int type;
  int places;
  double value;
  double expected;
};

class RoundByModeTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundByModeTest, Rounds) {
  const RoundCase& c = GetParam();
  EXPECT_DOUBLE_EQ(RoundByMode(c.type, c.places, c.value), c.expected)
      << "type " << c.type << " places " << c.places << " value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundByModeTest,
    ::testing::Values(
        // Halves one place coarser (types 3 and 5).
        RoundCase{3, 1, 12.3, 12.5}, RoundCase{3, 1, 12.2, 12}, RoundCase{3, 1, 12.8, 13},
        RoundCase{5, 1, 12.25, 12.5}, RoundCase{5, 1, 12.75, 13}, RoundCase{3, 2, 1.23, 1.25},
        RoundCase{3, 0, 12.3, 10}, RoundCase{3, 0, 17.6, 20},
        // Truncation and rounding up.
        RoundCase{1, 2, 1.239, 1.23}, RoundCase{1, 2, 1.15, 1.15}, RoundCase{1, 0, 9.99, 9},
        RoundCase{2, 0, 12.1, 13}, RoundCase{2, 0, 12, 12}, RoundCase{2, 2, 1.15, 1.15},
        RoundCase{2, -1, 121, 130},
        // Nearest with ties to even (0, 4 and unknown types).
        RoundCase{0, 0, 2.5, 2}, RoundCase{0, 0, 3.5, 4}, RoundCase{4, 1, 1.15, 1.2},
        RoundCase{0, 1, 1.25, 1.2}, RoundCase{0, 2, 12.1, 12.1}, RoundCase{7, 2, 1.005, 1.0},
        RoundCase{0, -2, 1250, 1200}, RoundCase{0, -2, 1350, 1400}, RoundCase{0, 2, 0, 0},
        // Negative values round their magnitude and keep the sign.
        RoundCase{1, 2, -1.239, -1.23}, RoundCase{2, 0, -12.1, -13}, RoundCase{2, 0, -12, -12},
        RoundCase{3, 1, -12.3, -12.5}, RoundCase{3, 1, -12.8, -13}, RoundCase{0, 0, -2.5, -2},
        RoundCase{0, 1, -1.15, -1.2}));

TEST(RoundByModeTest, ResultIsTheNearestDoubleOfTheDecimal) {
  // 1.15 at two places by truncation must be exactly the double that "1.15" reads as.
  EXPECT_EQ(RoundByMode(1, 2, 1.15), 1.15);
  EXPECT_EQ(RoundByMode(0, 2, 0.1 + 0.2), 0.3);
}

}  // namespace
}  // namespace mirvo::catalog

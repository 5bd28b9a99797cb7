// The quantity rules on the way into the order: minimum and multiple, whole packages.
#include "order/order_quantities.h"

#include <gtest/gtest.h>

#include "catalog/price_tables.h"
#include "support/fake_prompts.h"

namespace mirvo::order {
namespace {

struct MinimumCase {
  int64_t minimum;
  int64_t multiple;
  double quantity;
  double expected;
  QuantityChange change;
};

TEST(AdjustToMinimumAndMultiple, TableOfCases) {
  const MinimumCase cases[] = {
      // The examples: the remainder rounds to the nearer multiple, halves up.
      {10, 6, 16, 18, QuantityChange::RoundedToMultiple},
      {10, 6, 14, 12, QuantityChange::RoundedToMultiple},
      {1, 4, 6, 8, QuantityChange::RoundedToMultiple},   // remainder 2 of 4: a half, up
      {1, 5, 7, 5, QuantityChange::RoundedToMultiple},   // 2 < 2.5
      {1, 5, 8, 10, QuantityChange::RoundedToMultiple},  // 3 >= 2.5
      // A quantity equal to the minimum stays, multiple or not.
      {10, 6, 10, 10, QuantityChange::None},
      // Below the minimum: the minimum.
      {10, 6, 3, 10, QuantityChange::RaisedToMinimum},
      {10, 6, 0, 10, QuantityChange::RaisedToMinimum},
      // Minimum and multiple of 1 (or less, which counts as 1) never change anything.
      {1, 1, 7.5, 7.5, QuantityChange::None},
      {0, -3, 7, 7, QuantityChange::None},
      {5, 0, 7, 7, QuantityChange::None},
      // Rounding down never goes below the minimum: the least multiple reaching it.
      {10, 8, 11, 16, QuantityChange::RoundedToMultiple},
      {1, 6, 2, 6, QuantityChange::RoundedToMultiple},  // never 0
      {0, 6, 2, 6, QuantityChange::RoundedToMultiple},
      // A multiple already.
      {1, 6, 24, 24, QuantityChange::None},
      // Only the whole part is looked at.
      {1, 6, 12.5, 12.5, QuantityChange::None},
  };
  for (const MinimumCase& c : cases) {
    const AdjustedQuantity got = AdjustToMinimumAndMultiple(c.quantity, c.minimum, c.multiple);
    EXPECT_EQ(got.quantity, c.expected)
        << "minimum " << c.minimum << " multiple " << c.multiple << " quantity " << c.quantity;
    EXPECT_EQ(got.change, c.change)
        << "minimum " << c.minimum << " multiple " << c.multiple << " quantity " << c.quantity;
  }
}

class MinimumFromRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog::DefinePriceTableFields(tables_);
    ASSERT_TRUE(tables_.data.Append().ok());
    ASSERT_TRUE(tables_.data.SetValue("INT1", tables::Value{int64_t{6}}).ok());
    ASSERT_TRUE(tables_.data.SetValue("MinObjMnozstvi", tables::Value{10.0}).ok());
    ASSERT_TRUE(tables_.data.Post().ok());
  }
  tables::RowView Row() const { return tables::RowView(tables_.data, 0); }

  catalog::PriceTables tables_;
  text::MessageCatalogue messages_;
  mirvo::testing::FakePrompts prompts_;
};

TEST_F(MinimumFromRowTest, ReadsTheNamedFieldsAndTellsTheUser) {
  MinimumRule rule;
  rule.active = true;
  rule.minimum_field = "MinObjMnozstvi";
  rule.multiple_field = "int1";  // names without regard to case
  double quantity = 16;
  EXPECT_TRUE(AdjustToMinimumAndMultiple(quantity, Row(), rule, {&messages_, &prompts_}));
  EXPECT_EQ(quantity, 18);
  quantity = 4;
  EXPECT_TRUE(AdjustToMinimumAndMultiple(quantity, Row(), rule, {&messages_, &prompts_}));
  EXPECT_EQ(quantity, 10);
  EXPECT_EQ(prompts_.Messages(),
            (std::vector<std::string>{"Bude upraveno množství podle násobku 6 na 18 ks",
                                      "Bude upraveno množství na minimální odběr tj. 10 ks"}));

  // Without messages nothing is shown; with the rule off nothing changes.
  prompts_.clear();
  quantity = 16;
  EXPECT_TRUE(AdjustToMinimumAndMultiple(quantity, Row(), rule));
  EXPECT_TRUE(prompts_.calls().empty());
  rule.active = false;
  quantity = 16;
  EXPECT_FALSE(AdjustToMinimumAndMultiple(quantity, Row(), rule, {&messages_, &prompts_}));
  EXPECT_EQ(quantity, 16);
}

TEST_F(MinimumFromRowTest, AFieldTheRecordDoesNotHaveCountsAsOne) {
  MinimumRule rule;
  rule.active = true;
  rule.minimum_field = "NoSuchField";
  rule.multiple_field = "INT1";
  double quantity = 7;  // remainder 1 of 6: down to 6, which is above the minimum of 1
  EXPECT_TRUE(AdjustToMinimumAndMultiple(quantity, Row(), rule));
  EXPECT_EQ(quantity, 6);
}

struct PackageCase {
  double quantity;
  double size;
  double expected;
  bool unchanged;
};

TEST(AdjustToWholePackages, TableOfCases) {
  const PackageCase cases[] = {
      {7, 6, 6, false},
      {9, 6, 12, false},  // 1.5 packages: halves away from zero
      {0, 6, 6, false},
      {-4, 6, 6, false},
      {12, 6, 12, true},
      {2, 6, 6, false},  // 0.33 packages rounds to none: one package
      {3, 6, 6, false},
      // Package sizes below 2 divide nothing: only a quantity of 0 or less becomes 1.
      {0, 1, 1, true},
      {5, 1, 5, true},
      {0, 0, 1, true},
      {5, 0, 5, true},
      {3, 1.5, 3, true},
      // Fractional package sizes.
      {6.6, 2.2, 6.6, true},  // three packages, whatever the binary quotient says
      {7, 2.5, 7.5, false},
      {1, 2.5, 2.5, false},
      {1.25, 2.5, 2.5, false},
  };
  for (const PackageCase& c : cases) {
    double quantity = c.quantity;
    EXPECT_EQ(AdjustToWholePackages(quantity, c.size), c.unchanged)
        << c.quantity << " in packages of " << c.size;
    EXPECT_DOUBLE_EQ(quantity, c.expected) << c.quantity << " in packages of " << c.size;
  }
}

TEST(AdjustToWholePackages, TheHistoryMessageNamesSizeAndNewQuantity) {
  EXPECT_EQ(WholePackagesMessage(2.5, 7.5),
            "U této položky lze objednat pouze po celých balení, to znamená násobky 2,5, systém "
            "počet kusů upravil na 7,5");
}

TEST(WholePackagesOnly, DependsOnTheCustomersMode) {
  struct Case {
    int64_t mode;
    int64_t rozbalit;
    bool expected;
  };
  const Case cases[] = {{1, 0, true},  {1, 3, true},  {2, 3, true},  {2, 0, false},
                        {2, 1, false}, {0, 3, false}, {3, 3, false}, {-1, 3, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(WholePackagesOnly(c.mode, c.rozbalit), c.expected)
        << "mode " << c.mode << " Rozbalit " << c.rozbalit;
  }
}

}  // namespace
}  // namespace mirvo::order

// The sales representative's price rules on their own: the input filter, minimum prices and the
// maximum discount, the discount and margin tables, the profit display and the limited price
// change with the price increase.
#include "order/dealer_price_tools.h"

#include <gtest/gtest.h>

#include "support/fake_prompts.h"

namespace mirvo::order {
namespace {

using mirvo::testing::FakePrompts;

// FilterPriceInput drops every character but digits and one separator. A dot or a comma becomes
// the decimal comma, and only the first separator counts, so "1.2.3" keeps "1,23". A leading minus
// is lost.
TEST(DealerPriceTools, InputFilterKeepsDigitsAndOneDecimalComma) {
  struct Case {
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {{"12.5", "12,5"}, {"12,5", "12,5"},  {"1 234,50 Kč", "1234,50"},
                        {"-7", "7"},      {"1.2.3", "1,23"}, {"abc", ""},
                        {"0,", "0,"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(FilterPriceInput(c.typed), c.kept);
  }
  // ParsePriceField removes the grouping spaces before reading the comma as the decimal point, so
  // "1 234,5" gives 1234.5. An empty field gives no value rather than zero.
  EXPECT_EQ(ParsePriceField("1 234,5"), 1234.5);
  EXPECT_EQ(ParsePriceField("1\xC2\xA0"
                            "234,5"),
            1234.5);  // a no-break space groups too
  EXPECT_EQ(ParsePriceField(""), std::nullopt);
}

// MinimumPrice chooses its source by the rule's flags. It falls back to the purchase price
// whenever the chosen source is missing or 0, then applies the cap and the raise against that
// purchase price.
TEST(DealerPriceTools, MinimumPriceSourcesAndClamps) {
  struct Case {
    const char* name;
    MinimumPriceRule rule;
    double want;
  };
  // The purchase price is fixed at 60, so every fallback, cap and raise in the cases below can be
  // checked against that one number.
  auto rule = [](bool customer, bool own, std::optional<double> item,
                 std::optional<double> customer_min, bool cap, bool raise) {
    MinimumPriceRule r;
    r.purchase = 60;
    r.customer_prices = customer;
    r.own_field = own;
    r.item_minimum = item;
    r.customer_minimum = customer_min;
    r.cap_to_purchase = cap;
    r.raise_to_purchase = raise;
    return r;
  };
  // With customer prices, a customer minimum of 85 wins over the item's 75, and without one the
  // item's 75 is used. cap_to_purchase lowers 85 to 60 and raise_to_purchase lifts 50 to 60; with
  // both flags, 50 still ends at 60.
  const Case cases[] = {
      {"purchase price regardless of the item's field", rule(false, false, 75, {}, false, false),
       60},
      {"the item's field", rule(false, true, 75, {}, false, false), 75},
      {"the item's field empty", rule(false, true, 0, {}, false, false), 60},
      {"the item's field missing", rule(false, true, {}, {}, false, false), 60},
      {"the customer's minimum", rule(true, false, 75, 85, false, false), 85},
      {"no customer minimum: the item's field", rule(true, false, 75, {}, false, false), 75},
      {"neither: the purchase price", rule(true, false, 0, 0, false, false), 60},
      {"capped to the purchase price", rule(true, false, 75, 85, true, false), 60},
      {"raised to the purchase price", rule(true, false, 75, 50, false, true), 60},
      {"both: raised when below", rule(true, false, 75, 50, true, true), 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MinimumPrice(c.rule), c.want);
  }
}

// MaxDiscountFloor takes the price less a whole number of percent: 100 less 20 % is 80, and 200
// less 99 % is 2. A discount of 0, or of 100 % or more, gives no floor.
TEST(DealerPriceTools, MaxDiscountFloor) {
  EXPECT_EQ(MaxDiscountFloor(20, 100), 80);
  EXPECT_EQ(MaxDiscountFloor(20.9, 100), 80);  // a whole number of percent
  EXPECT_EQ(MaxDiscountFloor(99, 200), 2);
  EXPECT_EQ(MaxDiscountFloor(0, 100), std::nullopt);
  EXPECT_EQ(MaxDiscountFloor(100, 100), std::nullopt);
  EXPECT_EQ(MaxDiscountFloor(150, 100), std::nullopt);
}

// Type 0 builds a margin table in which row i raises the purchase price by i times the step, so
// 100 gives 105, 110 and 115. Each margin is the offered price less that row's price, as a share
// of the purchase price: (130 - 105) / 100 = 25 %.
TEST(DealerPriceTools, MarginTable) {
  DiscountTableInput in;
  in.type = 0;
  in.step = 5;
  in.rows = 3;
  in.offered = 130;
  in.vat = 21;
  in.purchase = 100;
  const auto rows = DiscountTableRows(in);
  ASSERT_EQ(rows.size(), 3u);
  const double prices[] = {105, 110, 115};
  const char* percents[] = {"5,0 %", "10,0 %", "15,0 %"};
  const char* margins[] = {"25,00 %", "20,00 %", "15,00 %"};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].cena, prices[i]);
    EXPECT_EQ(rows[i].procento, percents[i]);
    // The discount column is the offered price less the row's price, 130 - 105 = 25 for the first
    // row.
    EXPECT_EQ(rows[i].sleva, 130 - prices[i]);
    EXPECT_EQ(rows[i].sleva_proc, margins[i]);
    EXPECT_EQ(rows[i].chosen_price, prices[i]);
  }
  // Rounded as prices with VAT are; without a purchase price the margin has no percentage.
  in.step = 2.5;
  // With zero decimal places for prices with VAT, the first row's 10 × 1.025 = 10.25 is rounded to
  // 10.
  in.sdph_round_places = 0;
  in.purchase = 10;
  EXPECT_EQ(DiscountTableRows(in)[0].cena, 10);  // 10.25
  // A purchase price of 0 leaves nothing to divide the margin by, so the percentage reads "---".
  in.purchase = 0;
  EXPECT_EQ(DiscountTableRows(in)[0].sleva_proc, "---");
}

// Type 1 lowers the offered price step by step: 100 less 10 % is 90, and 100 less 20 % is 80.
TEST(DealerPriceTools, DiscountTable) {
  DiscountTableInput in;
  in.type = 1;
  in.step = 10;
  in.rows = 2;
  in.offered = 100;
  in.vat = 21;
  auto rows = DiscountTableRows(in);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].procento, "10,0 %");
  EXPECT_EQ(rows[0].sleva, 10);
  EXPECT_EQ(rows[0].cena, 90);
  // The VAT figures use the rate of 21 %: 90 × 1.21 = 108.9, and the discount with VAT is the
  // discount of 10 times 1.21, shown negative as -12.1.
  EXPECT_DOUBLE_EQ(rows[0].sdph, 108.9);
  EXPECT_NEAR(rows[0].sleva_sdph, -12.1, 1e-9);
  EXPECT_EQ(rows[0].chosen_price, 90);
  EXPECT_EQ(rows[1].cena, 80);
  // Prices shown with VAT: choosing a row takes its price with VAT.
  in.prices_with_vat = true;
  // When prices are shown with VAT, choosing the second row yields its 80 × 1.21 = 96.8.
  EXPECT_DOUBLE_EQ(DiscountTableRows(in)[1].chosen_price, 96.8);
  // Another type, no step or no rows: no table.
  in.type = 2;
  EXPECT_TRUE(DiscountTableRows(in).empty());
  in.type = 1;
  in.rows = 0;
  EXPECT_TRUE(DiscountTableRows(in).empty());
}

// ComputeProfit works per unit and multiplies by the quantity of 2 for the total. unit_sign
// follows the sign of the unit profit and is 0 when there is no profit.
TEST(DealerPriceTools, ProfitDisplay) {
  struct Case {
    const char* name;
    int type;
    double price, purchase, deduction;
    const char* format;
    const char *unit, *total;
    int sign;
  };
  // For type 1, (150 - 100) × 30 % is 15,00 a unit and 30,00 for two. A deduction of 10 lowers the
  // unit share to 13,50, and a price of 90 gives -10 × 30 % = -3,00. For type 2, 50,00 % is 50
  // over the purchase price of 100, while the total is the whole profit of 2 × 50.
  const Case cases[] = {
      // Type 1 (and the default): 30 % of the margin of the entered price.
      {"share of the margin", 1, 150, 100, 0, "%s", "15,00", "30,00", 1},
      {"unknown type counts as 1", 0, 150, 100, 0, "%s", "15,00", "30,00", 1},
      {"deduction first", 1, 150, 100, 10, "%s", "13,50", "27,00", 1},
      {"below the purchase price", 1, 90, 100, 0, "%s", "-3,00", "-6,00", -1},
      // Type 2: the mark-up in percent.
      {"mark-up", 2, 150, 100, 0, "%s %", "50,00 %", "100,00", 1},
      // Type 3: mark-up and share in one text.
      {"both", 3, 150, 100, 0, "%s % / %s Kč", "50,00 % / 15,00 Kč", "100,00", 1},
      // A format is filled, never interpreted.
      {"printf-like format", 1, 150, 100, 0, "%d %n %s", "%d %n 15,00", "30,00", 1},
      // Without a purchase price there is no profit to show.
      {"no purchase price", 1, 150, 0, 0, "%s", "---", "---", 0},
      {"no purchase price, mark-up", 2, 150, 0, 0, "%s", "---", "---", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfitInput in;
    in.price = c.price;
    in.purchase = c.purchase;
    in.quantity = 2;
    in.type = c.type;
    in.deduction = c.deduction;
    in.format = c.format;
    // Each %s in the format is replaced in order with a computed number, and any other percent
    // sequence is copied unchanged.
    const ProfitDisplay d = ComputeProfit(in);
    EXPECT_EQ(d.unit_text, c.unit);
    EXPECT_EQ(d.total_text, c.total);
    EXPECT_EQ(d.unit_sign, c.sign);
  }
}

// Every change here starts from one item: a former price of 130 between limits of 90 and 150, at
// 21 % VAT. All of them share the fixture's catalogue and scripted prompts.
class LimitedPriceChangeTest : public ::testing::Test {
 protected:
  // The mode chooses whether the panel starts shown and whether values carry VAT. confirm makes a
  // price outside the limits ask a question instead of being corrected at once.
  LimitedPriceChange Make(int mode, bool confirm = false) {
    LimitedChangeItem item;
    item.former = 130;
    item.lowest = 90;
    item.highest = 150;
    item.vat = 21;
    return LimitedPriceChange(mode, confirm, item, messages_, prompts_);
  }
  text::MessageCatalogue messages_;
  FakePrompts prompts_;
};

TEST_F(LimitedPriceChangeTest, ModesShowThePanelWithAndWithoutVat) {
  struct Case {
    int mode;
    bool shown, with_vat;
    const char* value;
    const char* limits;
  };
  // Modes 1 and 2 show the panel at once, while 3 and 4 show it only after Toggle. Modes 2 and 4
  // show values with VAT, e.g. 130 × 1.21 = 157,30, with limits of 108,90 and 181,50.
  const Case cases[] = {
      {1, true, false, "130,00", "min. 90,00/ max. 150,00"},
      {2, true, true, "157,30", "min. 108,90/ max. 181,50"},
      {3, false, false, "130,00", "min. 90,00/ max. 150,00"},
      {4, false, true, "157,30", "min. 108,90/ max. 181,50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    LimitedPriceChange change = Make(c.mode);
    EXPECT_TRUE(change.allowed());
    EXPECT_TRUE(change.enabled());
    EXPECT_EQ(change.shown(), c.shown);
    EXPECT_EQ(change.with_vat(), c.with_vat);
    EXPECT_EQ(change.ValueText(), c.value);
    EXPECT_EQ(change.LimitsText(), c.limits);
    change.Toggle();
    EXPECT_TRUE(change.shown());  // 3 and 4 after the action; 1 and 2 stay shown
  }
  // Mode 0 allows no change at all, and mode 5 leaves the panel hidden.
  EXPECT_FALSE(Make(0).allowed());
  EXPECT_FALSE(Make(5).shown());
}

TEST_F(LimitedPriceChangeTest, WithVatTheTypedPriceIsDividedOnce) {
  LimitedPriceChange change = Make(2);
  // In a with-VAT mode, the typed 121 is divided by 1.21 once, giving 100. Leaving the field keeps
  // that value, 30 below the former 130.
  EXPECT_NEAR(change.Edited("121"), 100, 1e-9);
  change.Left();
  EXPECT_EQ(change.NewPrice(), 100);
  EXPECT_EQ(change.Difference(), 30);
  // A price inside the limits raises no prompt.
  EXPECT_TRUE(prompts_.calls().empty());
}

// A change is enabled only when the limits leave a range that holds the former price of 130. Equal
// limits, a range wholly above or below 130, or both limits at 0 all disable it.
TEST_F(LimitedPriceChangeTest, NoRoomForAChange) {
  struct Case {
    double lowest, highest;
    bool enabled;
  };
  const Case cases[] = {
      {100, 100, false}, {140, 150, false}, {90, 120, false}, {0, 0, false}, {90, 150, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lowest << "-" << c.highest);
    prompts_.clear();
    LimitedChangeItem item;
    item.former = 130;
    item.lowest = c.lowest;
    item.highest = c.highest;
    LimitedPriceChange change(3, false, item, messages_, prompts_);
    EXPECT_EQ(change.enabled(), c.enabled);
    // Toggle shows the panel only when a change is enabled. Otherwise it shows exactly one message
    // and the panel stays hidden.
    change.Toggle();
    EXPECT_EQ(change.shown(), c.enabled);
    EXPECT_EQ(prompts_.Messages(), c.enabled
                                       ? std::vector<std::string>{}
                                       : std::vector<std::string>{"Není prostor pro změnu ceny !"});
  }
}

// Without confirmation, leaving the field clamps the value to the nearest limit, with a message
// each time. An empty field counts as below the minimum and becomes 90.
TEST_F(LimitedPriceChangeTest, BeyondTheLimits) {
  // Corrected with a message.
  LimitedPriceChange change = Make(1);
  change.Edited("170");
  change.Left();
  EXPECT_EQ(change.value(), 150);
  change.Edited("");
  change.Left();
  EXPECT_EQ(change.value(), 90);
  EXPECT_EQ(prompts_.Messages(),
            (std::vector<std::string>{
                "Byl překročen maximální limit ceny, systém ji upravil na maximum !",
                "Byl překročen minimální limit ceny, systém ji upravil na minimum !"}));
  // Asked: yes widens the limit for this dialog, no keeps it.
  prompts_.clear();
  LimitedPriceChange asked = Make(1, true);
  // Each queued answer is used by the next question. A yes keeps 170 and moves the highest limit
  // up to it.
  prompts_.QueueAnswer(true);
  asked.Edited("170");
  asked.Left();
  EXPECT_EQ(asked.value(), 170);
  EXPECT_EQ(asked.highest(), 170);
  // A no brings the too-low price back to the lowest limit, 90.
  prompts_.QueueAnswer(false);
  asked.Edited("80");
  asked.Left();
  EXPECT_EQ(asked.value(), 90);
  EXPECT_EQ(prompts_.CallsOf(FakePrompts::Kind::Question).size(), 2u);
  EXPECT_EQ(prompts_.CallsOf(FakePrompts::Kind::Question)[0].text,
            "Zadaná cena je nad zadaným maximem, opravdu ji chcete nastavit ?");
}

// The increase needs mode 3 and the caller's permission; mode 1 never offers it.
TEST_F(LimitedPriceChangeTest, PriceIncrease) {
  LimitedPriceChange change = Make(3);
  EXPECT_TRUE(change.IncreaseAvailable(true));
  EXPECT_FALSE(change.IncreaseAvailable(false));
  EXPECT_FALSE(Make(1).IncreaseAvailable(true));
  // An increase of 0 leaves both buttons disabled.
  PriceIncreaseView v = change.Increase(0);
  EXPECT_FALSE(v.buttons_enabled);
  // The view takes 30 off the current 130 and adds 30 to it. 100 lies within 90 to 150, while 160
  // is above the highest limit.
  v = change.Increase(30);
  EXPECT_TRUE(v.buttons_enabled);
  EXPECT_EQ(v.current_text, "130,00");
  EXPECT_EQ(v.lowered_text, "100,00");
  EXPECT_EQ(v.raised_text, "160,00");
  EXPECT_FALSE(v.lowered_out_of_range);
  EXPECT_TRUE(v.raised_out_of_range);
  // Applying 10 raises 130 to 140 and marks the change both as edited and as coming from the
  // increase.
  change.ApplyIncrease(10, true);
  EXPECT_EQ(change.value(), 140);
  EXPECT_TRUE(change.edited());
  EXPECT_TRUE(change.increase_marked());
  // Typing clears the mark.
  change.Edited("141");
  EXPECT_FALSE(change.increase_marked());
  // Beyond the limit the leaving rule corrects it, and the mark stays.
  change.ApplyIncrease(50, true);
  EXPECT_EQ(change.value(), 150);
  EXPECT_TRUE(change.increase_marked());
}

}  // namespace
}  // namespace mirvo::order

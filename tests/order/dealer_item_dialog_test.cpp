// The sales representative's tools inside the item dialog: when the new-price panel is there,
// the maximum discount and minimum prices on leaving it, the percentage, the tables, the limited
// price change, the price increase and the profit.
#include <gtest/gtest.h>

#include "item_dialog_fixture.h"

namespace mirvo::order {
namespace {

using namespace dialog_testing;

// Every test starts as a dealer for customer C1 with a maximum discount of 20; OpenPriced opens
// item A at a given price and purchase price, with VAT 21 and 75 in FLOAT1, the value the
// minimum-price test reads from that field.
class DealerItemDialogTest : public ItemDialogTest {
 protected:
  DealerItemDialogTest() {
    context_.settings.role = config::Role::Dealer;
    context_.settings.dealer.max_discount = 20;
    context_.customer_id = "C1";
  }
  ItemDialogModel& OpenPriced(double cena, double purchase = 0) {
    return OpenItem({{"EAN", Text("A")},
                     {"Cena", Num(cena)},
                     {"NCena", Num(purchase)},
                     {"DPH", Num(21)},
                     {"FLOAT1", Num(75)}});
  }
};

// The panel and the percentage field show only for a dealer, when the item allows a typed
// discount, the maximum discount is above zero, and the item is not locked while online;
// percent_field is on, so the percentage follows the panel.
TEST_F(DealerItemDialogTest, PanelIsThereForADealerWhoMayDiscount) {
  struct Case {
    const char* name;
    config::Role role;
    int64_t neslevit;
    double max_discount;
    bool online, locked;
    bool visible;
  };
  const Case cases[] = {
      {"dealer", config::Role::Dealer, 0, 20, false, false, true},
      {"customer", config::Role::Klient, 0, 20, false, false, false},
      {"no typed discount", config::Role::Dealer, 1, 20, false, false, false},
      {"no maximum discount", config::Role::Dealer, 0, 0, false, false, false},
      {"online, item locked", config::Role::Dealer, 0, 20, true, true, false},
      {"offline, locked means nothing", config::Role::Dealer, 0, 20, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context_.settings.role = c.role;
    context_.settings.dealer.max_discount = c.max_discount;
    context_.settings.online = c.online;
    context_.settings.dealer.percent_field = true;
    ItemDialogRequest request =
        AddRequest(AddItem({{"EAN", Text("A")}, {"Cena", Num(50)}, {"Neslevit", Int(c.neslevit)}}));
    // The lock is set on the request itself; the offline case shows that it changes nothing there.
    request.item_locked = c.locked;
    const ItemDialogModel& m = Open(request);
    EXPECT_EQ(m.view().dealer.panel_visible, c.visible);
    EXPECT_EQ(m.view().dealer.percent_visible, c.visible);
    if (c.visible) {
      // On opening, the new price is the item's price of 50 with two decimals, and the percentage
      // is 0.
      EXPECT_EQ(m.view().dealer.new_price, "50,00");
      EXPECT_EQ(m.view().dealer.percent, "0");
    }
  }
}

// A maximum of 20 on a price of 100 gives a floor of 80: a typed 70 is raised to 80 and
// reformatted as 80,00, while 90, 80 and 120 stay as typed. The floor is applied only on leaving
// the field.
TEST_F(DealerItemDialogTest, MaximumDiscountFloorOnLeavingTheNewPrice) {
  struct Case {
    const char* typed;
    const char* shown;
    double unit;
  };
  const Case cases[] = {
      {"70", "80,00", 80}, {"90", "90", 90}, {"80", "80", 80}, {"120", "120", 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ItemDialogModel& m = OpenPriced(100);
    m.NewPriceEdited(c.typed);
    EXPECT_EQ(m.unit_price(), std::stod(c.typed));  // while typing, the typed price counts
    m.NewPriceLeft();
    EXPECT_EQ(m.view().dealer.new_price, c.shown);
    EXPECT_EQ(m.unit_price(), c.unit);
    EXPECT_EQ(Accept().unit_price, c.unit);
  }
}

// A typed 10 is below every limit, so the unit price ends at whichever minimum the settings pick;
// the purchase price is 60.
TEST_F(DealerItemDialogTest, MinimumPriceSources) {
  // The customer's minimum prices (Data/MinCeny.dez): C1 may not go below 85 for item A.
  ASSERT_TRUE(tables_.min_ceny_data
                  .AddFields({FieldOf("id_odberatele", tables::FieldType::String),
                              FieldOf("id_zbozi", tables::FieldType::String),
                              FieldOf("min_cena", tables::FieldType::Float)})
                  .ok());
  // Only the row for C1 applies; C2's 95 checks that rows are matched by customer.
  AppendRow(tables_.min_ceny_data,
            {{"id_odberatele", Text("C2")}, {"id_zbozi", Text("A")}, {"min_cena", Num(95)}});
  AppendRow(tables_.min_ceny_data,
            {{"id_odberatele", Text("C1")}, {"id_zbozi", Text("A")}, {"min_cena", Num(85)}});
  struct Case {
    const char* name;
    bool own_field, customer_prices, cap;
    const char* field;
    double want;
  };
  // With neither source on, the minimum is the purchase price of 60 even though a field is named;
  // the own field gives FLOAT1's 75; the customer table gives 85; the cap takes the lower of 85
  // and the purchase price of 60.
  const Case cases[] = {
      {"purchase price regardless of the field", false, false, false, "FLOAT1", 60},
      {"the item's field", true, false, false, "FLOAT1", 75},
      {"the customer's minimum", false, true, false, "FLOAT1", 85},
      {"capped to the purchase price", false, true, true, "FLOAT1", 60},
  };
  context_.settings.dealer.max_discount = 99;  // the floor stays out of the way
  context_.settings.dealer.min_price_check = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context_.settings.dealer.min_price_own_field = c.own_field;
    context_.settings.dealer.customer_min_prices = c.customer_prices;
    context_.settings.dealer.cap_min_to_purchase = c.cap;
    context_.settings.dealer.min_price_field = c.field;
    ItemDialogModel& m = OpenPriced(100, 60);
    m.NewPriceEdited("10");
    m.NewPriceLeft();
    EXPECT_EQ(m.unit_price(), c.want);
  }
}

// A minimum-price field the item lacks is logged once with its name, and the minimum falls back to
// the purchase price.
TEST_F(DealerItemDialogTest, MissingMinimumPriceFieldIsLogged) {
  std::vector<std::string> log;
  context_.error_log = [&](std::string_view line) { log.emplace_back(line); };
  context_.settings.dealer.max_discount = 99;
  context_.settings.dealer.min_price_check = true;
  context_.settings.dealer.min_price_own_field = true;
  context_.settings.dealer.min_price_field = "Nic";
  ItemDialogModel& m = OpenPriced(100, 60);
  m.NewPriceEdited("10");
  m.NewPriceLeft();
  EXPECT_EQ(m.unit_price(), 60);  // back to the purchase price
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("V paměťové tabulce není definovaný sloupec: Nic", 0), 0u);
}

TEST_F(DealerItemDialogTest, PercentageAndNewPriceFollowEachOther) {
  context_.settings.dealer.percent_field = true;
  context_.settings.dealer.max_discount = 50;
  ItemDialogModel& m = OpenPriced(200);
  m.PercentEdited("10");
  EXPECT_EQ(m.view().dealer.new_price, "180");
  EXPECT_EQ(m.view().dealer.percent, "10");  // the typed text stays
  EXPECT_EQ(m.unit_price(), 180);
  m.NewPriceEdited("150");
  EXPECT_EQ(m.view().dealer.percent, "25");
  m.PercentEdited("12.5");
  EXPECT_EQ(m.view().dealer.percent, "12,5");
  EXPECT_EQ(m.view().dealer.new_price, "175");
  EXPECT_EQ(Accept().discount_percent, 12.5);
}

// Type 1 with a step of 10 and three rows on a price of 100 gives 90, 80 and 70; with the
// minimum-price check on, a row below the purchase price of 85 lands on 85.
TEST_F(DealerItemDialogTest, ChosenTableRowRespectsThePurchasePrice) {
  context_.settings.dealer.table_type = 1;
  context_.settings.dealer.table_step = 10;
  context_.settings.dealer.table_rows = 3;
  context_.settings.dealer.min_price_check = true;
  ItemDialogModel& m = OpenPriced(100, 85);
  EXPECT_TRUE(m.view().dealer.table_available);
  const auto rows = m.DiscountTable();
  ASSERT_EQ(rows.size(), 3u);
  m.ChooseDiscountRow(rows[0]);  // 90: above the purchase price
  EXPECT_EQ(m.view().dealer.new_price, "90,00");
  EXPECT_EQ(m.unit_price(), 90);
  m.ChooseDiscountRow(rows[2]);  // 70: below it
  EXPECT_EQ(m.view().dealer.new_price, "85,00");
  EXPECT_EQ(m.unit_price(), 85);
}

// The expected profits equal 30 % of the margin over the purchase price: (150 - 100) × 0.3 = 15,
// and (120 - 100) × 0.3 = 6 per unit, or 18 for 3 units. With no purchase price the profit shows
// as ---.
TEST_F(DealerItemDialogTest, ProfitFollowsTheEnteredPrice) {
  context_.settings.dealer.profit = true;
  context_.settings.dealer.max_discount = 50;
  ItemDialogModel& m = OpenPriced(150, 100);
  EXPECT_TRUE(m.view().dealer.profit_button);
  EXPECT_EQ(m.view().dealer.profit.unit_text, "15,00");
  m.NewPriceEdited("120");
  m.QuantityEdited(ItemField::Total, "3");
  EXPECT_EQ(m.view().dealer.profit.unit_text, "6,00");
  EXPECT_EQ(m.view().dealer.profit.total_text, "18,00");
  // The profit panel stays hidden until it is toggled.
  EXPECT_FALSE(m.view().dealer.profit_panel_shown);
  m.ToggleProfitPanel();
  EXPECT_TRUE(m.view().dealer.profit_panel_shown);
  EXPECT_EQ(m.view().dealer.share, "30,00 Kc");
  EXPECT_EQ(OpenPriced(150, 0).view().dealer.profit.unit_text, "---");
}

// The new price a dealer starts from is the undiscounted price in the second currency, and
// confirming it untouched hands back the price list's price.
TEST_F(DealerItemDialogTest, OfferedPriceIsNotDiscountedTwice) {
  // At a rate of 25 the price 250 is offered as 250 / 25 = 10, not the 9 that the customer
  // discount of 10 would give; confirming 10 unchanged returns 250, and a typed 9 returns 9 × 25 =
  // 225.
  context_.settings.mena_kurz = 25;
  context_.settings.mena_round_places = 2;
  context_.settings.customer_discount = 10;
  ItemDialogModel& m = OpenPriced(250);
  EXPECT_EQ(m.view().dealer.new_price, "10,00");
  m.NewPriceEdited("10");
  m.NewPriceLeft();
  EXPECT_EQ(m.unit_price(), 250);
  EXPECT_EQ(Accept().unit_price, 250);
  // Typed below the offered price, the unit price is the typed one in the price list's currency.
  ItemDialogModel& lower = OpenPriced(250);
  lower.NewPriceEdited("9");
  EXPECT_EQ(Accept().unit_price, 225);
}

// Quantity discounts set the new price when the quantity changes; leaving the quantity field
// without a change keeps the price typed since.
TEST_F(DealerItemDialogTest, QuantityDiscountAndTypedPrice) {
  // The discount row for item A gives 90 at quantity 10; leaving the quantity field again after
  // typing 85 does not apply the row a second time.
  context_.settings.dealer.max_discount = 50;
  AddDiscount("A", "", 10, 100, 90);
  ItemDialogModel& m = OpenPriced(100);
  m.QuantityEdited(ItemField::Total, "10");
  EXPECT_EQ(m.view().dealer.new_price, "90,00");
  m.QuantityLeft();
  m.NewPriceEdited("85");
  m.NewPriceLeft();
  m.QuantityLeft();  // back in the quantity and out again
  EXPECT_EQ(m.view().dealer.new_price, "85");
  EXPECT_EQ(Accept().unit_price, 85);
}

// With prices typed with VAT the price is divided by the VAT once: the line then costs exactly
// the typed price with VAT. A converted price is rounded as converted prices are.
TEST_F(DealerItemDialogTest, PricesTypedWithVat) {
  // 110 typed with VAT 21 gives 110 / 1.21 = 90.909…, which is rounded to 90.91.
  context_.settings.prices_with_vat = true;
  // The price without VAT is rounded by the currency rounding, here to hundredths.
  context_.settings.mena_round_places = 2;
  ItemDialogModel& m = OpenPriced(100);
  EXPECT_EQ(m.view().dealer.new_price, "121,00");
  m.NewPriceEdited("110");
  EXPECT_DOUBLE_EQ(m.unit_price(), 90.91);
  EXPECT_EQ(m.view().prices.with_vat, "110,00");
  EXPECT_EQ(m.view().prices.without_vat, "90,91");
  // At a rate of 2 with one decimal, 200 is offered as 200 / 2 × 1.21 = 121,00; a typed 110 gives
  // 90.9 in the second currency, which is 181.8 in the price list's currency.
  context_.settings.mena_kurz = 2;
  context_.settings.mena_round_places = 1;
  ItemDialogModel& converted = OpenPriced(200);
  EXPECT_EQ(converted.view().dealer.new_price, "121,00");
  converted.NewPriceEdited("110");
  EXPECT_DOUBLE_EQ(converted.unit_price(), 90.9 * 2);
}

// With the payment discount on, the entry is marked 1 only when the typed price differs from the
// price list's price; retyping 100 counts as unchanged.
TEST_F(DealerItemDialogTest, NoDiscountFlagWithAPaymentDiscount) {
  context_.settings.payment_discount = true;
  ItemDialogModel& untouched = OpenPriced(100);
  EXPECT_EQ(Accept().no_discount, "0");
  ItemDialogModel& changed = OpenPriced(100);
  changed.NewPriceEdited("95");
  EXPECT_EQ(Accept().no_discount, "1");
  ItemDialogModel& same = OpenPriced(100);
  same.NewPriceEdited("100");
  EXPECT_EQ(Accept().no_discount, "0");
  (void)untouched;
}

// The limited price change depends on the profile alone: a customer has it too.
TEST_F(DealerItemDialogTest, LimitedPriceChangeWithVat) {
  // A price of 130 with VAT 21 shows as 157,30; 121 typed with VAT is 100 without it, so the entry
  // records 100, a difference of 130 - 100 = 30 and the no-discount mark; 100 lies between the
  // item's minimum of 90 and maximum of 150.
  context_.settings.role = config::Role::Klient;
  context_.settings.dealer.limited_change = 2;
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")},
                                 {"Cena", Num(130)},
                                 {"DPH", Num(21)},
                                 {"PuvCena", Num(130)},
                                 {"MinimalniCena", Num(90)},
                                 {"MaximalniCena", Num(150)}});
  EXPECT_TRUE(m.view().price_change.shown);
  EXPECT_EQ(m.view().price_change.value, "157,30");
  m.PriceChangeEdited("121");
  EXPECT_EQ(m.view().price_change.value, "121");
  EXPECT_EQ(m.view().prices.without_vat, "100,00");
  const ItemEntry entry = Accept();
  EXPECT_EQ(entry.unit_price, 100);
  EXPECT_EQ(entry.price_difference, 30);
  EXPECT_EQ(entry.no_discount, "1");
  EXPECT_FALSE(entry.price_increase);
}

// Left untouched, the entry keeps 130 with no difference; this item has no VAT set.
TEST_F(DealerItemDialogTest, UneditedPriceChangeLeavesThePrice) {
  context_.settings.dealer.limited_change = 1;
  OpenItem({{"EAN", Text("A")},
            {"Cena", Num(130)},
            {"PuvCena", Num(130)},
            {"MinimalniCena", Num(90)},
            {"MaximalniCena", Num(150)}});
  const ItemEntry entry = Accept();
  EXPECT_EQ(entry.unit_price, 130);
  EXPECT_EQ(entry.price_difference, 0);
}

// The price change starts hidden and shows only when toggled, and opening the increase hides it
// again; an increase of 15 on 130 gives 145, a difference of 130 - 145 = -15, and the increase
// mark.
TEST_F(DealerItemDialogTest, PriceIncreaseMarksTheEntry) {
  context_.settings.dealer.limited_change = 3;
  context_.settings.dealer.price_increase = true;
  context_.settings.dealer.max_discount = 0;
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")},
                                 {"Cena", Num(130)},
                                 {"PuvCena", Num(130)},
                                 {"MinimalniCena", Num(90)},
                                 {"MaximalniCena", Num(150)}});
  EXPECT_FALSE(m.view().price_change.shown);
  EXPECT_TRUE(m.view().price_change.increase_available);
  m.TogglePriceChange();
  EXPECT_TRUE(m.view().price_change.shown);
  m.OpenPriceIncrease();
  EXPECT_FALSE(m.view().price_change.shown);
  EXPECT_EQ(m.PriceIncreasePreview(15).raised_text, "145,00");
  m.ApplyPriceIncrease(15, true);
  EXPECT_EQ(m.view().price_change.value, "145,00");
  const ItemEntry entry = Accept();
  EXPECT_EQ(entry.unit_price, 145);
  EXPECT_EQ(entry.price_difference, -15);
  EXPECT_TRUE(entry.price_increase);
}

}  // namespace
}  // namespace mirvo::order

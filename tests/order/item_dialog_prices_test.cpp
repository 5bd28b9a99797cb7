// The prices the item dialog shows and hands back: quantity discounts at the edges of their
// intervals, VAT shown or added, the currency format, and one meaning of the unit price through
// the exchange rate and the customer's discount.
#include <gtest/gtest.h>

#include "item_dialog_fixture.h"
#include "order/item_dialog_discounts.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

using namespace dialog_testing;

class ItemDialogPricesTest : public ItemDialogTest {
 protected:
  // Item A of group G at 100 with intervals 1-10 (90) and 10-50 (80).
  uint32_t AddDiscountedItem() {
    AddDiscount("A", "G", 1, 10, 90);
    AddDiscount("A", "G", 10, 50, 80);
    return AddItem({{"EAN", Text("A")}, {"Skupina", Text("G")}, {"Cena", Num(100)}});
  }
};

TEST_F(ItemDialogPricesTest, QuantityDiscountIntervalsIncludeTheirLowerBoundOnly) {
  const uint32_t row = AddDiscountedItem();
  struct Case {
    const char* quantity;
    double price;
  };
  const Case cases[] = {{"0,5", 100}, {"1", 90},   {"9,999", 90}, {"10", 80},
                        {"49", 80},   {"50", 100}, {"51", 100}};
  ItemDialogModel& m = Open(AddRequest(row));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quantity);
    m.QuantityEdited(ItemField::Total, c.quantity);
    EXPECT_EQ(m.unit_price(), c.price);
    EXPECT_EQ(m.view().prices.without_vat, text::FormatFixed(c.price, 2, true));
    // The shared lookup gives the same.
    EXPECT_EQ(QuantityDiscountPrice(tables_.sleva_data, true, "A", "G", 100, m.quantity(), false),
              c.price);
  }
  // The price that the dialog shows on confirming is the one handed back.
  m.QuantityEdited(ItemField::Total, "10");
  EXPECT_EQ(Accept().unit_price, 80);
}

TEST_F(ItemDialogPricesTest, DiscountsOfAnotherGroupApplyOnlyByCodeAlone) {
  AddDiscount("A", "H", 1, 100, 70);
  const uint32_t row = AddItem({{"EAN", Text("A")}, {"Skupina", Text("G")}, {"Cena", Num(100)}});
  EXPECT_EQ(Open(AddRequest(row)).unit_price(), 100);
  context_.settings.discounts_by_code_only = true;
  EXPECT_EQ(Open(AddRequest(row)).unit_price(), 70);
}

TEST(QuantityDiscountPrice, FallsBackToTheDefault) {
  tables::MemTable empty;
  EXPECT_EQ(QuantityDiscountPrice(empty, true, "A", "G", 12, 5, false), 12);  // no fields
  tables::MemTable only_code;
  ASSERT_TRUE(only_code
                  .AddFields({dialog_testing::FieldOf("EAN", tables::FieldType::String),
                              dialog_testing::FieldOf("INTERVAL_OD", tables::FieldType::Float),
                              dialog_testing::FieldOf("INTERVAL_DO", tables::FieldType::Float),
                              dialog_testing::FieldOf("Cena", tables::FieldType::Float)})
                  .ok());
  dialog_testing::AppendRow(only_code, {{"EAN", dialog_testing::Text("A")},
                                        {"INTERVAL_OD", dialog_testing::Num(1)},
                                        {"INTERVAL_DO", dialog_testing::Num(9)},
                                        {"Cena", dialog_testing::Num(7)}});
  // Without a group field the rows match by code only when asked to.
  EXPECT_EQ(QuantityDiscountPrice(only_code, true, "A", "G", 12, 5, false), 12);
  EXPECT_EQ(QuantityDiscountPrice(only_code, true, "A", "G", 12, 5, true), 7);
  // Discounts not in force: the default whatever the table says.
  EXPECT_EQ(QuantityDiscountPrice(only_code, false, "A", "G", 12, 5, true), 12);
}

TEST_F(ItemDialogPricesTest, IntervalMinimumRaisesTheStartAndIsCheckedOnConfirming) {
  context_.settings.interval_minimum = true;
  AddDiscount("A", "G", 5, 10, 90);
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}, {"Skupina", Text("G")}, {"Cena", Num(100)}});
  EXPECT_EQ(m.quantity(), 5);  // raised from 1 while setting up
  m.QuantityEdited(ItemField::Total, "3");
  const ConfirmResult first = m.Confirm();
  EXPECT_EQ(first.outcome, ConfirmResult::Outcome::StayOpen);
  EXPECT_EQ(m.quantity(), 5);
  ASSERT_EQ(prompts_.Messages().size(), 1u);
  EXPECT_EQ(prompts_.Messages()[0],
            "Zadali jste množství, které je menší než minimální množství, které lze u této "
            "položky objednat. Množství bude opraveno.");
  EXPECT_EQ(Accept().quantity, 5);
}

TEST_F(ItemDialogPricesTest, VatShownOrIncluded) {
  struct Case {
    const char* name;
    bool with_vat, mena_dph;
    const char* format;
    const char *without, *vat, *with, *total;
  };
  const Case cases[] = {
      {"without VAT", false, true, ",0.00;-,0.00", "1 000,00", "210,00", "1 210,00", "2 420,00"},
      {"with VAT", true, true, ",0.00;-,0.00", "1 000,00", "210,00", "1 210,00", "2 420,00"},
      {"own format", false, true, ",0.0 Kč", "1 000,0 Kč", "210,0 Kč", "1 210,0 Kč", "2 420,0 Kč"},
      {"VAT hidden", false, false, ",0.00", "1 000,00", "210,00", "1 210,00", "2 420,00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context_.settings.prices_with_vat = c.with_vat;
    context_.settings.mena_dph = c.mena_dph;
    context_.settings.mena_format = c.format;
    ItemDialogModel& m = OpenItem({{"EAN", Text("A")}, {"DPH", Num(21)}, {"Cena", Num(1000)}});
    m.QuantityEdited(ItemField::Total, "2");
    const PriceView& p = m.view().prices;
    EXPECT_EQ(p.without_vat, c.without);
    EXPECT_EQ(p.vat, c.vat);
    EXPECT_EQ(p.with_vat, c.with);
    EXPECT_EQ(p.line_total, c.total);
    EXPECT_EQ(p.vat_visible, c.mena_dph);
    EXPECT_EQ(p.caption, "Cena v Kc");
    EXPECT_EQ(Accept().unit_price, 1000);
  }
}

// The unit price is the price list's `Cena` on every path: an offered price outside every
// interval is neither discounted by the customer's discount nor divided by the rate again.
TEST_F(ItemDialogPricesTest, UnitPriceHasOneMeaningThroughRateAndDiscount) {
  context_.settings.mena_kurz = 25;
  context_.settings.mena_round_places = 2;
  context_.settings.customer_discount = 10;
  AddDiscount("A", "G", 100, 200, 200);
  const uint32_t row = AddItem({{"EAN", Text("A")}, {"Skupina", Text("G")}, {"Cena", Num(250)}});
  ItemDialogModel& m = Open(AddRequest(row));
  EXPECT_EQ(m.offered_price(), 10);  // 250 / 25, before the discount
  m.QuantityEdited(ItemField::Total, "3");
  EXPECT_EQ(m.unit_price(), 250);
  // The customer sees what the line costs after the discount, in the second currency.
  EXPECT_EQ(m.view().prices.without_vat, "9,00");
  m.QuantityEdited(ItemField::Total, "100");
  EXPECT_EQ(m.unit_price(), 200);
  EXPECT_EQ(m.view().prices.without_vat, "7,20");
  m.QuantityEdited(ItemField::Total, "3");
  EXPECT_EQ(Accept().unit_price, 250);

  // A changed line is offered at its own price: `CenaE` is its `Cena` divided by the rate.
  const uint32_t line = AddLine({{"EAN", Text("A")},
                                 {"Skupina", Text("G")},
                                 {"Cena", Num(225)},
                                 {"CenaE", Num(9)},
                                 {"ks", Num(3)}});
  ItemDialogRequest change = ChangeRequest(line, 3);
  change.start_price = 9;
  ItemDialogModel& c = Open(change);
  EXPECT_EQ(c.offered_price(), 9);
  EXPECT_EQ(Accept().unit_price, 225);
}

TEST_F(ItemDialogPricesTest, LabelsOfTheItem) {
  context_.settings.role = config::Role::Dealer;
  context_.settings.show_original_price = true;
  context_.settings.min_and_multiple = true;
  context_.settings.unit_after_minimum = true;
  context_.settings.multiple_text_field = "Text2";
  context_.settings.show_stock_price = 2;
  context_.settings.stock_column = true;
  ItemDialogRequest request = AddRequest(AddItem({{"EAN", Text("A")},
                                                  {"MJ", Text("ks")},
                                                  {"Cena", Num(10)},
                                                  {"PuvCena", Num(12)},
                                                  {"NCena", Num(6)},
                                                  {"INT1", Int(4)},
                                                  {"Text2", Text("po 4")},
                                                  {"ks", Num(1234.5)}}));
  request.points_text = "2 body";
  ItemDialogModel& m = Open(request);
  const PriceView& p = m.view().prices;
  EXPECT_TRUE(p.original_visible);
  EXPECT_EQ(p.original, "12,00");  // kept divided by the rate already
  EXPECT_EQ(p.minimum, "4 ks");
  EXPECT_EQ(p.multiple, "po 4");
  EXPECT_EQ(p.stock, "1 234,5");
  EXPECT_TRUE(p.stock_price_available);
  EXPECT_FALSE(p.stock_price_shown);
  EXPECT_EQ(p.stock_price, "6,00");
  EXPECT_EQ(p.points, "2 body");
  m.ToggleStockPrice();
  EXPECT_TRUE(m.view().prices.stock_price_shown);
  request.stock_unlimited = true;
  EXPECT_EQ(Open(request).view().prices.stock, "neomezeně");
}

}  // namespace
}  // namespace mirvo::order

// What a stored or changed line holds: the copied fields, the prices in both currencies, the
// note, the payment-method flag, surcharges; `SDPH` and the computed columns of the grid
// description; the quantity rules on the way in.
#include <gtest/gtest.h>

#include "order_fixture.h"

namespace mirvo::order::testing {
namespace {

using Kind = mirvo::testing::FakePrompts::Kind;

class LineValuesTest : public OrderFixture {
 protected:
  void SetUp() override {
    settings_.customer_discount = 10;
    settings_.mena_kurz = 2;
    item_ = AddItem({.ean = "A",
                     .name = "Alfa",
                     .group = "NAR",
                     .baleni = 6,
                     .dph = 21,
                     .cena = 100,
                     .ks = 50,
                     .int1 = 4,
                     .rozbalit = 3,
                     .text1 = "Značka"});
  }
  uint32_t item_ = 0;
};

TEST_F(LineValuesTest, AStoredLineCopiesTheItemAndHoldsBothCurrencies) {
  AddRow(item_, 4, 100, "poznámka");
  ASSERT_EQ(Lines(), 1u);
  // Copied by name (without regard to case) as text.
  EXPECT_EQ(Text(0, "EAN"), "A");
  EXPECT_EQ(Text(0, "Nazev"), "Alfa");
  EXPECT_EQ(Text(0, "Skupina"), "NAR");
  EXPECT_EQ(Number(0, "Baleni"), 6);
  EXPECT_EQ(Number(0, "DPH"), 21);
  EXPECT_EQ(Number(0, "OBR"), -3);
  EXPECT_EQ(Number(0, "INT1"), 4);
  EXPECT_EQ(Number(0, "Rozbalit"), 3);
  EXPECT_EQ(Text(0, "Text1"), "Značka");
  EXPECT_EQ(Number(0, "Index"), 0);
  EXPECT_EQ(Number(0, "NeSleva"), 0);
  // Prices: `Cena` as entered, `CenaS` after the customer's 10 %, `CenaE` that in the display
  // currency (rate 2) — the same meaning `CenaE` has in the price list.
  EXPECT_EQ(Number(0, "Cena"), 100);
  EXPECT_EQ(Number(0, "CenaS"), 90);
  EXPECT_EQ(Number(0, "CenaE"), 45);
  EXPECT_EQ(Number(0, "CenaCenik"), tables_.data.NumberAt(item_, catalog::kCenaE));
  EXPECT_EQ(Number(0, "Skladem"), 50);
  EXPECT_EQ(Number(0, "ks"), 4);
  EXPECT_EQ(Text(0, "PolPoznamka"), "poznámka");
  EXPECT_TRUE(Text(0, "UUID_DOKLAD_X_ZBOZI").empty());  // offline
  // SDPH = CenaE × ks × (1 + DPH / 100), rounded to 2 places.
  EXPECT_DOUBLE_EQ(Number(0, "SDPH"), 217.8);
}

TEST_F(LineValuesTest, ChangingALineKeepsTheSameMeaningOfCenaE) {
  AddRow(item_, 4, 100);
  SelectLine(0);
  dialog_.QueueStore(6, 80, "jiná");
  order().MnozstviBClick();
  ASSERT_EQ(dialog_.requests.size(), 2u);
  const ItemDialogRequest& request = dialog_.requests[1];
  EXPECT_TRUE(request.change_caption);
  EXPECT_EQ(request.start_quantity, 4);
  ASSERT_TRUE(request.start_price.has_value());
  EXPECT_EQ(*request.start_price, 45);
  EXPECT_EQ(request.data_row, item_);
  EXPECT_EQ(Number(0, "ks"), 6);
  EXPECT_EQ(Number(0, "Cena"), 80);
  EXPECT_EQ(Number(0, "CenaS"), 72);
  EXPECT_EQ(Number(0, "CenaE"), 36);
  EXPECT_EQ(Text(0, "PolPoznamka"), "jiná");
}

TEST_F(LineValuesTest, PaymentMethodDiscountFlagAndNoteLength) {
  settings_.payment_discount = true;
  settings_.note_length = 5;
  SelectRow(item_);
  ItemEntry entry;
  entry.result = 1;
  entry.quantity = 1;
  entry.unit_price = 100;
  entry.note = "Žluťoučký kůň";
  entry.no_discount = "1";
  dialog_.Queue(entry);
  order().PridatAExecute();
  // Adding: `CenaS` with the price list's `NeSleva` (0), then `NeSleva` is the dialog's flag.
  EXPECT_EQ(Number(0, "NeSleva"), 1);
  EXPECT_EQ(Number(0, "CenaS"), 90);
  EXPECT_EQ(Text(0, "PolPoznamka"), "Žluťo");  // characters, not bytes

  // Changing: the new flag first, then `CenaS` with it.
  SelectLine(0);
  dialog_.Queue(entry);
  order().MnozstviBClick();
  EXPECT_EQ(Number(0, "CenaS"), 100);
  EXPECT_EQ(Number(0, "CenaE"), 50);
}

TEST_F(LineValuesTest, SurchargeOfTheCustomerForTheItem) {
  settings_.surcharges = true;
  tables::MemTable& surcharges = tables_.prirazky_data;
  ASSERT_TRUE(surcharges.Append().ok());
  ASSERT_TRUE(surcharges.SetValue("ID_Odberatele", tables::Value{std::string("")}).ok());
  ASSERT_TRUE(surcharges.SetValue("ID_Zbozi", tables::Value{std::string("A")}).ok());
  ASSERT_TRUE(surcharges.SetValue("Prirazka", tables::Value{12.5}).ok());
  ASSERT_TRUE(surcharges.Post().ok());
  AddRow(item_, 1, 100);
  EXPECT_EQ(Number(0, "Prirazka"), 12.5);

  // A changed surcharge reaches the line when its quantity is changed.
  ASSERT_TRUE(surcharges.GotoRow(0));
  ASSERT_TRUE(surcharges.Edit().ok());
  ASSERT_TRUE(surcharges.SetValue("Prirazka", tables::Value{7.0}).ok());
  ASSERT_TRUE(surcharges.Post().ok());
  SelectLine(0);
  dialog_.QueueStore(2, 100);
  order().MnozstviBClick();
  EXPECT_EQ(Number(0, "Prirazka"), 7);
}

TEST_F(LineValuesTest, TheMinimumAndMultipleApplyOnTheWayIn) {
  settings_.minimum.active = true;  // INT1 = 4 is both the minimum and the multiple
  AddRow(item_, 7, 100);
  EXPECT_EQ(Number(0, "ks"), 8);
  EXPECT_EQ(prompts_.Messages(),
            std::vector<std::string>{"Bude upraveno množství podle násobku 4 na 8 ks"});
  // Quantity 0 in the change dialog removes the line (with the question) and says nothing
  // about minimums.
  prompts_.clear();
  SelectLine(0);
  ItemEntry zero;
  zero.result = -1;
  dialog_.Queue(zero);
  prompts_.QueueAnswer(true);
  order().MnozstviBClick();
  EXPECT_EQ(Lines(), 0u);
  EXPECT_TRUE(prompts_.Messages().empty());
  EXPECT_EQ(prompts_.CallsOf(Kind::Question).size(), 1u);
}

TEST_F(LineValuesTest, AResultOfZeroChangesNothing) {
  AddRow(item_, 3, 100);
  SelectLine(0);
  ItemEntry nothing;
  nothing.result = 0;
  nothing.quantity = 9;
  dialog_.Queue(nothing);
  order().MnozstviBClick();
  EXPECT_EQ(Number(0, "ks"), 3);
}

struct SdphCase {
  double cena_e, ks, dph;
  int type, places;
  double expected;
};

TEST_F(LineValuesTest, SdphIsRoundedByTheSuppliersRule) {
  const SdphCase cases[] = {
      {10, 1, 21, 0, 2, 12.1}, {9.99, 3, 21, 0, 2, 36.26}, {9.99, 3, 21, 2, 2, 36.27},
      {9.99, 3, 21, 1, 0, 36}, {9.99, 3, 21, 3, 1, 36.5},  {2.5, 1, 0, 0, 0, 2},
      {3.5, 1, 0, 0, 0, 4},    {1.15, 1, 0, 0, 1, 1.2},    {0, 5, 21, 0, 2, 0},
  };
  settings_.customer_discount = 0;
  settings_.mena_kurz = 1;
  for (const SdphCase& c : cases) {
    settings_.sdph_round_type = c.type;
    settings_.sdph_round_places = c.places;
    order().ReloadSettings();
    ASSERT_TRUE(obj().Append().ok());
    ASSERT_TRUE(obj().SetValue("CenaE", tables::Value{c.cena_e}).ok());
    ASSERT_TRUE(obj().SetValue("ks", tables::Value{c.ks}).ok());
    ASSERT_TRUE(obj().SetValue("DPH", tables::Value{c.dph}).ok());
    ASSERT_TRUE(obj().Post().ok());
    EXPECT_DOUBLE_EQ(obj().AsFloat("SDPH"), c.expected)
        << c.cena_e << " x " << c.ks << " VAT " << c.dph << " type " << c.type << " places "
        << c.places;
  }
}

TEST_F(LineValuesTest, ComputedColumnsAreEvaluatedOnEveryPostedLine) {
  settings_.computed_fields = {
      {"Text4", "%Cena%*2"},
      {"FLOAT1", "%CenaE%*%ks%/7;ROUNDXDEC;0;2"},
      {"INT2", "(1+2))"},       // an error: the field keeps its value
      {"SDPH", "1"},            // calculated: never written
      {"NeniTakovePole", "1"},  // no such field in the order
      {"Text5", "IF(%ks%>5;1;0)"},
  };
  AddRow(item_, 4, 100);
  EXPECT_EQ(Text(0, "Text4"), "200");
  EXPECT_DOUBLE_EQ(Number(0, "FLOAT1"), 25.71);  // 45 × 4 / 7 = 25.714…
  EXPECT_TRUE(IsNull(0, "INT2"));
  EXPECT_EQ(Text(0, "Text5"), "0");

  // A changed line is evaluated again.
  SelectLine(0);
  dialog_.QueueStore(6, 100);
  order().MnozstviBClick();
  EXPECT_EQ(Text(0, "Text5"), "1");
  EXPECT_DOUBLE_EQ(Number(0, "FLOAT1"), 38.57);  // 45 × 6 / 7 = 38.571…
}

}  // namespace
}  // namespace mirvo::order::testing

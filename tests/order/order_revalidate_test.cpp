// Checking the open order against the price list in force: which lines change and how, when the
// change report is shown, what it says and how the vanished lines are removed.
#include "order/order_revalidate.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "order_fixture.h"

namespace mirvo::order::testing {
namespace {

// The report window as a script: every request is kept, and closing answers `remove`.
class ScriptedReport : public ChangeReportWindow {
 public:
  // Records each request so a test can count how often the report was shown and read its caption.
  // The returned flag stands for the user's choice to remove vanished lines, so setting `remove`
  // before a run decides whether RevalidateOrder drops them.
  bool ShowChangeReport(const ChangeReportRequest& request) override {
    requests.push_back(request);
    return remove;
  }
  std::vector<ChangeReportRequest> requests;
  bool remove = false;
};

// Starts every test with two price-list items: A at 100 with ks 10, and B at 50 with ks 5. Tests
// then edit single columns of their price lines and run RevalidateOrder through Order().
class RevalidateTest : public OrderFixture {
 protected:
  void SetUp() override {
    a_ = AddItem({.ean = "A", .name = "Alfa", .cena = 100, .ks = 10});
    b_ = AddItem({.ean = "B", .name = "Beta", .cena = 50, .ks = 5});
  }
  // Each call attaches the scripted report again, along with a getter that captures this. Changes
  // made to revalidation_ before a run are therefore still read when the getter is invoked. A test
  // that wants no window must detach it after calling Order().
  OrderSession& Order() {
    OrderSession& o = order();
    o.SetChangeReport(&report_);
    o.SetRevalidationSettings([this] { return revalidation_; });
    return o;
  }
  // Column n (from 1) of the price line of the row.
  void SetColumn(uint32_t row, int n, const std::string& value) {
    // Splits the row's price line at each pilcrow, replaces column n (counted from 1) and joins
    // the columns again. The row must be an item number returned by AddItem, and n must be within
    // the line's column count.
    std::string& line = price_list_.price_lines[row];
    std::vector<std::string> columns;
    size_t start = 0;
    // For the last column, find returns npos, and npos - start as a substr length takes the rest
    // of the line. The break comes after the push, so the final column is kept.
    for (;;) {
      const size_t next = line.find(text::kPilcrow, start);
      columns.push_back(line.substr(start, next - start));
      if (next == std::string::npos) break;
      // Skips the whole separator, which is kPilcrow.size() bytes rather than one.
      start = next + text::kPilcrow.size();
    }
    columns[static_cast<size_t>(n - 1)] = value;
    line.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) line += text::kPilcrow;
      line += columns[i];
    }
  }
  // The item is no longer in the price list.
  void Vanish(uint32_t row) { SetColumn(row, 1, "ZRUSENO"); }
  // Moves the order cursor to the n-th line in display order, then edits one field with each of
  // Edit, SetValue and Post checked. This simulates a line that differs from what was added, such
  // as a flag or a stored price.
  void SetLineText(size_t n, std::string_view field, std::string_view value) {
    ASSERT_TRUE(obj().GotoRow(obj().OrderedRows()[n]));
    ASSERT_TRUE(obj().Edit().ok());
    ASSERT_TRUE(obj().SetValue(field, tables::Value{std::string(value)}).ok());
    ASSERT_TRUE(obj().Post().ok());
  }
  // Both items in the order, one piece each, at the price list's prices.
  void OrderBoth() {
    ASSERT_EQ(AddRow(a_, 1, 100).added, 1u);
    ASSERT_EQ(AddRow(b_, 1, 50).added, 1u);
  }

  ScriptedReport report_;
  RevalidationSettings revalidation_;
  // Item numbers from AddItem, which SetColumn also uses as indexes into price_list_.price_lines.
  uint32_t a_ = 0, b_ = 0;
};

TEST_F(RevalidateTest, TheReportIsShownByTheRolesFlagsAndWhatChanged) {
  struct Case {
    const char* name;
    bool dealer;
    bool reprice, removing;
    bool delete_missing, reprice_always;  // `DealerMazatNeexistujiciPolozky`, `PrepocistVzdy`
    double new_price_a;                   // 100: unchanged
    bool vanish_b;
    bool shown;
  };
  // From the table: a customer sees the report for a price change of 110 but not for 100.3 against
  // 100. A vanished line shows it unless both repricing and removing are on. A dealer sees it only
  // with delete_missing or reprice_always set.
  const Case cases[] = {
      {"klient, price up", false, true, false, false, false, 110, false, true},
      {"klient, price up below one unit of the total", false, true, true, false, false, 100.3,
       false, false},
      {"klient, reprice and remove, vanished, same total", false, true, true, false, false, 100,
       true, false},
      {"klient, reprice without removing, vanished", false, true, false, false, false, 100, true,
       true},
      {"klient, no reprice, removing, vanished", false, false, true, false, false, 100, true, true},
      {"klient, no reprice, price up", false, false, false, false, false, 110, false, false},
      {"klient, nothing changed", false, true, false, false, false, 100, false, false},
      {"dealer default, vanished", true, false, false, false, false, 100, true, false},
      {"dealer deleting missing, vanished", true, false, false, true, false, 100, true, true},
      {"dealer repricing always, vanished", true, false, false, false, true, 100, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case clears the order, the price lines and the price table, then adds both items again,
    // so every case starts from the same prices and line positions.
    obj().EmptyTable();
    price_list_.price_lines.clear();
    tables_.data.EmptyTable();
    a_ = AddItem({.ean = "A", .name = "Alfa", .cena = 100, .ks = 10});
    b_ = AddItem({.ean = "B", .name = "Beta", .cena = 50, .ks = 5});
    // The order is always built as a customer. The dealer flag applies only to the revalidation
    // run, so the lines are the same in every case.
    settings_.dealer = false;
    OrderBoth();
    settings_.dealer = c.dealer;
    revalidation_.dealer_delete_missing = c.delete_missing;
    revalidation_.reprice_always = c.reprice_always;
    // FormatNumber writes the price in the same text form the price lines hold, so 100 leaves A's
    // price as it was.
    SetColumn(a_, 6, text::FormatNumber(c.new_price_a));
    if (c.vanish_b) Vanish(b_);
    report_.requests.clear();
    const RevalidationResult result = Order().RevalidateOrder(c.reprice, c.removing);
    EXPECT_EQ(result.report_due, c.shown);
    EXPECT_EQ(report_.requests.size(), c.shown ? 1u : 0u);
    // HasMissing follows the vanished item whether or not the report was shown.
    EXPECT_EQ(result.HasMissing(), c.vanish_b);
    // Vanished items stay in the order until the user removes them.
    EXPECT_EQ(Lines(), 2u);
  }
}

// One change-list entry per order line: a flag, the separator, then the EAN. Here A, repriced to
// 120, gets 1; B, vanished, gets 2; C, untouched, gets 0.
TEST_F(RevalidateTest, TheChangeListMarksRepricedSameAndVanishedLines) {
  OrderBoth();
  ASSERT_EQ(AddRow(AddItem({.ean = "C", .name = "Gama", .cena = 10}), 2, 10).added, 1u);
  SetColumn(a_, 6, "120");
  Vanish(b_);
  const RevalidationResult result = Order().RevalidateOrder(true, false);
  EXPECT_EQ(result.ChangeListLines(), (std::vector<std::string>{"1\xC2\xB6"
                                                                "A",
                                                                "2\xC2\xB6"
                                                                "B",
                                                                "0\xC2\xB6"
                                                                "C"}));
  EXPECT_EQ(result.price_changed, std::vector<std::string>{"1: Alfa - množství: 1"});
  EXPECT_EQ(result.removed, std::vector<std::string>{"1: Beta - množství: 1"});
  EXPECT_EQ(Number(0, "Cena"), 120);
  EXPECT_EQ(Number(1, "Cena"), 50);  // a vanished line keeps its price
  // Each total is price times quantity, multiplied by 1.21, with C counting as 2 × 10 = 20. Only
  // A's part moves between the two totals, from 100 to 120.
  EXPECT_DOUBLE_EQ(result.old_value, 100 * 1.21 + 50 * 1.21 + 20 * 1.21);
  EXPECT_DOUBLE_EQ(result.new_value, 120 * 1.21 + 50 * 1.21 + 20 * 1.21);
  ASSERT_EQ(report_.requests.size(), 1u);
  EXPECT_EQ(report_.requests[0].caption, "Informace");
}

// With no window, the report is still due but not shown, and the price is applied anyway, so
// repricing does not depend on the window.
TEST_F(RevalidateTest, WithoutAWindowNothingIsShownButTheResultIsThere) {
  OrderBoth();
  SetColumn(a_, 6, "200");
  OrderSession& o = Order();
  // This must come after Order(), because Order() would attach report_ again.
  o.SetChangeReport(nullptr);
  const RevalidationResult result = o.RevalidateOrder(true, false);
  EXPECT_TRUE(result.report_due);
  EXPECT_FALSE(result.report_shown);
  EXPECT_EQ(Number(0, "Cena"), 200);
}

TEST_F(RevalidateTest, ALineNotToBeUpdatedKeepsEverythingAndIsNotListed) {
  OrderBoth();
  SetLineText(0, "Neaktualizovat", "1");
  SetColumn(a_, 6, "300");
  SetColumn(a_, 2, "Jiný název");
  Vanish(b_);
  // Joining Nazev, Cena and CenaS as text lets one comparison cover all three fields.
  const std::string before = Text(0, "Nazev") + "|" + Text(0, "Cena") + "|" + Text(0, "CenaS");
  const RevalidationResult result = Order().RevalidateOrder(true, true);
  EXPECT_EQ(Text(0, "Nazev") + "|" + Text(0, "Cena") + "|" + Text(0, "CenaS"), before);
  EXPECT_EQ(result.ChangeListLines(), std::vector<std::string>{"2\xC2\xB6"
                                                               "B"});
}

// A's price line now names group G7. The line takes that group and the new name, yet its flag
// stays 0, because neither counts as a listed change.
TEST_F(RevalidateTest, AnItemFoundOnlyInAnotherGroupTakesThatGroup) {
  OrderBoth();
  SetColumn(a_, 3, "G7");
  SetColumn(a_, 2, "Alfa nová");
  const RevalidationResult result = Order().RevalidateOrder(true, false);
  EXPECT_EQ(Text(0, "Skupina"), "G7");
  EXPECT_EQ(Text(0, "Nazev"), "Alfa nová");
  EXPECT_EQ(result.ChangeListLines()[0],
            "0\xC2\xB6"
            "A");
}

TEST_F(RevalidateTest, TheSameCodeInTheLinesGroupWinsOverAnEarlierLine) {
  const uint32_t other = AddItem({.ean = "A", .name = "Alfa jinde", .group = "G2", .cena = 70});
  OrderBoth();
  SetLineText(0, "Skupina", "G2");
  (void)Order().RevalidateOrder(true, false);
  EXPECT_EQ(Text(0, "Nazev"), "Alfa jinde");
  EXPECT_EQ(Number(0, "Cena"), 70);
  EXPECT_EQ(Number(0, "Index"), static_cast<double>(other));
}

// A difference below half a cent (100,004 or 99,996 against 100) gives flag 0; 100,005 and up
// gives 1. Cena still takes the exact parsed price in every case.
TEST_F(RevalidateTest, PricesAreComparedInCents) {
  struct Case {
    const char* price;
    char flag;
  };
  for (const Case c :
       {Case{"100,004", '0'}, Case{"99,996", '0'}, Case{"100,005", '1'}, Case{"100,01", '1'}}) {
    SCOPED_TRACE(c.price);
    // Only the order is emptied each round. The price line keeps the previous round's price until
    // SetColumn overwrites it.
    obj().EmptyTable();
    OrderBoth();
    SetColumn(a_, 6, c.price);
    const RevalidationResult result = Order().RevalidateOrder(true, false);
    ASSERT_FALSE(result.changes.empty());
    EXPECT_EQ(result.changes[0].flag, c.flag);
    EXPECT_DOUBLE_EQ(Number(0, "Cena"), *text::ParseNumber(c.price));
  }
}

// With a 10 % customer discount, Cena holds the list price 110 and CenaS holds 99. The second run
// finds Cena equal to the price line, so nothing is listed and 99 is not discounted again to 89.1.
TEST_F(RevalidateTest, ASecondRunChangesNothingAndTheDiscountIsNotAppliedTwice) {
  settings_.customer_discount = 10;
  OrderBoth();
  SetColumn(a_, 6, "110");
  (void)Order().RevalidateOrder(true, false);
  EXPECT_DOUBLE_EQ(Number(0, "Cena"), 110);
  EXPECT_DOUBLE_EQ(Number(0, "CenaS"), 99);
  const RevalidationResult second = Order().RevalidateOrder(true, false);
  EXPECT_DOUBLE_EQ(Number(0, "Cena"), 110);
  EXPECT_DOUBLE_EQ(Number(0, "CenaS"), 99);
  EXPECT_TRUE(second.price_changed.empty());
  EXPECT_FALSE(second.report_due);
  EXPECT_DOUBLE_EQ(second.old_value, second.new_value);
}

// An order file with discounted prices read back without its base price holds the discounted
// price in `Cena`: it is taken as the list price again, not counted as a change.
TEST_F(RevalidateTest, ADiscountedPriceFromAFileIsNotAChange) {
  // With price_after_discount, the stored 90 is read as the price line's 100 less 10 %. The flag
  // is 0, and Cena returns to 100 with CenaS at 90.
  settings_.customer_discount = 10;
  revalidation_.price_after_discount = true;
  OrderBoth();
  SetLineText(0, "Cena", "90");
  const RevalidationResult result = Order().RevalidateOrder(true, false);
  EXPECT_EQ(result.changes[0].flag, '0');
  EXPECT_DOUBLE_EQ(Number(0, "Cena"), 100);
  EXPECT_DOUBLE_EQ(Number(0, "CenaS"), 90);
}

// Columns 4, 5, 9, 17, 34 and 42 are copied into Baleni, DPH, MJ, Poznamka, Text1 and
// MinObjMnozstvi even with repricing off. The '~' in column 17 becomes CRLF in Poznamka.
TEST_F(RevalidateTest, TheLineIsRefreshedFromThePriceLine) {
  OrderBoth();
  SetColumn(a_, 4, "6");
  SetColumn(a_, 5, "15");
  SetColumn(a_, 9, "bal");
  SetColumn(a_, 17, "řádek 1~řádek 2");
  SetColumn(a_, 34, "text jedna");
  SetColumn(a_, 42, "4");
  (void)Order().RevalidateOrder(false, false);
  EXPECT_EQ(Number(0, "Baleni"), 6);
  EXPECT_EQ(Number(0, "DPH"), 15);
  EXPECT_EQ(Text(0, "MJ"), "bal");
  EXPECT_EQ(Text(0, "Poznamka"), "řádek 1\r\nřádek 2");
  EXPECT_EQ(Text(0, "Text1"), "text jedna");
  EXPECT_EQ(Number(0, "MinObjMnozstvi"), 4);
  EXPECT_EQ(Number(0, "Cena"), 100);  // without repricing the price stays
}

// During revalidation the minimum rule raises ks from 1 to 5 and lists the line under quantity
// changes, but shows the user no message.
TEST_F(RevalidateTest, TheMinimumIsAppliedSilentlyAndListed) {
  settings_.minimum.active = true;
  OrderBoth();
  SetColumn(a_, 37, "5");  // INT1: minimum and multiple
  const RevalidationResult result = Order().RevalidateOrder(false, false);
  EXPECT_EQ(Number(0, "ks"), 5);
  EXPECT_EQ(result.quantity_changed, std::vector<std::string>{"1: Alfa - množství: 5"});
  EXPECT_TRUE(prompts_.Messages().empty());
}

// Two lines are repriced, yet the observer hears one change, and the table is not left in its
// updating state afterwards.
TEST_F(RevalidateTest, TheWorkingOrderHearsOneChangeAtTheEnd) {
  OrderBoth();
  ASSERT_EQ(AddRow(AddItem({.ean = "C", .cena = 10}), 2, 10).added, 1u);
  SetColumn(a_, 6, "120");
  SetColumn(b_, 6, "60");
  observer_.count = 0;
  (void)Order().RevalidateOrder(true, false);
  EXPECT_EQ(observer_.count, 1);
  EXPECT_FALSE(obj().Updating());
}

// Every post throws. The run must still end the update, leave the cursor in Browse, log the
// exception text and leave the failed line at 100.
TEST_F(RevalidateTest, AFailureOnTheWayGivesTheDisplayBack) {
  OrderBoth();
  SetColumn(a_, 6, "120");
  OrderSession& o = Order();
  // The hook is installed after the lines are added, so only the revalidation's posts fail.
  obj().SetBeforePost([](tables::MemTableCursor&) -> Status { throw std::runtime_error("disk"); });
  const RevalidationResult result = o.RevalidateOrder(true, false);
  EXPECT_FALSE(obj().Updating());
  EXPECT_EQ(obj().State(), tables::EditState::Browse);
  EXPECT_EQ(Number(0, "Cena"), 100);  // the line that failed is as it was
  ASSERT_FALSE(error_log_.empty());
  EXPECT_NE(error_log_.back().find("disk"), std::string::npos);
  (void)result;
}

TEST_F(RevalidateTest, ClosingWithTheBoxTickedRemovesTheVanishedLines) {
  OrderBoth();
  ASSERT_EQ(AddRow(AddItem({.ean = "C", .name = "Gama", .cena = 10}), 1, 10).added, 1u);
  Vanish(a_);
  SetColumn(2, 1, "ZRUSENO2");
  report_.remove = true;
  const RevalidationResult result = Order().RevalidateOrder(false, false);
  ASSERT_TRUE(result.report_shown);
  EXPECT_EQ(result.lines_removed, 2u);
  ASSERT_EQ(Lines(), 1u);
  EXPECT_EQ(Text(0, "EAN"), "B");
}

// With the box left unticked, the report is shown but no line goes, even a vanished one.
TEST_F(RevalidateTest, ClosingWithoutTheBoxKeepsTheVanishedLines) {
  OrderBoth();
  Vanish(a_);
  report_.remove = false;
  const RevalidationResult result = Order().RevalidateOrder(false, false);
  ASSERT_TRUE(result.report_shown);
  EXPECT_EQ(result.lines_removed, 0u);
  EXPECT_EQ(Lines(), 2u);
}

// With customer prices the customer's own price wins; an item without one takes the band price,
// and a list that cannot be read leaves the band prices in force.
TEST_F(RevalidateTest, CustomerPricesAreReadForTheRun) {
  // The source is read once per run, as reads counts. "A=77,5;clRed" gives A a Cena and CenaCenik
  // of 77.5. B, absent from the list, goes from its stored 45 to the band price 50, so both lines
  // count as price changes.
  revalidation_.customer_prices = true;
  OrderBoth();
  SetLineText(1, "Cena", "45");
  int reads = 0;
  std::vector<std::string> list = {"A=77,5;clRed"};
  // The lambda captures list by reference, so clearing it before the second run makes that run get
  // an empty list, and A falls back to its band price of 100.
  Order().SetCustomerPriceSource([&] {
    ++reads;
    return list;
  });
  RevalidationResult result = Order().RevalidateOrder(true, false);
  EXPECT_EQ(reads, 1);
  EXPECT_DOUBLE_EQ(Number(0, "Cena"), 77.5);
  EXPECT_DOUBLE_EQ(Number(0, "CenaCenik"), 77.5);
  EXPECT_DOUBLE_EQ(Number(1, "Cena"), 50);
  EXPECT_EQ(result.price_changed.size(), 2u);
  list.clear();
  result = Order().RevalidateOrder(true, false);
  EXPECT_EQ(reads, 2);
  EXPECT_DOUBLE_EQ(Number(0, "Cena"), 100);
}

// An empty order yields no change entries and no notification to the observer.
TEST_F(RevalidateTest, AnEmptyOrderIsNotWrittenAgain) {
  observer_.count = 0;
  const RevalidationResult result = Order().RevalidateOrder(true, true);
  EXPECT_TRUE(result.changes.empty());
  EXPECT_EQ(observer_.count, 0);
}

// A variant line is found through its main item and keeps the variant's own data and price.
TEST_F(RevalidateTest, AVariantLineTakesTheVariantsDataAndPrice) {
  // The variant table maps each unique code to main code A, with its own V1, Text1 and Cena1. A
  // line whose EAN is a unique code is found through A.
  revalidation_.variants = true;
  revalidation_.variant_text[0] = true;
  tables::MemTable& var = tables_.var_data;
  auto text_field = [](const char* name) {
    tables::FieldDef def;
    def.name = name;
    def.size = 40;
    return def;
  };
  tables::FieldDef price;
  price.name = "Cena1";
  price.type = tables::FieldType::Float;
  ASSERT_TRUE(var.AddFields({text_field("EAN_Unique"), text_field("EAN"), text_field("V1"),
                             text_field("V2"), text_field("Text1"), price})
                  .ok());
  // Appends one variant under main code A, with Text1 set to "varianta " followed by its V1.
  auto add_variant = [&](const char* unique, const char* v1, double cena) {
    ASSERT_TRUE(var.Append().ok());
    ASSERT_TRUE(var.SetValue("EAN_Unique", tables::Value{std::string(unique)}).ok());
    ASSERT_TRUE(var.SetValue("EAN", tables::Value{std::string("A")}).ok());
    ASSERT_TRUE(var.SetValue("V1", tables::Value{std::string(v1)}).ok());
    ASSERT_TRUE(var.SetValue("Text1", tables::Value{std::string("varianta ") + v1}).ok());
    ASSERT_TRUE(var.SetValue("Cena1", tables::Value{cena}).ok());
    ASSERT_TRUE(var.Post().ok());
  };
  add_variant("A-red", "červená", 130);
  add_variant("A-blue", "modrá", 0);  // no price of its own: the main item's price applies
  OrderBoth();
  SetLineText(0, "EAN", "A-red");
  SetLineText(1, "EAN", "A-blue");
  // Sets the main item's own text, so the variant's Text1 can be seen to win when variant_text[0]
  // is set.
  SetColumn(a_, 34, "text ceníku");
  const RevalidationResult result = Order().RevalidateOrder(true, false);
  EXPECT_EQ(result.ChangeListLines(), (std::vector<std::string>{"1\xC2\xB6"
                                                                "A-red",
                                                                "1\xC2\xB6"
                                                                "A-blue"}));
  EXPECT_EQ(Text(0, "EAN_Hlavni"), "A");
  EXPECT_EQ(Text(0, "V1"), "červená");
  EXPECT_EQ(Text(0, "Text1"), "varianta červená");  // `PrevzitZvariantText1`
  EXPECT_EQ(Number(0, "Cena"), 130);
  EXPECT_EQ(Text(1, "V1"), "modrá");
  EXPECT_EQ(Number(1, "Cena"), 100);
  EXPECT_EQ(Text(0, "EAN"), "A-red");  // the line keeps its own code
}

// From the table: "", "0" and unknown values such as "7" give an unticked, enabled, visible box
// with a close box. "1" ticks it; "2" also disables it; "3" hides it; "4" disables and hides it.
// An empty change list disables the box in both cases shown.
TEST(RemovalBoxStateTest, FollowsMazatPolozky) {
  struct Case {
    const char* value;
    bool changes_empty;
    RemovalBoxState expected;  // checked, enabled, visible, close box
  };
  const Case cases[] = {
      {"", false, {false, true, true, true}},   {"0", false, {false, true, true, true}},
      {"1", false, {true, true, true, false}},  {"2", false, {true, false, true, false}},
      {"3", false, {true, true, false, false}}, {"4", false, {true, false, false, false}},
      {"7", false, {false, true, true, true}},  {"1", true, {true, false, true, false}},
      {"", true, {false, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + (c.changes_empty ? " empty" : ""));
    const RemovalBoxState s = RemovalBoxStateFor(c.value, c.changes_empty);
    EXPECT_EQ(s.checked, c.expected.checked);
    EXPECT_EQ(s.enabled, c.expected.enabled);
    EXPECT_EQ(s.visible, c.expected.visible);
    EXPECT_EQ(s.close_box, c.expected.close_box);
  }
}

// The value lines are padded so their colons align, and the difference 112.5 − 100 is written as
// 12,50. Then come the sections for removed, repriced and quantity-changed lines, in that order,
// each with its header and a blank before its items.
TEST(ChangeReportTest, ParagraphsInTheirOrderAndColours) {
  RevalidationResult r;
  r.reprice = true;
  r.removing = true;
  r.old_value = 100;
  r.new_value = 112.5;
  r.removed = {"1: Beta - množství: 1"};
  r.price_changed = {"1: Alfa - množství: 2"};
  r.quantity_changed = {"1: Gama - množství: 6"};
  const text::MessageCatalogue messages;
  const std::vector<ReportParagraph> p = ChangeReportParagraphs(r, messages);
  std::vector<std::string> texts;
  for (const ReportParagraph& paragraph : p) texts.push_back(paragraph.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Původní hodnota objednávky: 100,00",
                       "   Nová hodnota objednávky: 112,50",
                       "   Rozdíl (nová - původní): 12,50",
                       "",
                       "Z objednávky byly odstraněny následující položky:",
                       "(z důvodu nedostatku na skladu nebo vyřazení ze sortimentu)",
                       "",
                       "",
                       "1: Beta - množství: 1",
                       "Ceny byly změněny u následujících položek:",
                       "",
                       "1: Alfa - množství: 2",
                       "Množství bylo změněno u následujících položek:",
                       "",
                       "1: Gama - množství: 6",
                   }));
  // Indexes follow the text list above: 0–2 are the value lines, 4 the removed header, 8 the
  // removed item, 9 the price header and 12 the quantity header.
  EXPECT_EQ(p[0].rgb, 0x9F8D8Cu);
  EXPECT_TRUE(p[1].bold);
  EXPECT_EQ(p[1].rgb, 0x399B28u);
  EXPECT_EQ(p[2].rgb, 0xD20000u);
  EXPECT_EQ(p[4].size, 11);
  EXPECT_EQ(p[8].rgb, 0xD20000u);
  EXPECT_FALSE(p[8].bold);
  EXPECT_TRUE(p[9].underline);
  EXPECT_EQ(p[9].rgb, 0x296FB4u);
  EXPECT_EQ(p[12].rgb, 0xAEAEAEu);

  // Without removing the vanished items are announced as out of stock; without repricing no
  // values and no price list.
  r.removing = false;
  r.reprice = false;
  const std::vector<ReportParagraph> q = ChangeReportParagraphs(r, messages);
  EXPECT_EQ(q[0].text, "Tyto položky nebyly v době vytváření ceníku na skladě.");
  EXPECT_EQ(q[0].rgb, 0xB18634u);
  EXPECT_EQ(ChangeReportText(q).find("Ceny byly"), std::string::npos);
  // Each paragraph's text is followed by CRLF, the last one included.
  EXPECT_EQ(ChangeReportText({{"a"}, {"b"}}), "a\r\nb\r\n");
}

// By default, startup reprices and open does not, and either true argument turns repricing off for
// both. Setting reprice_on_band_change and no_reprice_at_start swaps them, while removing_at_start
// sets removing for both.
TEST(RevalidationFlagsTest, CallersFlags) {
  RevalidationSettings s;
  EXPECT_TRUE(StartupRevalidationFlags(s, false, false).reprice);
  EXPECT_FALSE(StartupRevalidationFlags(s, true, false).reprice);
  EXPECT_FALSE(StartupRevalidationFlags(s, false, true).reprice);
  EXPECT_FALSE(OpenRevalidationFlags(s, false, false).reprice);
  s.reprice_on_band_change = true;
  s.no_reprice_at_start = true;
  s.removing_at_start = true;
  EXPECT_FALSE(StartupRevalidationFlags(s, false, false).reprice);
  EXPECT_TRUE(OpenRevalidationFlags(s, false, false).reprice);
  EXPECT_FALSE(OpenRevalidationFlags(s, true, false).reprice);
  EXPECT_FALSE(OpenRevalidationFlags(s, false, true).reprice);
  EXPECT_TRUE(OpenRevalidationFlags(s, false, false).removing);
  EXPECT_TRUE(StartupRevalidationFlags(s, false, false).removing);
}

}  // namespace
}  // namespace mirvo::order::testing

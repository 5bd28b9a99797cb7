// Packaging lines: the two definition formats, group numbers, the same packaging item in two
// groups, recomputation and removal at quantity 0, removal of an item with its group.
#include <gtest/gtest.h>

#include "order/order_packaging.h"
#include "order_fixture.h"

namespace mirvo::order::testing {
namespace {

TEST(ParsePackagingDefinition, OldFormatThreeFieldsPerKind) {
  const auto kinds = ParsePackagingDefinition("2;OB1;10;1;OB2;2,5;3", false);
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[0].code, "OB1");
  EXPECT_EQ(kinds[0].pieces_per_step, 10);
  EXPECT_EQ(kinds[0].units_per_step, 1);
  EXPECT_EQ(kinds[1].code, "OB2");
  EXPECT_EQ(kinds[1].pieces_per_step, 2.5);
  EXPECT_EQ(kinds[1].units_per_step, 3);
}

TEST(ParsePackagingDefinition, NewFormatOneFieldPerKind) {
  const auto kinds = ParsePackagingDefinition("2~OB1;10;1;0;0;OBALY~OB2;6;2;3,5;10;VRATNE", true);
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[0].code, "OB1");
  EXPECT_EQ(kinds[0].group, "OBALY");
  EXPECT_EQ(kinds[1].pieces_per_step, 6);
  EXPECT_EQ(kinds[1].units_per_step, 2);
  EXPECT_EQ(kinds[1].fixed_price, 3.5);
  EXPECT_EQ(kinds[1].discount_percent, 10);
  EXPECT_EQ(kinds[1].group, "VRATNE");
}

TEST(ParsePackagingDefinition, ACountLargerThanTheTextIsNotBelieved) {
  EXPECT_EQ(ParsePackagingDefinition("1000000;OB1;10;1", false).size(), 1u);
  EXPECT_EQ(ParsePackagingDefinition("5~OB1;10;1", true).size(), 1u);
  EXPECT_TRUE(ParsePackagingDefinition("0;OB1;10;1", false).empty());
  EXPECT_TRUE(ParsePackagingDefinition("", false).empty());
  EXPECT_TRUE(ParsePackagingDefinition("x;OB1;10;1", false).empty());
}

TEST(PackagingQuantity, WholeStepsTimesUnitsAndAZeroStepDividesNothing) {
  struct Case {
    double quantity, pieces, units, expected;
  };
  const Case cases[] = {{25, 10, 1, 2}, {30, 10, 2, 6}, {9, 10, 1, 0}, {0.3, 0.1, 1, 3},
                        {25, 0, 1, 0},  {25, -5, 1, 0}, {7, 2.5, 1, 2}};
  for (const Case& c : cases) {
    PackagingKind kind;
    kind.pieces_per_step = c.pieces;
    kind.units_per_step = c.units;
    EXPECT_EQ(PackagingQuantity(c.quantity, kind), c.expected)
        << c.quantity << " by " << c.pieces << " x " << c.units;
  }
}

class PackagingLinesTest : public OrderFixture {
 protected:
  void SetUp() override {
    ob1_ = AddItem({.ean = "OB1",
                    .name = "Přepravka",
                    .group = "OBALY",
                    .cena = 40,
                    .obr_server = 12345,
                    .obr_name = "ob1.jpg",
                    .je_obal = 1,
                    .puv_cena = 50,
                    .id = "P-1"});
    ob2_ = AddItem({.ean = "OB2", .name = "Paleta", .group = "OBALY", .cena = 300});
    // A second listing of OB1 in another group: the new format finds the one of its group.
    AddItem({.ean = "OB1",
             .name = "Přepravka jinde",
             .group = "JINE",
             .cena = 999,
             .puv_cena = 50,
             .id = "P-2"});
  }

  // The lines of a group as (EAN, ks), in table order.
  std::vector<std::pair<std::string, double>> Group(int64_t group) {
    std::vector<std::pair<std::string, double>> out;
    for (size_t n = 0; n < Lines(); ++n) {
      if (!IsNull(n, "ID_Obalu") && Number(n, "ID_Obalu") == static_cast<double>(group)) {
        out.emplace_back(Text(n, "EAN"), Number(n, "ks"));
      }
    }
    return out;
  }

  uint32_t ob1_ = 0, ob2_ = 0;
};

using GroupLines = std::vector<std::pair<std::string, double>>;

TEST_F(PackagingLinesTest, OldFormatGroupsAndTheSameItemInTwoGroups) {
  const uint32_t beer = AddItem({.ean = "PIVO", .cena = 20, .obal = "1;OB1;10;1"});
  const uint32_t wine = AddItem({.ean = "VINO", .cena = 90, .obal = "2;OB1;6;1;OB2;60;1"});
  AddRow(beer, 25, 20);
  AddRow(wine, 60, 90);

  EXPECT_EQ(Group(1), (GroupLines{{"PIVO", 25}, {"OB1", 2}}));
  EXPECT_EQ(Group(2), (GroupLines{{"VINO", 60}, {"OB1", 10}, {"OB2", 1}}));
  // The packaging line: its first fields and prices from the packaging item's price-list line
  // (column 6 for a customer), its picture fields from columns 16 and 12.
  ASSERT_EQ(Text(1, "EAN"), "OB1");
  EXPECT_EQ(Text(1, "Nazev"), "Přepravka");
  EXPECT_EQ(Text(1, "Skupina"), "OBALY");
  EXPECT_EQ(Number(1, "Cena"), 40);
  EXPECT_EQ(Number(1, "CenaE"), 40);
  EXPECT_EQ(Number(1, "OBR"), 12345);
  EXPECT_EQ(Text(1, "ObrName"), "ob1.jpg");
  EXPECT_EQ(Number(1, "JeObal"), 1);
  EXPECT_TRUE(Text(1, "Obal").empty());
  // Old format: no `PuvCena` and `ID` from the line.
  EXPECT_TRUE(IsNull(1, "PuvCena"));
  EXPECT_TRUE(Text(1, "ID").empty());
}

TEST_F(PackagingLinesTest, NewFormatPricesAndLookupByGroup) {
  settings_.packaging_new_format = true;
  settings_.mena_kurz = 2;
  const uint32_t item =
      AddItem({.ean = "SADA", .cena = 10, .obal = "2~OB1;10;1;0;25;JINE~OB2;5;2;3,5;0;OBALY"});
  AddRow(item, 20, 10);
  EXPECT_EQ(Group(1), (GroupLines{{"SADA", 20}, {"OB1", 2}, {"OB2", 8}}));
  // Kind 1: OB1 of the group JINE (not the first OB1 of the price list) at its price less 25 %;
  // `CenaE` in the display currency; `PuvCena` and `ID` from its line. Kind 2: the fixed price.
  EXPECT_EQ(Text(1, "Nazev"), "Přepravka jinde");
  EXPECT_EQ(Text(1, "Skupina"), "JINE");
  EXPECT_EQ(Number(1, "Cena"), 749.25);
  EXPECT_EQ(Number(1, "CenaE"), 374.625);
  EXPECT_EQ(Number(1, "PuvCena"), 25);
  EXPECT_EQ(Text(1, "ID"), "P-2");
  EXPECT_EQ(Number(2, "Cena"), 3.5);
  EXPECT_EQ(Number(2, "CenaE"), 1.75);
}

TEST_F(PackagingLinesTest, ADealerPaysTheBandPriceOfThePackagingItem) {
  settings_.dealer = true;
  settings_.price_band = 2;
  const std::string sep(text::kPilcrow);
  price_list_.band_lines = {"41" + sep + "38", "310" + sep + "290"};
  const uint32_t item = AddItem({.ean = "PIVO", .cena = 20, .obal = "2;OB1;10;1;OB2;10;1"});
  AddRow(item, 10, 20);
  EXPECT_EQ(Number(1, "Cena"), 38);
  EXPECT_EQ(Number(2, "Cena"), 290);
}

TEST_F(PackagingLinesTest, ChangingTheQuantityRecomputesAndRemovesPackagingAtZero) {
  const uint32_t wine = AddItem({.ean = "VINO", .cena = 90, .obal = "2;OB1;6;1;OB2;60;1"});
  AddRow(wine, 60, 90);
  ASSERT_EQ(Group(1), (GroupLines{{"VINO", 60}, {"OB1", 10}, {"OB2", 1}}));

  SelectLine(0);
  dialog_.QueueStore(13, 90);
  order().MnozstviBClick();
  // Below one pallet the pallet line goes instead of staying with 0.
  EXPECT_EQ(Group(1), (GroupLines{{"VINO", 13}, {"OB1", 2}}));

  SelectLine(0);
  dialog_.QueueStore(5, 90);
  order().MnozstviBClick();
  EXPECT_EQ(Group(1), (GroupLines{{"VINO", 5}}));
  EXPECT_EQ(Lines(), 1u);
}

TEST_F(PackagingLinesTest, AddingTheSameItemAgainKeepsItsGroup) {
  const uint32_t beer = AddItem({.ean = "PIVO", .cena = 20, .obal = "1;OB1;10;1"});
  AddRow(beer, 25, 20);
  SelectRow(beer);
  prompts_.QueueAnswer(true);  // "Ano": change the line
  dialog_.QueueStore(40, 20);
  order().PridatAExecute();
  EXPECT_EQ(Group(1), (GroupLines{{"PIVO", 40}, {"OB1", 4}}));
  EXPECT_EQ(Lines(), 2u);
}

TEST_F(PackagingLinesTest, RemovingAnItemRemovesItsGroupOnly) {
  const uint32_t beer = AddItem({.ean = "PIVO", .cena = 20, .obal = "1;OB1;10;1"});
  const uint32_t wine = AddItem({.ean = "VINO", .cena = 90, .obal = "1;OB1;6;1"});
  AddRow(beer, 25, 20);
  AddRow(wine, 12, 90);
  ASSERT_EQ(Lines(), 4u);
  SelectLine(0);
  order().OdebratBClick();  // "Ne": nothing goes
  EXPECT_EQ(Lines(), 4u);
  SelectLine(0);
  prompts_.QueueAnswer(true);
  const int before = observer_.count;
  order().OdebratBClick();
  EXPECT_EQ(Group(1), GroupLines{});
  EXPECT_EQ(Group(2), (GroupLines{{"VINO", 12}, {"OB1", 2}}));
  EXPECT_GT(observer_.count, before);
  // The question names the item; its last blank is a non-breaking space.
  ASSERT_FALSE(prompts_.CallsOf(mirvo::testing::FakePrompts::Kind::Question).empty());
  EXPECT_EQ(prompts_.CallsOf(mirvo::testing::FakePrompts::Kind::Question).back().text,
            "Přejete si odstranit zboží Zboží z\u00A0objednávky?");
}

TEST_F(PackagingLinesTest, APackagingLineAloneIsRemovedOnlyWhenPackagingIsNotFixed) {
  const uint32_t beer = AddItem({.ean = "PIVO", .cena = 20, .obal = "1;OB1;10;1"});
  AddRow(beer, 25, 20);
  settings_.fixed_packaging = true;
  SelectLine(1);
  order().OdebratBClick();
  EXPECT_EQ(Lines(), 2u);
  EXPECT_TRUE(prompts_.CallsOf(mirvo::testing::FakePrompts::Kind::Question).empty());
  order().MnozstviBClick();
  EXPECT_TRUE(dialog_.requests.size() == 1u);  // only the add's

  settings_.fixed_packaging = false;
  SelectLine(1);
  prompts_.QueueAnswer(true);
  order().OdebratBClick();
  EXPECT_EQ(Group(1), (GroupLines{{"PIVO", 25}}));
}

TEST_F(PackagingLinesTest, OnlineRemovalWalksTheGroupBackwardsAndTriesEachLineOnce) {
  ScriptedOnline online;
  settings_.online = true;
  order().SetOnline(&online);
  const uint32_t wine = AddItem({.ean = "VINO", .cena = 90, .obal = "2;OB1;6;1;OB2;60;1"});
  AddRow(wine, 60, 90);
  ASSERT_EQ(Lines(), 3u);
  // The item and both packaging lines were written, each with its own identifier.
  ASSERT_EQ(online.writes.size(), 2u);  // the item itself is written by the item dialog
  EXPECT_EQ(online.writes[0].ean, "OB1");
  EXPECT_EQ(online.writes[0].quantity, 10);
  EXPECT_EQ(online.writes[0].position, 2u);
  EXPECT_EQ(online.writes[1].ean, "OB2");
  EXPECT_EQ(online.writes[1].line_uuid.size(), 22u);
  EXPECT_NE(online.writes[1].line_uuid, online.writes[0].line_uuid);
  EXPECT_EQ(Text(1, "UUID_DOKLAD_X_ZBOZI"), online.writes[0].line_uuid);

  online.writes.clear();
  // The server refuses the pallet line (the last): it stays, the others go.
  online.results = {OnlineLineResult{false, 0, false}};
  SelectLine(0);
  prompts_.QueueAnswer(true);
  order().OdebratBClick();
  ASSERT_EQ(online.writes.size(), 3u);
  EXPECT_EQ(online.writes[0].ean, "OB2");
  EXPECT_EQ(online.writes[1].ean, "OB1");
  EXPECT_EQ(online.writes[2].ean, "VINO");
  for (const auto& write : online.writes) EXPECT_TRUE(write.remove);
  ASSERT_EQ(Lines(), 1u);
  EXPECT_EQ(Text(0, "EAN"), "OB2");
}

TEST_F(PackagingLinesTest, AFailedOnlinePackagingWriteIsReportedAndTheLineStillWritten) {
  ScriptedOnline online;
  settings_.online = true;
  order().SetOnline(&online);
  online.results = {OnlineLineResult{false, 0, false}};
  const uint32_t beer = AddItem({.ean = "PIVO", .cena = 20, .obal = "1;OB1;10;1"});
  AddRow(beer, 25, 20);
  EXPECT_EQ(Group(1), (GroupLines{{"PIVO", 25}, {"OB1", 2}}));
  EXPECT_EQ(prompts_.Messages(), std::vector<std::string>{"Chyba při zápisu obalu na server !"});
}

TEST_F(PackagingLinesTest, AnUnknownPackagingItemIsSkippedAndTheOthersStillCome) {
  const uint32_t item = AddItem({.ean = "X", .cena = 5, .obal = "2;NENI;1;1;OB2;1;1"});
  AddRow(item, 3, 5);
  EXPECT_EQ(Group(1), (GroupLines{{"X", 3}, {"OB2", 3}}));
}

}  // namespace
}  // namespace mirvo::order::testing

/*
 * Checks how column descriptions are parsed from "FieldN=field¶caption¶width¶flag¶flag" lines
 * limited by FieldCount, which of them a grid shows under each ShowRule, and how column widths are
 * fitted to the space a grid has. Occupied adds one pixel of grid line between neighbouring
 * columns, so the width tests can demand that columns and lines together fill the available width
 * exactly.
 */
#include "tables/column_descriptions.h"

#include <gtest/gtest.h>

#include <numeric>

namespace mirvo::tables {
namespace {

// The total a grid occupies: every column plus one pixel of grid line after all but the last.
int Occupied(const std::vector<int>& widths) {
  // With no columns there is no line either; without this check size() − 1 would give −1.
  if (widths.empty()) return 0;
  // For {100, 100, 100, 97}: 397 for the columns plus 3 lines gives 400.
  return std::accumulate(widths.begin(), widths.end(), 0) + static_cast<int>(widths.size()) - 1;
}

TEST(ColumnDescriptionsTest, ParsesTheList) {
  const std::vector<std::string> lines = {
      "FieldCount=4",
      "Field1=Doklad¶Číslo¶72¶1¶clWhite",
      "field3=Datum¶Datum¶80¶1",
      "Field2=Skryte¶Skryté¶50¶0¶$00FFEEDD",
      "Field5=Navic¶Mimo počet¶10¶1",
      "Field1=Druhy¶Druhý výskyt¶1¶1",
      "Field04x=Spatne¶x¶1¶1",
  };
  // Key names match without regard to case (field3), only the first Field1 counts, Field04x is not
  // read as number 4, and the result is ordered by number, not by line: Field1, Field2, field3.
  const auto d = ParseColumnDescriptions(lines);
  ASSERT_EQ(d.size(), 3u);  // Field4 is missing, Field5 is beyond FieldCount
  EXPECT_EQ(d[0].number, 1);
  EXPECT_EQ(d[0].field, "Doklad");
  EXPECT_EQ(d[0].caption, "Číslo");
  EXPECT_EQ(d[0].width, 72);
  EXPECT_EQ(d[0].flag4, "1");
  EXPECT_EQ(d[0].flag5, "clWhite");
  EXPECT_EQ(d[1].field, "Skryte");
  EXPECT_EQ(d[2].field, "Datum");
  EXPECT_EQ(d[2].flag5, "");

  // GridFlag shows the descriptions whose fourth part is "1", so Skryte with "0" drops out, and it
  // takes the fifth part as the colour.
  const auto shown = ShownColumns(d, ShowRule::GridFlag);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, "Číslo");
  EXPECT_EQ(shown[0].colour, "clWhite");
  EXPECT_EQ(shown[1].field, "Datum");
  EXPECT_EQ(shown[1].colour, "");
}

TEST(ColumnDescriptionsTest, KlientAndDealerFlags) {
  const auto d =
      ParseColumnDescriptions({"FieldCount=3", "Field1=EAN¶Kód¶80¶1¶1",
                               "Field2=NakupCena¶Nákup¶60¶0¶1", "Field3=Poznamka¶Pozn.¶60¶1¶0"});
  // Klient chooses by the fourth part and leaves the colour empty, Dealer chooses by the fifth:
  // NakupCena (0, 1) is shown only to Dealer, Poznamka (1, 0) only to Klient.
  const auto klient = ShownColumns(d, ShowRule::Klient);
  const auto dealer = ShownColumns(d, ShowRule::Dealer);
  ASSERT_EQ(klient.size(), 2u);
  EXPECT_EQ(klient[1].field, "Poznamka");
  EXPECT_EQ(klient[1].colour, "");
  ASSERT_EQ(dealer.size(), 2u);
  EXPECT_EQ(dealer[1].field, "NakupCena");
}

TEST(ColumnDescriptionsTest, HostileFieldCountCostsNothing) {
  // A negative count yields nothing, a count at the int limit still yields just the one line
  // given, and without a FieldCount line nothing is read.
  EXPECT_TRUE(ParseColumnDescriptions({"FieldCount=-3", "Field1=a¶b¶1¶1"}).empty());
  EXPECT_EQ(ParseColumnDescriptions({"FieldCount=2147483647", "Field1=a¶b¶1¶1"}).size(), 1u);
  EXPECT_TRUE(ParseColumnDescriptions({"Field1=a¶b¶1¶1"}).empty());
}

TEST(ColumnDescriptionsTest, AvailableWidth) {
  // Only the third argument differs between the two; with it set the result is 16 pixels narrower.
  EXPECT_EQ(AvailableGridWidth(800, 17, true), 762);
  EXPECT_EQ(AvailableGridWidth(800, 17, false), 778);
}

TEST(ColumnDescriptionsTest, ProportionalWidths) {
  struct Case {
    const char* what;
    std::vector<int> widths;
    int available;
    std::vector<int> expected;
  };
  // Each column but the last gets available·width/total, rounded half to even; the last takes what
  // is left after them and one pixel per line, so the grid comes out full. All zero: 300/3 = 100
  // each and the last 300 − 202 = 98; {−10, 10}: total 10, first 0, last 100 − 1 = 99; with no
  // room every width stays 0.
  const Case cases[] = {
      // 300·100/400 = 75, 300·100/400 = 75; last = 300 − (76 + 76).
      {"equal parts", {100, 100, 200}, 300, {75, 75, 148}},
      // 10·1/4 = 2.5 ties to 2, 10·1/4 = 2.5 ties to 2; last = 10 − 6.
      {"ties go to even", {1, 1, 2}, 10, {2, 2, 4}},
      // 14·1/4 = 3.5 ties to 4.
      {"ties go to even upwards", {1, 3}, 14, {4, 9}},
      {"one column takes everything", {50}, 321, {321}},
      {"all widths zero share equally", {0, 0, 0}, 300, {100, 100, 98}},
      {"negative widths count as zero", {-10, 10}, 100, {0, 99}},
      {"no room", {10, 10}, 0, {0, 0}},
      {"no columns", {}, 100, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ProportionalWidths(c.widths, c.available), c.expected);
  }
  // Ordinary widths on a real window: the last column absorbs the rounding of the shares, so the
  // total is exact.
  const auto sized = ProportionalWidths({72, 150, 40, 88, 95}, AvailableGridWidth(1024, 17, true));
  EXPECT_EQ(Occupied(sized), AvailableGridWidth(1024, 17, true));
}

TEST(ColumnDescriptionsTest, StoredWidths) {
  const std::vector<std::string> stored = {"@EAN=120", "@Nazev=0", "@Cena=-5", "@mnozstvi=33"};
  // Stored "@name=width" lines come first, matched by name without regard to case (Mnozstvi finds
  // @mnozstvi); a stored 0 or negative width, or no line for the name, falls back to the
  // description width.
  EXPECT_EQ(StoredOrDescriptionWidth(stored, "EAN", 80), 120);
  EXPECT_EQ(StoredOrDescriptionWidth(stored, "Nazev", 200), 200);
  EXPECT_EQ(StoredOrDescriptionWidth(stored, "Cena", 60), 60);
  EXPECT_EQ(StoredOrDescriptionWidth(stored, "Chybi", 44), 44);
  EXPECT_EQ(StoredOrDescriptionWidth(stored, "Mnozstvi", 10), 33);
  // The other way round: one "@name=width" line per name, in the order of the names given.
  EXPECT_EQ(StoredWidthLines({"EAN", "Nazev"}, {120, 200}),
            (std::vector<std::string>{"@EAN=120", "@Nazev=200"}));
}

TEST(ColumnDescriptionsTest, RescaleAfterResize) {
  const int available = 400;
  // Filled grid: 100 + 1 + 100 + 1 + 100 + 1 + 97 = 400.
  std::vector<int> widths = {100, 100, 100, 97};
  ASSERT_EQ(Occupied(widths), available);

  widths[1] = 160;  // the user widened column 2 by 60
  const auto rescaled = RescaleAfterResize(widths, 1, available);
  EXPECT_EQ(rescaled[0], 100);
  EXPECT_EQ(rescaled[1], 160);
  // 400 − 101 − 161 = 138 left for the two columns right of it, in proportion 100 : 97.
  EXPECT_EQ(rescaled[2], 70);
  EXPECT_EQ(rescaled[3], 67);
  EXPECT_EQ(Occupied(rescaled), available);

  // The last column resized: nothing right of it changes.
  std::vector<int> last = {100, 100, 100, 50};
  // This holds even though these widths fill only 353 of the 400 pixels.
  EXPECT_EQ(RescaleAfterResize(last, 3, available), last);
  // Widened past the grid: the columns right of it get nothing, never a negative width.
  std::vector<int> wide = {100, 500, 100, 97};
  // Here 100 + 1 + 500 already passes 400, so what is left for the right columns is clamped to 0.
  EXPECT_EQ(RescaleAfterResize(wide, 1, available), (std::vector<int>{100, 500, 0, 0}));
}

}  // namespace
}  // namespace mirvo::tables

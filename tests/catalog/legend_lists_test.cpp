// The colour legend (rows, clicks, all legends) and the alternative filter lists.
#include <gtest/gtest.h>

#include "catalog/filter_lists.h"
#include "catalog/legend.h"

namespace mirvo::catalog {
namespace {

// Each case lays out n legend buttons with at most m per row and expects the row lengths; in every
// case the lengths add up to n, and setting last gives the same lengths in reverse order (12 per 5
// is 3, 4, 5 or 5, 4, 3). No buttons give no rows, and m of 0 still gives rows (7 gives 3, 4).
struct RowsCase {
  int n, m;
  bool last;
  std::vector<int> rows;
};

class LegendRowsTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(LegendRowsTest, Layout) {
  const RowsCase& c = GetParam();
  EXPECT_EQ(LegendRows(c.n, c.m, c.last), c.rows) << c.n << " per " << c.m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LegendRowsTest,
    ::testing::Values(RowsCase{12, 5, false, {3, 4, 5}}, RowsCase{12, 5, true, {5, 4, 3}},
                      RowsCase{13, 5, false, {3, 5, 5}}, RowsCase{13, 5, true, {5, 5, 3}},
                      RowsCase{10, 5, false, {5, 5}}, RowsCase{4, 5, false, {4}},
                      RowsCase{6, 5, false, {3, 3}}, RowsCase{0, 5, false, {}},
                      RowsCase{7, 0, false, {3, 4}}));

// Four legend lines: name=text colour, then a pilcrow, then the background colour. The line
// without an equals sign is dropped, so three entries remain. "Novinka" has no colour that reads
// and no background.
tables::TINIStringList LegendSection() {
  return tables::TINIStringList({"Akce=clRed\xC2\xB6$0000FFFF", "Novinka=nonsense", "bez rovnítka",
                                 "Doprodej=clBlue\xC2\xB6"
                                 "clYellow"});
}

TEST(LegendTest, ParsesEntriesWithFallbackColours) {
  const auto entries = ParseLegend(LegendSection());
  ASSERT_EQ(entries.size(), 3u);
  // The background text "$0000FFFF" is read as the BGR value 0xFFFF, and the entry keeps the
  // original text as well.
  EXPECT_EQ(entries[0].back_colour, config::Colour::FromBgr(0xFFFF));
  EXPECT_EQ(entries[1].text_colour, config::Colour::FromBgr(0));         // invalid: black
  EXPECT_EQ(entries[1].back_colour, config::Colour::FromBgr(0xFFFFFF));  // missing: white
  EXPECT_EQ(entries[2].back_colour_text, "clYellow");
}

// A click copies the entry's two colour texts into the filter state and marks its button, whose
// caption becomes the name between ">>" and "<<". Clicking the marked button a second time empties
// both texts and leaves no active button.
TEST(LegendTest, ClickActivatesAndSecondClickClears) {
  text::MessageCatalogue messages;
  Legend legend(ParseLegend(LegendSection()), messages);
  CatalogFilterState state;
  legend.Click(0, state);
  EXPECT_EQ(state.legend_text_colour, "clRed");
  EXPECT_EQ(state.legend_back_colour, "$0000FFFF");
  EXPECT_EQ(legend.Look(0).caption, ">> Akce <<");
  EXPECT_TRUE(legend.Look(0).active);
  EXPECT_EQ(legend.Look(1).caption, "Novinka");
  legend.Click(2, state);  // another button moves the filter
  EXPECT_EQ(state.legend_back_colour, "clYellow");
  EXPECT_FALSE(legend.Look(0).active);
  legend.Click(2, state);  // the active one again: no colour filter
  EXPECT_EQ(legend.active(), std::nullopt);
  EXPECT_TRUE(state.legend_text_colour.empty());
  EXPECT_TRUE(state.legend_back_colour.empty());
}

// ToggleAll gathers the background texts of the entries that have one, clears the single
// text-colour filter and shows every button as active. A click on one button ends that mode and
// makes only that button active. Two further toggles switch the mode on and off again, leaving no
// colours and no marked button.
TEST(LegendTest, AllLegendsTakeEveryBackgroundAndAClickEndsThem) {
  text::MessageCatalogue messages;
  Legend legend(ParseLegend(LegendSection()), messages);
  CatalogFilterState state;
  legend.Click(0, state);
  legend.ToggleAll(state);
  // "Novinka" has no background colour: it adds none, so items without one stay out.
  EXPECT_EQ(state.legend_all_colours, (std::vector<std::string>{"$0000FFFF", "clYellow"}));
  EXPECT_TRUE(legend.all_on());
  EXPECT_TRUE(state.legend_text_colour.empty());
  EXPECT_TRUE(legend.Look(1).active);
  legend.Click(1, state);
  EXPECT_TRUE(state.legend_all_colours.empty());
  EXPECT_EQ(legend.active(), 1);
  legend.ToggleAll(state);
  legend.ToggleAll(state);
  EXPECT_TRUE(state.legend_all_colours.empty());
  EXPECT_FALSE(legend.Look(0).active);
}

TEST(FilterListTest, ListAShowsVisibleCodesAndMapsCaptions) {
  FilterList a(ParseFilterList(tables::TINIStringList({"AK=Akce", "NO=Novinky", "DP=Doprodej"})),
               "Vše");
  EXPECT_EQ(a.Lines(), (std::vector<std::string>{"Vše", "Akce", "Novinky", "Doprodej"}));
  a.Rebuild({"DP", "NO"}, false);
  EXPECT_EQ(a.Lines(), (std::vector<std::string>{"Vše", "Novinky", "Doprodej"}));
  EXPECT_EQ(a.CodeForLineByCaption(2), "DP");
  EXPECT_EQ(a.CodeForLineByCaption(0), "");
  EXPECT_EQ(a.CodeForLineByPosition(2), "NO");
  EXPECT_EQ(a.CodeForLineByPosition(9), "");
  CatalogFilterState state;
  state.special_code = "DP";
  state.special_code2 = "X";
  state.favourite_items = {"1"};
  ResetListFilters(state);
  EXPECT_TRUE(state.special_code.empty() && state.special_code2.empty() &&
              state.favourite_items.empty());
}

// Choosing all items clears list A's code and the legend's colours and button, but list B's code
// stays.
TEST(FilterListTest, AllItemsClearsCodeAAndTheLegendButNotCodeB) {
  text::MessageCatalogue messages;
  Legend legend(ParseLegend(LegendSection()), messages);
  CatalogFilterState state;
  legend.Click(0, state);
  state.special_code = "AK";
  state.special_code2 = "B1";
  ClearForAllItems(state, legend);
  EXPECT_TRUE(state.special_code.empty());
  EXPECT_EQ(state.special_code2, "B1");
  EXPECT_TRUE(state.legend_text_colour.empty() && state.legend_back_colour.empty());
  EXPECT_EQ(legend.active(), std::nullopt);
}

}  // namespace
}  // namespace mirvo::catalog

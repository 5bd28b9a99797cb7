// The catalogue filter: each step of the record decision over a small price list, the search
// terms by mode, and ApplyCatalogFilter's counts and captions.
#include "catalog/catalog_filter.h"

#include <gtest/gtest.h>

#include <functional>

#include "catalog/price_tables.h"
#include "catalog/search_text.h"

namespace mirvo::catalog {
namespace {

// Members are listed in the order that the designated initializers in SetUp must follow. By
// default an item has CenaE and Cena of 10 and ks of 1, so it counts as priced and in stock unless
// a test sets otherwise.
struct Item {
  std::string ean{}, nazev{}, skupina{};
  int duplicita = 0;
  double cena_e = 10;
  int odmena = 0;
  std::string barva_textu{}, barva_pozadi{}, filtr{}, filtr2{};
  double ks = 1;
  std::string videt{};
  std::string kw{};
  double cena = 10;
  int obr = 0;  // picture state: −2 and −3 are local pictures
};

class CatalogFilterTest : public ::testing::Test {
 protected:
  // Each record tests one step of the decision. 8590002 has CenaE 0 but Cena 120. 8590003 has ks
  // 0. R1 is a reward. C1 and C2 carry colours and special codes. H1 and H2 carry visibility
  // codes. 8590001 is listed twice.
  void SetUp() override {
    ASSERT_TRUE(data_.AddFields(DataFieldDefs()).ok());
    // "železo" goes only into NAZEV_KW, which lets the search tests show that keywords are
    // searched as well as the name.
    Add({.ean = "8590001",
         .nazev = "Šroub M6 pozinkovaný",
         .skupina = "10",
         .kw = "železo",
         .obr = -3});
    Add({.ean = "8590002", .nazev = "Matice M6", .skupina = "10", .cena_e = 0, .cena = 120});
    Add({.ean = "8590003", .nazev = "Podložka M6 šroub", .skupina = "11", .ks = 0, .obr = -2});
    // The second listing of 8590001 in another group.
    Add({.ean = "8590001",
         .nazev = "Šroub M6 pozinkovaný",
         .skupina = "20",
         .duplicita = 1,
         .obr = -3});
    Add({.ean = "R1", .nazev = "Odměna hrnek", .skupina = "20", .odmena = 1, .obr = -1});
    Add({.ean = "C1",
         .nazev = "Barva červená",
         .skupina = "20",
         .barva_textu = "clRed",
         .barva_pozadi = "$00FFFF",
         .filtr = "AK",
         .filtr2 = "B1"});
    Add({.ean = "C2",
         .nazev = "Barva modrá",
         .skupina = "20",
         .barva_pozadi = "clYellow",
         .filtr = "NO",
         .filtr2 = "B2"});
    // H1's list is "VIP" and "abc". H2's second element is empty, which per the
    // HiddenListEndsAtEmptyElement case ends its list before "VIP".
    Add({.ean = "H1", .nazev = "Skryté zboží", .skupina = "20", .videt = "VIP~abc"});
    Add({.ean = "H2", .nazev = "Skryté jiné", .skupina = "20", .videt = "X~~VIP"});
    // The filter is attached once the table holds its rows. Each test then changes options or
    // state and calls Refilter.
    filter_ = std::make_unique<CatalogFilter>(messages_);
    filter_->Attach(data_);
  }

  // Appends, sets the fields and posts one record. NAZEV_KW holds the name and the keywords
  // through FoldUpper, so the search compares folded upper case. The optional colour, code and
  // visibility fields are written only when they are not empty.
  void Add(const Item& it) {
    ASSERT_TRUE(data_.Append().ok());
    ASSERT_TRUE(data_.SetString("EAN", it.ean).ok());
    ASSERT_TRUE(data_.SetString("Nazev", it.nazev).ok());
    ASSERT_TRUE(data_.SetString("Skupina", it.skupina).ok());
    ASSERT_TRUE(data_.SetString("NAZEV_KW", FoldUpper(it.nazev + " " + it.kw)).ok());
    ASSERT_TRUE(data_.SetInteger("Duplicita", it.duplicita).ok());
    ASSERT_TRUE(data_.SetFloat("CenaE", it.cena_e).ok());
    ASSERT_TRUE(data_.SetFloat("Cena", it.cena).ok());
    ASSERT_TRUE(data_.SetInteger("Odmena", it.odmena).ok());
    ASSERT_TRUE(data_.SetInteger("OBR", it.obr).ok());
    if (!it.barva_textu.empty()) {
      ASSERT_TRUE(data_.SetString("BarvaTextu", it.barva_textu).ok());
    }
    if (!it.barva_pozadi.empty()) {
      ASSERT_TRUE(data_.SetString("BarvaPozadi", it.barva_pozadi).ok());
    }
    if (!it.filtr.empty()) {
      ASSERT_TRUE(data_.SetString("Filtr", it.filtr).ok());
    }
    if (!it.filtr2.empty()) {
      ASSERT_TRUE(data_.SetString("Filtr2", it.filtr2).ok());
    }
    if (!it.videt.empty()) {
      ASSERT_TRUE(data_.SetString("VidetPolozkuOdb", it.videt).ok());
    }
    ASSERT_TRUE(data_.SetFloat("ks", it.ks).ok());
    ASSERT_TRUE(data_.Post().ok());
  }

  // Item codes of the visible records with their group, in table order.
  std::string Visible() {
    filter_->Refilter(data_);
    std::string out;
    for (uint32_t row : data_.VisibleRows()) {
      if (!out.empty()) out += ",";
      out += data_.TextAt(row, kEAN);
      // Only the second listing of 8590001, the one in group 20, gets a "d". For example, a
      // group-20 view shows "8590001d", while all items shows the group-10 listing as "8590001".
      if (data_.TextAt(row, kSkupina) == "20" && data_.TextAt(row, kEAN) == "8590001") out += "d";
    }
    return out;
  }

  text::MessageCatalogue messages_;
  tables::MemTable data_;
  std::unique_ptr<CatalogFilter> filter_;
};

// name becomes the test's name. set changes the filter's options and state before Visible runs.
struct DecisionCase {
  const char* name;
  std::function<void(CatalogFilterOptions&, CatalogFilterState&)> set;
  const char* expected;
};

class CatalogDecisionTest : public CatalogFilterTest,
                            public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(CatalogDecisionTest, VisibleItems) {
  // options() and state() are the filter's own objects, so these changes apply at the Refilter
  // inside Visible.
  GetParam().set(filter_->options(), filter_->state());
  EXPECT_EQ(Visible(), GetParam().expected);
}

// Default mode settings with button 0 split the folded text into separate words, as the
// SearchTermsTest "Words" case shows.
void Words(CatalogFilterState& s, std::string_view text, std::string field = "Nazev") {
  s.search_text = FoldUpper(text);
  s.search_field = std::move(field);
  BuildSearchTerms(s.search_text, SearchModeSettings{}, 0, s.search_terms, s.phrase_mode);
}
// filtrovani 1 keeps the whole folded text as one term and sets phrase_mode, as the "Phrase" case
// shows.
void Phrase(CatalogFilterState& s, std::string_view text, std::string field = "Nazev") {
  s.search_text = FoldUpper(text);
  s.search_field = std::move(field);
  SearchModeSettings mode;
  mode.filtrovani = 1;
  BuildSearchTerms(s.search_text, mode, 0, s.search_terms, s.phrase_mode);
}

using O = CatalogFilterOptions;
using S = CatalogFilterState;

// Each expected string lists codes in table order. In all-items mode the twice-listed 8590001
// appears once, as its group-10 row.
INSTANTIATE_TEST_SUITE_P(
    Steps, CatalogDecisionTest,
    ::testing::Values(
        // 1. Membership.
        DecisionCase{"AllItemsShowsTheDuplicateOnce", [](O&, S&) {},
                     "8590001,8590002,8590003,R1,C1,C2,H1,H2"},
        DecisionCase{"GroupShowsItsCopy",
                     [](O&, S& s) {
                       s.all_items_mode = false;
                       s.group_set = {"20"};
                     },
                     "8590001d,R1,C1,C2,H1,H2"},
        DecisionCase{"SeveralGroups",
                     [](O&, S& s) {
                       s.all_items_mode = false;
                       s.group_set = {"10", "11"};
                     },
                     "8590001,8590002,8590003"},
        DecisionCase{"FavouritesSkipDuplicates",
                     [](O&, S& s) {
                       // The favourites take the place of group 20. 8590001 shows as its first
                       // listing, not "d", and C2 is kept.
                       s.all_items_mode = false;
                       s.group_set = {"20"};
                       s.favourite_items = {"8590001", "C2"};
                     },
                     "8590001,C2"},
        // 2. Hidden items.
        DecisionCase{"HiddenWithoutCustomerCodes", [](O& o, S&) { o.hide_customer_items = true; },
                     "8590001,8590002,8590003,R1,C1,C2"},
        DecisionCase{"HiddenCodesMatchIgnoringCase",
                     [](O& o, S& s) {
                       // H1 and H2 are hidden unless a customer code matches. "ABC" matches H1's
                       // "abc" regardless of case.
                       o.hide_customer_items = true;
                       s.customer_visibility_codes = SplitVisibilityCodes("ABC");
                     },
                     "8590001,8590002,8590003,R1,C1,C2,H1"},
        // H2's list ends at its empty element, so its "VIP" does not count.
        DecisionCase{"HiddenListEndsAtEmptyElement",
                     [](O& o, S& s) {
                       // "vip" matches H1's first element. H2 stays hidden because its list has
                       // ended before "VIP".
                       o.hide_customer_items = true;
                       s.customer_visibility_codes = SplitVisibilityCodes("vip");
                     },
                     "8590001,8590002,8590003,R1,C1,C2,H1"},
        // 3. Zero prices, 4. rewards.
        DecisionCase{"ZeroPricesHidden", [](O& o, S&) { o.hide_zero_prices = true; },
                     "8590001,8590003,R1,C1,C2,H1,H2"},
        DecisionCase{"PointsVersionOneRemovesRewards", [](O& o, S&) { o.points_version_1 = true; },
                     "8590001,8590002,8590003,C1,C2,H1,H2"},
        DecisionCase{"FiltrovatOdmenyOnlyInAllItems",
                     [](O& o, S& s) {
                       // Rewards are removed only in all-items mode, so in group 20 R1 still
                       // shows.
                       o.hide_rewards_in_all = true;
                       s.all_items_mode = false;
                       s.group_set = {"20"};
                     },
                     "8590001d,R1,C1,C2,H1,H2"},
        // 5, 6. Legend.
        DecisionCase{"LegendTextAndBackColour",
                     [](O&, S& s) {
                       // Text and back colour must both match. Only C1 has both of these values.
                       s.legend_text_colour = "clRed";
                       s.legend_back_colour = "$00FFFF";
                     },
                     "C1"},
        DecisionCase{"LegendBackColour", [](O&, S& s) { s.legend_back_colour = "clYellow"; }, "C2"},
        // "Všechny legendy": the items with one of the legend's backgrounds, and only those;
        // an item without a background colour is in no legend.
        DecisionCase{"AllLegendsShowItemsWithALegendColour",
                     [](O&, S& s) {
                       // C1 ($00FFFF) and C2 (clYellow) each have a back colour from the list; the
                       // items without a back colour are left out.
                       s.legend_all_colours = {"$00FFFF", "clYellow"};
                       s.legend_back_colour = "nothing";  // ignored while all legends are on
                     },
                     "C1,C2"},
        // Whole colours only: C1's "$00FFFF" is part of "$00FFFF00" but not that colour.
        DecisionCase{"AllLegendsCompareWholeColours",
                     [](O&, S& s) { s.legend_all_colours = {"$00FFFF00", "Yellow"}; }, ""},
        // 7. Special codes.
        DecisionCase{"SpecialCodes",
                     [](O&, S& s) {
                       // Both codes must match. C1 has AK and B1, while C2 has NO and B2.
                       s.special_code = "AK";
                       s.special_code2 = "B1";
                     },
                     "C1"},
        DecisionCase{"SpecialCodeBMismatch",
                     [](O&, S& s) {
                       s.special_code = "AK";
                       s.special_code2 = "B2";
                     },
                     ""},
        // 8. Stock only needs both the key and the check box.
        DecisionCase{"StockOnlyCheckedWithoutKey", [](O&, S& s) { s.stock_only_checked = true; },
                     "8590001,8590002,8590003,R1,C1,C2,H1,H2"},
        DecisionCase{"StockOnly",
                     [](O& o, S& s) {
                       // With the option enabled and the box checked, only 8590003 (ks 0) is
                       // dropped.
                       o.stock_only_enabled = true;
                       s.stock_only_checked = true;
                     },
                     "8590001,8590002,R1,C1,C2,H1,H2"},
        // 9. Rewards view replaces everything, the search too.
        DecisionCase{"RewardsView",
                     [](O& o, S& s) {
                       // The rewards view shows only R1, even though the word search for "matice"
                       // would otherwise pick 8590002.
                       o.points_version_1 = true;
                       s.rewards_view = true;
                       Words(s, "matice");
                     },
                     "R1"},
        // 10. Search: words anywhere in any order, the keywords included, diacritics folded.
        DecisionCase{"WordsAnyOrder", [](O&, S& s) { Words(s, "m6 šroub"); }, "8590001,8590003"},
        DecisionCase{"WordsFindKeywords", [](O&, S& s) { Words(s, "zelezo"); }, "8590001"},
        DecisionCase{"PhraseFromTheStart", [](O&, S& s) { Phrase(s, "sroub m6"); }, "8590001"},
        DecisionCase{"PhraseNotInTheMiddle", [](O&, S& s) { Phrase(s, "m6"); }, ""},
        DecisionCase{"NameFieldInAnyCaseUsesKeywords",
                     [](O&, S& s) { Words(s, "zelezo", "nazev"); }, "8590001"},
        DecisionCase{"OtherFieldIsFolded", [](O&, S& s) { Words(s, "859000", "EAN"); },
                     "8590001,8590002,8590003"},
        DecisionCase{"CodeWithTildeSearchedAsText",
                     [](O&, S& s) {
                       // The tilde is matched as an ordinary character. "VIP~" is in H1's
                       // "VIP~abc" but not in H2's "X~~VIP".
                       s.all_items_mode = false;
                       s.group_set = {"20"};
                       Words(s, "vip~", "VidetPolozkuOdb");
                     },
                     "H1"},
        DecisionCase{"EqualsComparesWholeValue",
                     [](O&, S& s) {
                       // With the comparison button selected, "=" keeps only a record whose whole
                       // EAN equals 8590002, not those that merely contain it.
                       s.comparison_selected = true;
                       Words(s, "=8590002", "EAN");
                     },
                     "8590002"},
        DecisionCase{"LessThanComparesNumerically",
                     [](O&, S& s) {
                       // Every record has Cena 10 except 8590002 with 120, so "<100" drops only
                       // 8590002.
                       s.comparison_selected = true;
                       Words(s, "<100", "Cena");
                     },
                     "8590001,8590003,R1,C1,C2,H1,H2"},
        DecisionCase{"GreaterThanComparesNumerically",
                     [](O&, S& s) {
                       s.comparison_selected = true;
                       // Only 8590002 has Cena 120, which is above 100.
                       Words(s, ">100", "Cena");
                     },
                     "8590002"},
        // Without the comparison button "<100" is plain text.
        DecisionCase{"LessThanWithoutComparisonButton", [](O&, S& s) { Words(s, "<100", "Cena"); },
                     ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The filter is given a callback that returns "chyba" for any input. With the comparison "<abc",
// the test expects every record to stay: 8 visible, the nine rows less the second listing.
TEST_F(CatalogFilterTest, EvaluationErrorKeepsTheRecord) {
  CatalogFilter filter(messages_, [](std::string_view) { return std::string("chyba"); });
  filter.Attach(data_);
  filter.state().comparison_selected = true;
  Words(filter.state(), "<abc", "Nazev");
  filter.Refilter(data_);
  data_.SetFiltered(true);
  EXPECT_EQ(data_.VisibleRows().size(), 8u);
}

struct TermsCase {
  const char* name;
  int filtrovani;
  bool words_b1, phrase_b1;
  const char* text;
  std::vector<std::string> terms;
  bool phrase;
};

class SearchTermsTest : public ::testing::TestWithParam<TermsCase> {};

TEST_P(SearchTermsTest, ByMode) {
  const TermsCase& c = GetParam();
  SearchModeSettings mode;
  mode.filtrovani = c.filtrovani;
  mode.words_for_button[1] = c.words_b1;
  mode.phrase_for_button[1] = c.phrase_b1;
  // The outputs start out non-empty ("stale", true), so the test shows BuildSearchTerms replacing
  // them rather than adding to them.
  std::vector<std::string> terms{"stale"};
  bool phrase = true;
  // Button 1 is selected, so in mode 2 the flags stored at index 1 decide the result.
  BuildSearchTerms(c.text, mode, 1, terms, phrase);
  EXPECT_EQ(terms, c.terms);
  EXPECT_EQ(phrase, c.phrase);
}

// Mode 0 splits on runs of spaces, and blank text gives no terms. Mode 1 keeps the whole text as
// one phrase. Mode 2 follows the button's flags: when both flags are set, words win; when neither
// is set, there are no terms.
INSTANTIATE_TEST_SUITE_P(
    Modes, SearchTermsTest,
    ::testing::Values(TermsCase{"Words", 0, false, false, " AB  CD ", {"AB", "CD"}, false},
                      TermsCase{"WordsEmpty", 0, false, false, "   ", {}, false},
                      TermsCase{"Phrase", 1, false, false, "AB CD", {"AB CD"}, true},
                      TermsCase{"ButtonWords", 2, true, true, "AB CD", {"AB", "CD"}, false},
                      TermsCase{"ButtonPhrase", 2, false, true, "AB CD", {"AB CD"}, true},
                      TermsCase{"ButtonNone", 2, false, false, "AB CD", {}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Node 0 (group 10) has the two subgroups 11 and 12. It counts 8590001 and 8590002 from group 10
// and 8590003 from group 11: 3 items. The group-20 listing of 8590001 is not counted.
TEST_F(CatalogFilterTest, ApplyGroupCaptionCountsAndSubgroups) {
  const GroupTree tree = GroupTree::Parse({"Spojovací", " Šrouby", " Podložky"}, {"10\xC2\xB6"
                                                                                  "0\xC2\xB6"
                                                                                  "0",
                                                                                  "11", "12"});
  ApplyInputs in;
  in.tree = &tree;
  in.selected_node = 0;
  in.search_field = "Nazev";
  ApplyOutcome out = filter_->Apply(data_, in);
  EXPECT_FALSE(out.all_items_checked);
  EXPECT_EQ(out.visible_count, 3);
  EXPECT_EQ(out.subgroups, 2);
  EXPECT_EQ(out.count_caption, "Spojovací (3).  Zobrazeno zboží z podskupin (2).");

  // "matice" leaves only 8590002, and the caption reads 1 out of the group's 3.
  in.search_box_text = "matice";
  out = filter_->Apply(data_, in);
  EXPECT_EQ(out.visible_count, 1);
  // Out of the group's three, not out of every record loaded.
  EXPECT_EQ(out.count_caption, "Spojovací (Výběr 1/3).  Zobrazeno zboží z podskupin (2).");

  // When no record matches, the grid is hidden and the not-found caption is filled in.
  in.search_box_text = "nic takového";
  out = filter_->Apply(data_, in);
  EXPECT_FALSE(out.show_grid);
  EXPECT_EQ(out.not_found_caption, "Pro daná kritéria nebyly nalezeny žádné záznamy.");
}

// With no selected node, all items is checked. The record that was current before Apply, C1, is
// still current afterwards, and no move to the first record is asked for.
TEST_F(CatalogFilterTest, ApplyWithoutSelectionShowsAllItemsAndReturnsToTheItem) {
  ApplyInputs in;
  in.search_field = "Nazev";
  ASSERT_TRUE(data_.Locate("EAN", tables::Value{std::string("C1")}));
  std::vector<std::string> traces;
  filter_->SetTrace([&](std::string_view t) { traces.emplace_back(t); });
  const ApplyOutcome out = filter_->Apply(data_, in);
  EXPECT_TRUE(out.all_items_checked);
  // The pictures of the shown items: not the second listing's, not a picture still to come.
  EXPECT_EQ(out.count_caption, "Položky ceníku (8), Obrázky (2)");
  // The cursor position is kept even though the filter was rebuilt.
  EXPECT_EQ(data_.AsString("EAN"), "C1");
  EXPECT_FALSE(out.go_to_first_record);
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(traces.front(), "ZmenFiltr - zacatek");
  EXPECT_EQ(traces.back(), "ZmenFiltr - po DataAfterScroll - konec");
}

// The captions agree: a search selects from the count shown before typing, with the other
// filters (here stock only) still applied, and without the second listing of an item.
TEST_F(CatalogFilterTest, ASelectionIsCountedOutOfWhatTheViewShowsWithoutTheText) {
  // Stock only drops 8590003 and its picture, leaving 7 items and the one picture of 8590001. "m6"
  // then finds 8590001 and 8590002, so the caption reads 2/7.
  filter_->options().stock_only_enabled = true;
  filter_->state().stock_only_checked = true;
  ApplyInputs in;
  in.search_field = "Nazev";
  // The item out of stock and its picture are left out of both counts.
  EXPECT_EQ(filter_->Apply(data_, in).count_caption, "Položky ceníku (7), Obrázky (1)");
  in.search_box_text = "m6";
  const ApplyOutcome out = filter_->Apply(data_, in);
  EXPECT_EQ(out.visible_count, 2);
  EXPECT_EQ(out.count_caption, "Výběr z ceníku (2/7)");
}

// With counting off, the caption is replaced by a click prompt, but visible_count still holds C1
// and C2. With the lists driven by the tree, their Filtr codes are collected in table order: AK,
// NO.
TEST_F(CatalogFilterTest, CountingOffCountsInTheFilterAndCollectsCodes) {
  filter_->options().counting_off = true;
  filter_->options().alternative_lists = true;
  filter_->state().tree_drives_view = true;
  ApplyInputs in;
  in.search_field = "Nazev";
  in.search_box_text = "barva";
  const ApplyOutcome out = filter_->Apply(data_, in);
  EXPECT_EQ(out.visible_count, 2);
  EXPECT_EQ(out.count_caption, "Kliknutím sem se zobrazí počet zobrazených položek.");
  EXPECT_EQ(filter_->collection().visible_filter_codes, (std::vector<std::string>{"AK", "NO"}));
}

// Czech diacritics are removed and the letters made upper case. Other letters, such as ö, ĺ, ŕ, ą
// and ł, are only made upper case, ß is left as it is, and non-letters pass through unchanged.
TEST(SearchTextTest, FoldsAndUpperCases) {
  EXPECT_EQ(FoldUpper("Příliš žluťoučký kůň úpěl ďábelské ódy"),
            "PRILIS ZLUTOUCKY KUN UPEL DABELSKE ODY");
  EXPECT_EQ(FoldUpper("öß ĺ ŕ ą ł"), "Öß Ĺ Ŕ Ą Ł");
  EXPECT_EQ(FoldUpper("<100"), "<100");
}

}  // namespace
}  // namespace mirvo::catalog

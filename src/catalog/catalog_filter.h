// The catalogue filter of the price list `Data`: the filter state (group set, favourites, search
// terms, special codes, legend colours, stock only, hidden items), the record decision
// `CatalogRecordFilter` bound once to the table's columns, and `ApplyCatalogFilter`, which
// rebuilds the state, refilters the table and works out the counts and captions the window
// shows. Built to run on every keystroke over 100,000 records: columns are looked up once, text
// is compared as views into the table, and no record allocates.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/group_tree.h"
#include "tables/memtable.h"
#include "text/messages.h"

namespace mirvo::catalog {

// Supplier and customer switches the decision reads; set when the configuration is applied.
struct CatalogFilterOptions {
  bool hide_customer_items = false;  // `SkrytPolozkyOdberateli`
  bool hide_zero_prices = false;     // `NulCenaSkryt` or the customer's `SkrytNuloveCeny`
  bool points_version_1 = false;     // the points system removes reward items
  bool hide_rewards_in_all = false;  // `FiltrovatOdmeny`
  bool stock_only_enabled = false;   // the key `JenSklademCB`
  bool counting_off = false;         // `NepocitatPolozky`
  bool alternative_lists = false;    // `FiltrovatFiltr`
};

// `EvaluateFieldExpression`: the comparison search hands it the field value followed by the
// typed text ("125,5<100") and accepts on "1".
using FieldExpressionEvaluator = std::function<std::string(std::string_view)>;

// The state the record decision reads. `ApplyCatalogFilter` fills the search and group parts;
// the legend, the lists and the favourites set theirs.
struct CatalogFilterState {
  std::vector<std::string> group_set;        // `GroupSet`, sorted
  bool all_items_mode = true;                // `AllItemsMode`
  std::vector<std::string> favourite_items;  // `FavouriteItems`, sorted
  std::vector<std::string> search_terms;     // `SearchTerms`
  bool phrase_mode = false;                  // `PhraseMode`
  std::string search_field = "Nazev";        // `SearchField`
  std::string search_text;                   // the box text, folded and upper-cased
  bool comparison_selected = false;          // the comparison button exists and is selected
  std::string special_code;                  // `SpecialFilterCode`
  std::string special_code2;                 // `SpecialFilterCode2`
  std::string legend_text_colour;            // `LegendTextColour`
  std::string legend_back_colour;            // `LegendBackColour`
  // `LegendAllColours`: the background colours of every legend entry ("Všechny legendy"); an
  // item passes when its background is one of them. Empty = off.
  std::vector<std::string> legend_all_colours;
  bool stock_only_checked = false;           // the check box "Pouze skladem"
  bool rewards_view = false;                 // the points system's rewards view
  bool tree_drives_view = false;             // a tree selection drives the view
  // `CustomerVisibilityCodes`: the customer's "~"-separated codes (up to the first empty one).
  std::vector<std::string> customer_visibility_codes;
};

// Splits a "~"-separated visibility list, stopping at its first empty element.
std::vector<std::string> SplitVisibilityCodes(std::string_view codes);

// What the record decision collects while the table is filtered.
struct FilterCollection {
  std::vector<std::string> visible_filter_codes;  // `VisibleFilterCodes`, sorted, unique
  int64_t visible_count = 0;                      // counted here only when counting is off
  // The records that passed every step but the search text: what a search is a selection from,
  // so that "Výběr 3/45" speaks of the 45 the caption showed before typing.
  int64_t unsearched_count = 0;
  // The shown items with a local picture (picture state −2 or −3), for "Obrázky (%d)": counted
  // with the same filters as the items beside it.
  int64_t visible_pictures = 0;
};

// `CatalogRecordFilter`, bound to one table's columns. The table's predicate calls Accept.
class CatalogRecordFilter {
 public:
  CatalogRecordFilter(const CatalogFilterOptions& options, const CatalogFilterState& state,
                      FieldExpressionEvaluator evaluate = {});

  // Looks the columns up by name; call after the table's fields were created and whenever the
  // search field changes (ApplyCatalogFilter does).
  void Bind(const tables::MemTable& table);
  bool Accept(const tables::MemTable& table, uint32_t row);

  FilterCollection& collection() { return collection_; }
  const FilterCollection& collection() const { return collection_; }

 private:
  bool SearchAccepts(const tables::MemTable& table, uint32_t row);
  bool VisibleToCustomer(std::string_view item_codes) const;

  const CatalogFilterOptions& options_;
  const CatalogFilterState& state_;
  FieldExpressionEvaluator evaluate_;
  FilterCollection collection_;
  std::string scratch_;  // folded field text, reused across records

  struct Columns {
    int ean = -1, skupina = -1, duplicita = -1, videt = -1, cena_e = -1, odmena = -1;
    int barva_textu = -1, barva_pozadi = -1, filtr = -1, filtr2 = -1, ks = -1;
    int nazev_kw = -1, search = -1, obr = -1;
  } col_;
  bool search_is_name_ = false;
};

// The search modes of the user setting `Filtrovani`.
struct SearchModeSettings {
  int filtrovani = 0;  // 0 words, 1 phrase, 2 per button
  // `FiltrSpecRBA`n and `FiltrSpecRBB`n for the buttons 1 to 6.
  std::array<bool, 6> words_for_button{};
  std::array<bool, 6> phrase_for_button{};
};

// Step 4 of ApplyCatalogFilter: the terms and the phrase flag for a folded upper-case text.
// `button` is the selected search button (0-based; -1 none).
void BuildSearchTerms(std::string_view folded_text, const SearchModeSettings& mode, int button,
                      std::vector<std::string>& terms, bool& phrase_mode);

// What the window tells ApplyCatalogFilter.
struct ApplyInputs {
  std::string search_box_text;  // as typed
  const GroupTree* tree = nullptr;
  std::optional<int> selected_node;  // in the group tree
  bool all_items_checked = false;    // `VseR`
  std::string favourites_caption;    // the selected favourites group, when favourites are shown
  int selected_button = 0;           // 0-based; -1 none
  std::string search_field;          // column 2 of the selected button's `Filtr`n
  bool comparison_selected = false;
  std::string special_filter_label;  // `FiltrInfoTopPol` or the alternative filter's label
};

struct ApplyOutcome {
  bool all_items_checked = false;  // `VseR` is checked afterwards (no tree or no selection)
  int64_t visible_count = 0;
  bool show_grid = false;
  std::string not_found_caption;  // the panel's two texts when nothing passes
  std::string not_found_text;
  std::string count_caption;  // `PolozkyL`
  int subgroups = 0;
  bool go_to_first_record = false;  // no earlier item to return to
};

// Step traces ("ZmenFiltr - …"); the application hands in its `TraceStep`.
using TraceFunction = std::function<void(std::string_view)>;

// The filter of `Data` with its state. One per main window.
class CatalogFilter {
 public:
  CatalogFilter(const text::MessageCatalogue& messages, FieldExpressionEvaluator evaluate = {});
  CatalogFilter(const CatalogFilter&) = delete;
  CatalogFilter& operator=(const CatalogFilter&) = delete;

  CatalogFilterOptions& options() { return options_; }
  CatalogFilterState& state() { return state_; }
  const CatalogFilterState& state() const { return state_; }
  SearchModeSettings& search_mode() { return search_mode_; }
  const FilterCollection& collection() const { return record_filter_.collection(); }
  void SetTrace(TraceFunction trace) { trace_ = std::move(trace); }

  // Installs the record filter as the table's predicate (once, after the table's fields exist).
  void Attach(tables::MemTable& data);
  // Filters the table again after the state was changed outside Apply (the search field too).
  void Refilter(tables::MemTable& data);
  // `ApplyCatalogFilter`: steps 1 to 12 on `data`. The cursor goes back to the item (`EAN`,
  // `Skupina`) it was on when the search text is empty, else stays where the refilter put it.
  ApplyOutcome Apply(tables::MemTable& data, const ApplyInputs& inputs);
  // The record decision alone (tests, the catalogue view's own checks).
  bool Accept(const tables::MemTable& data, uint32_t row) {
    return record_filter_.Accept(data, row);
  }

 private:
  void Trace(std::string_view step) const {
    if (trace_) trace_(step);
  }
  // The steps of Apply: the search terms and the searched field from the inputs (steps 1 to 6,
  // returns whether all items are shown); the groups and the refilter, back to the item the
  // cursor was on (7 to 9); the count, the grid or the "not found" panel and the count caption
  // (10 to 12).
  bool TakeSearchInputs(const ApplyInputs& inputs);
  void RefilterGroups(tables::MemTable& data, const ApplyInputs& inputs, bool all_items,
                      ApplyOutcome& out);
  void ShowCount(const tables::MemTable& data, const ApplyInputs& inputs, bool all_items,
                 ApplyOutcome& out);
  void NotFoundTexts(bool has_text, ApplyOutcome& out) const;
  std::string CountCaption(const std::string& name, int64_t visible, bool has_search_text) const;

  const text::MessageCatalogue& messages_;
  CatalogFilterOptions options_;
  CatalogFilterState state_;
  SearchModeSettings search_mode_;
  CatalogRecordFilter record_filter_;
  TraceFunction trace_;
};

// Puts the arguments into the "%s" and "%d" places of a catalogue text, in order.
std::string FillPlaces(std::string_view text, std::initializer_list<std::string_view> args);

}  // namespace mirvo::catalog

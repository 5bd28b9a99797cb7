/*
 * Decides, row by row, which records of the price-list table are shown, and works out the counts
 * and captions of one filter pass. CatalogFilter owns the options and the state, and its
 * CatalogRecordFilter only holds references to them, so state changes reach the decision at the
 * next refilter. Apply runs three steps in a fixed order. TakeSearchInputs resets the collected
 * counters. RefilterGroups then re-runs the table predicate, which fills those counters again.
 * ShowCount reads them last, so reordering the steps would show counts from the previous pass.
 */
#include "catalog/catalog_filter.h"

#include <algorithm>

#include "catalog/field_expression.h"
#include "catalog/search_text.h"
#include "text/ascii.h"

namespace mirvo::catalog {

namespace {

// Needs `sorted` to be in ascending order for binary_search; a one-element set is compared
// directly, and an empty set never matches.
bool Contains(const std::vector<std::string>& sorted, std::string_view value) {
  if (sorted.size() == 1) return sorted.front() == value;
  return std::binary_search(sorted.begin(), sorted.end(), value, std::less<>());
}

}  // namespace

// Splits on '~' and stops at the first empty element: "A~B~~C" gives {"A","B"}, "A~" gives {"A"},
// and "" gives nothing. The `<=` lets the last element, which has no '~' after it, still be read.
std::vector<std::string> SplitVisibilityCodes(std::string_view codes) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= codes.size()) {
    const size_t end = std::min(codes.find('~', start), codes.size());
    if (end == start) break;  // the list ends at its first empty element
    out.emplace_back(codes.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// --- CatalogRecordFilter -------------------------------------------------------------------

CatalogRecordFilter::CatalogRecordFilter(const CatalogFilterOptions& options,
                                         const CatalogFilterState& state,
                                         FieldExpressionEvaluator evaluate)
    : options_(options), state_(state), evaluate_(std::move(evaluate)) {
  // Without an injected evaluator the comparison search uses EvaluateFieldExpression.
  if (!evaluate_) evaluate_ = [](std::string_view e) { return EvaluateFieldExpression(e); };
}

// Columns not found keep a negative index; Accept checks `obr` and `nazev_kw` for this before
// using them.
void CatalogRecordFilter::Bind(const tables::MemTable& table) {
  col_.ean = table.FieldIndex("EAN");
  col_.skupina = table.FieldIndex("Skupina");
  col_.duplicita = table.FieldIndex("Duplicita");
  col_.videt = table.FieldIndex("VidetPolozkuOdb");
  col_.cena_e = table.FieldIndex("CenaE");
  col_.odmena = table.FieldIndex("Odmena");
  col_.barva_textu = table.FieldIndex("BarvaTextu");
  col_.barva_pozadi = table.FieldIndex("BarvaPozadi");
  col_.filtr = table.FieldIndex("Filtr");
  col_.filtr2 = table.FieldIndex("Filtr2");
  col_.ks = table.FieldIndex("ks");
  col_.nazev_kw = table.FieldIndex("NAZEV_KW");
  col_.obr = table.FieldIndex("OBR");
  // The searched column follows state_.search_field, so Bind has to run again whenever that field
  // changes. The name test ignores case, so the default "Nazev" counts as the name field.
  col_.search = table.FieldIndex(state_.search_field);
  search_is_name_ = text::EqualsIgnoringAsciiCase(state_.search_field, "NAZEV");
}

// An item with no codes is visible to everyone, and a customer with no codes sees no coded item.
// Otherwise any one shared code is enough, compared without case: item "A~b" is visible to a
// customer with {"B"}. The item list is cut at its first empty element, the same way
// SplitVisibilityCodes cuts the customer's list.
bool CatalogRecordFilter::VisibleToCustomer(std::string_view item_codes) const {
  if (item_codes.empty()) return true;
  const auto& mine = state_.customer_visibility_codes;
  if (mine.empty()) return false;
  size_t start = 0;
  while (start <= item_codes.size()) {
    const size_t end = std::min(item_codes.find('~', start), item_codes.size());
    if (end == start) break;
    const std::string_view code = item_codes.substr(start, end - start);
    for (const std::string& c : mine) {
      if (text::EqualsIgnoringAsciiCase(c, code)) return true;
    }
    start = end + 1;
  }
  return false;
}

// In comparison mode, a leading '=' means exact equality with the folded upper-case field text:
// "=ABC" accepts a field holding "abc". '<' and '>' pass the field text with the typed text
// appended to the evaluator. For example, "125,5" plus "<100" becomes "125,5<100", and the record
// is accepted only when the result is "1".
bool CatalogRecordFilter::SearchAccepts(const tables::MemTable& table, uint32_t row) {
  const CatalogFilterState& s = state_;
  const std::string& typed = s.search_text;
  if (s.comparison_selected && !typed.empty() &&
      (typed[0] == '<' || typed[0] == '>' || typed[0] == '=')) {
    if (typed[0] == '=') {
      // The typed text was folded and upper-cased, so the value is compared in the same form.
      scratch_.clear();
      AppendFoldedUpper(table.TextAt(row, col_.search), scratch_);
      return scratch_ == std::string_view(typed).substr(1);
    }
    const std::string result = evaluate_(table.TextAt(row, col_.search) + typed);
    if (result == kExpressionError) return true;  // an error keeps the earlier result
    return result == "1";
  }
  // Outside comparison mode, a name search reads NAZEV_KW as stored when that column exists. Any
  // other field is folded into scratch_, which is reused so records do not allocate. TextAt is
  // used only when the raw text is empty and the column exists.
  std::string_view compared;
  if (search_is_name_ && col_.nazev_kw >= 0) {
    compared = table.RawTextAt(row, col_.nazev_kw);
  } else {
    scratch_.clear();
    const std::string_view raw = table.RawTextAt(row, col_.search);
    if (!raw.empty() || col_.search < 0) {
      AppendFoldedUpper(raw, scratch_);
    } else {
      AppendFoldedUpper(table.TextAt(row, col_.search), scratch_);  // numbers and the like
    }
    compared = scratch_;
  }
  // Phrase mode has a single term, and the field must start with it. Word mode needs every term
  // somewhere in the field, in any order. Accept calls this only when search_terms is non-empty,
  // so front() always exists.
  if (s.phrase_mode) return compared.starts_with(s.search_terms.front());
  for (const std::string& term : s.search_terms) {
    if (compared.find(term) == std::string_view::npos) return false;
  }
  return true;
}

// The rewards view skips every other step and shows only items whose Odmena is 1. In the normal
// view each step runs only while `accept` is still true. unsearched_count grows just before the
// search step, so it counts what the view would show with an empty search box.
bool CatalogRecordFilter::Accept(const tables::MemTable& table, uint32_t row) {
  const CatalogFilterState& s = state_;
  bool accept = true;
  if (s.rewards_view) {
    accept = table.NumberAt(row, col_.odmena) == 1;
    if (accept) ++collection_.unsearched_count;
  } else {
    // 1. Membership.
    if (s.favourite_items.empty()) {
      // Favourites take precedence over groups. With no favourites, all-items mode keeps only
      // records whose Duplicita is 0, and group mode keeps records whose Skupina is in group_set.
      accept = s.all_items_mode ? table.NumberAt(row, col_.duplicita) == 0
                                : Contains(s.group_set, table.RawTextAt(row, col_.skupina));
    } else {
      accept = table.NumberAt(row, col_.duplicita) == 0 &&
               Contains(s.favourite_items, table.RawTextAt(row, col_.ean));
    }
    // 2. Hidden items.
    if (accept && options_.hide_customer_items) {
      accept = VisibleToCustomer(table.RawTextAt(row, col_.videt));
    }
    // 3. Zero prices.
    if (accept && options_.hide_zero_prices) accept = table.NumberAt(row, col_.cena_e) > 0;
    // 4. Reward items.
    if (accept &&
        (options_.points_version_1 || (options_.hide_rewards_in_all && s.all_items_mode))) {
      accept = table.NumberAt(row, col_.odmena) != 1;
    }
    // 5, 6. Legend colours.
    if (accept && !s.legend_text_colour.empty()) {
      accept = table.RawTextAt(row, col_.barva_textu) == s.legend_text_colour;
    }
    if (accept) {
      if (!s.legend_all_colours.empty()) {
        // Whole colours, not a search in their concatenation: an item without a background
        // colour would be found in any list, and "$00FFFF" inside "$00FFFF00".
        const std::string_view back = table.RawTextAt(row, col_.barva_pozadi);
        accept = std::find(s.legend_all_colours.begin(), s.legend_all_colours.end(), back) !=
                 s.legend_all_colours.end();
      } else if (!s.legend_back_colour.empty()) {
        accept = table.RawTextAt(row, col_.barva_pozadi) == s.legend_back_colour;
      }
    }
    // 7. Special filter codes.
    if (accept && !s.special_code.empty())
      accept = table.RawTextAt(row, col_.filtr) == s.special_code;
    if (accept && !s.special_code2.empty()) {
      accept = table.RawTextAt(row, col_.filtr2) == s.special_code2;
    }
    // 8. Stock only.
    if (accept && options_.stock_only_enabled && s.stock_only_checked) {
      accept = table.NumberAt(row, col_.ks) > 0;
    }
    // 10. The search text, which selects from what passed so far.
    if (accept) {
      ++collection_.unsearched_count;
      if (!s.search_terms.empty()) accept = SearchAccepts(table, row);
    }
  }
  // Collects the Filtr codes of shown items as a sorted list without duplicates: lower_bound finds
  // the insert point, and an equal code is not inserted twice. This runs in the rewards view too.
  if (accept && options_.alternative_lists && s.tree_drives_view) {
    const std::string_view code = table.RawTextAt(row, col_.filtr);
    if (!code.empty()) {
      auto& codes = collection_.visible_filter_codes;
      const auto at = std::lower_bound(codes.begin(), codes.end(), code, std::less<>());
      if (at == codes.end() || *at != code) codes.emplace(at, code);
    }
  }
  // Only when counting is off is the count kept here; otherwise ShowCount takes the table's
  // visible row count instead.
  if (accept && options_.counting_off) ++collection_.visible_count;
  // Picture states -2 and -3 count as local pictures for the "Obrázky (%d)" caption.
  if (accept && col_.obr >= 0) {
    const double picture = table.NumberAt(row, col_.obr);
    if (picture == -2 || picture == -3) ++collection_.visible_pictures;
  }
  return accept;
}

// --- Search terms --------------------------------------------------------------------------

void BuildSearchTerms(std::string_view folded_text, const SearchModeSettings& mode, int button,
                      std::vector<std::string>& terms, bool& phrase_mode) {
  terms.clear();
  phrase_mode = false;
  // Mode 2 takes its mode from the selected button. When the button is out of 0..5, or neither
  // flag is set for it, the mode becomes -1 and no terms are built, so the search text filters
  // nothing. The words flag wins when both flags are set. Any mode other than 0, 1 or 2 also
  // builds no terms.
  int effective = mode.filtrovani;
  if (effective == 2) {
    effective = -1;
    if (button >= 0 && button < 6) {
      const auto b = static_cast<size_t>(button);
      if (mode.words_for_button[b]) {
        effective = 0;
      } else if (mode.phrase_for_button[b]) {
        effective = 1;
      }
    }
  }
  if (effective == 0) {
    terms = SplitWords(folded_text);
  } else if (effective == 1) {
    terms.emplace_back(folded_text);
    phrase_mode = true;
  }
}

// --- CatalogFilter -------------------------------------------------------------------------

CatalogFilter::CatalogFilter(const text::MessageCatalogue& messages,
                             FieldExpressionEvaluator evaluate)
    : messages_(messages), record_filter_(options_, state_, std::move(evaluate)) {}

// The predicate refers to this object, so this object must stay alive and at the same address for
// as long as the table may filter.
void CatalogFilter::Attach(tables::MemTable& data) {
  record_filter_.Bind(data);
  data.SetFilterPredicate(
      [this](const tables::RowView& row) { return record_filter_.Accept(row.table(), row.row()); });
}

void CatalogFilter::Refilter(tables::MemTable& data) {
  record_filter_.Bind(data);
  data.SetFiltered(true);
}

// Each "%s" or "%d" takes the next argument, in order. Places left over once the arguments run out
// stay as literal text, and unused arguments are dropped. For example, "%s (%d)" with
// {"Nářadí","12"} gives "Nářadí (12)".
std::string FillPlaces(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd') &&
        next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// With counting off there is no count to show, so the text invites a click instead. For a named
// view with search text, name "Vrtačky", 3 visible and 45 unsearched give "Vrtačky (Výběr 3/45)".
// A group_set of 4 adds ".  Zobrazeno zboží z podskupin (3).", because one entry is left out of
// the subgroup count.
std::string CatalogFilter::CountCaption(const std::string& name, int64_t visible,
                                        bool has_search_text) const {
  if (options_.counting_off) {
    return messages_.LookupText("ZjistiKsPolozek",
                                "Kliknutím sem se zobrazí počet zobrazených položek.");
  }
  const std::string count = std::to_string(visible);
  // A selection is counted out of what the same view shows without the search text.
  const std::string loaded = std::to_string(record_filter_.collection().unsearched_count);
  std::string caption;
  if (!state_.favourite_items.empty() || (!state_.all_items_mode && !name.empty())) {
    caption = has_search_text ? FillPlaces(messages_.LookupText("SelectionS", "%s (Výběr %d/%d)"),
                                           {name, count, loaded})
                              : FillPlaces("%s (%d)", {name, count});
  } else if (has_search_text) {
    caption = FillPlaces(messages_.LookupText("PriceListFilter", "Výběr z ceníku (%d/%d)"),
                         {count, loaded});
  } else {
    caption =
        FillPlaces(messages_.LookupText("PriceListItems", "Položky ceníku (%d), Obrázky (%d)"),
                   {count, std::to_string(record_filter_.collection().visible_pictures)});
  }
  if (state_.group_set.size() > 1) {
    caption +=
        ".  " + FillPlaces(messages_.LookupText("SubGroups", "Zobrazeno zboží z podskupin (%d)."),
                           {std::to_string(state_.group_set.size() - 1)});
  }
  return caption;
}

ApplyOutcome CatalogFilter::Apply(tables::MemTable& data, const ApplyInputs& inputs) {
  Trace("ZmenFiltr - zacatek");
  ApplyOutcome out;
  const bool all_items = TakeSearchInputs(inputs);
  out.all_items_checked = all_items;
  RefilterGroups(data, inputs, all_items, out);
  ShowCount(data, inputs, all_items, out);
  // 13. The current-record handler is the window's.
  Trace("ZmenFiltr - pred DataAfterScroll");
  Trace("ZmenFiltr - po DataAfterScroll - konec");
  return out;
}

// visible_count is reset only when this filter does the counting. The filter codes are cleared
// under the same condition under which Accept adds to them, so they are never left half-collected.
bool CatalogFilter::TakeSearchInputs(const ApplyInputs& inputs) {
  FilterCollection& collected = record_filter_.collection();
  // 1. Without counting the record filter counts.
  if (options_.counting_off) collected.visible_count = 0;
  collected.unsearched_count = 0;
  collected.visible_pictures = 0;
  // 2, 3, 4. The search terms.
  state_.search_text = FoldUpper(inputs.search_box_text);
  if (options_.alternative_lists && state_.tree_drives_view) collected.visible_filter_codes.clear();
  BuildSearchTerms(state_.search_text, search_mode_, inputs.selected_button, state_.search_terms,
                   state_.phrase_mode);
  Trace("ZmenFiltr - 1");
  // 5. No tree or no selection: all items.
  bool all_items = inputs.all_items_checked;
  // With no usable tree or no selected node, all items are forced on, and the outcome reports this
  // so the window can check `VseR`.
  if (inputs.tree == nullptr || inputs.tree->Empty() || !inputs.selected_node) all_items = true;
  // 6. The searched field.
  if (!inputs.search_field.empty()) state_.search_field = inputs.search_field;
  state_.comparison_selected = inputs.comparison_selected;
  return all_items;
}

void CatalogFilter::RefilterGroups(tables::MemTable& data, const ApplyInputs& inputs,
                                   bool all_items, ApplyOutcome& out) {
  // 7. Groups.
  Trace("ZmenFiltr - DisableControls");
  // BeginUpdate and EndUpdate bracket the group change, the refilter and the cursor move as one
  // update.
  data.BeginUpdate();
  state_.all_items_mode = all_items;
  state_.group_set = inputs.tree ? BuildGroupSet(*inputs.tree, inputs.selected_node, all_items)
                                 : std::vector<std::string>{};
  out.subgroups = state_.group_set.size() > 1 ? static_cast<int>(state_.group_set.size() - 1) : 0;
  // Remember the item the cursor is on, to come back to it.
  std::optional<std::pair<std::string, std::string>> current;
  // The EAN and Skupina of the current row are saved now, before the refilter moves the cursor, so
  // the same record can be located again afterwards.
  if (auto row = data.CurrentRow()) {
    current.emplace(data.AsString("EAN"), data.AsString("Skupina"));
  }
  // 8. Refilter.
  Trace("ZmenFiltr - pred data refresh");
  // Bind runs again because TakeSearchInputs may have changed the searched field.
  record_filter_.Bind(data);
  data.SetFiltered(true);
  Trace("ZmenFiltr - po data Refresh");
  Trace("ZmenFiltr - Filtered");
  // 9. Back to the earlier item when nothing is searched.
  if (state_.search_text.empty()) {
    const bool found = current && data.Locate("EAN;Skupina", {tables::Value{current->first},
                                                              tables::Value{current->second}});
    if (!found) {
      data.First();
      out.go_to_first_record = true;
    }
  }
  data.EndUpdate();
}

void CatalogFilter::ShowCount(const tables::MemTable& data, const ApplyInputs& inputs,
                              bool all_items, ApplyOutcome& out) {
  // 10. Counting.
  Trace("ZmenFiltr - pred RecordCount");
  out.visible_count = options_.counting_off ? record_filter_.collection().visible_count
                                            : static_cast<int64_t>(data.VisibleRows().size());
  Trace("ZmenFiltr - po RecordCount");
  Trace("ZmenFiltr - EnableControls");
  // 11. Grid or the "not found" panel.
  const bool has_text = !inputs.search_box_text.empty();
  // With counting off there is no count, so the grid is shown when the current row exists and has
  // an EAN.
  out.show_grid = options_.counting_off ? (data.CurrentRow() && !data.AsString("EAN").empty())
                                        : out.visible_count > 0;
  if (!out.show_grid) NotFoundTexts(has_text, out);
  // 12. The count caption.
  const bool favourites = !state_.favourite_items.empty();
  if (favourites) Trace("ZmenFiltr - Oblibene polozky - zacatek");
  // The caption name is the favourites caption, else the selected node's caption when a group is
  // shown; in all-items mode it is empty.
  std::string name = favourites ? inputs.favourites_caption
                     : (!all_items && inputs.tree && inputs.selected_node)
                         ? inputs.tree->Node(*inputs.selected_node).caption
                         : std::string();
  // The special filter label is appended only to a non-empty name, and only while a special code
  // is active.
  if (!name.empty() && (!state_.special_code.empty() || !state_.special_code2.empty()) &&
      !inputs.special_filter_label.empty()) {
    name += ", " + inputs.special_filter_label;
  }
  out.count_caption = CountCaption(name, out.visible_count, has_text);
  if (favourites) Trace("ZmenFiltr - Oblibene polozky - konec");
}

// The panel shown instead of the grid: nothing found for the typed text, or an empty group.
void CatalogFilter::NotFoundTexts(bool has_text, ApplyOutcome& out) const {
  if (has_text) {
    out.not_found_caption =
        messages_.LookupText("NoItemsFoundC", "Pro daná kritéria nebyly nalezeny žádné záznamy.");
    out.not_found_text = messages_.LookupText(
        "NoItemsFoundT",
        "Ujistěte se prosím, že se nacházíte ve správné skupině a že jste vyhledávací text "
        "zadali správně. Pokud chcete prohledávat celý ceník, klepněte na přepínač Vše na "
        "panelu Zobrazit.");
  } else {
    out.not_found_caption =
        messages_.LookupText("NoItemsInGroupC", "Vybraná skupina neobsahuje žádné položky.");
    out.not_found_text = messages_.LookupText(
        "NoItemsInGroupT",
        "Vyberte prosím jinou skupinu. Pokud chcete prohledávat celý ceník, klepněte na "
        "přepínač Vše na panelu Zobrazit.");
  }
}

}  // namespace mirvo::catalog

// The catalogue of the main window as one object: the price-list tables and their loading, the
// group tree with the radio buttons, the catalogue filter, the search box, the colour legend,
// the alternative filter lists and the search history. The window calls its operations from its
// events and timers and then shows `view()`; the start-up hooks call LoadPriceList,
// BuildGroupTree and SetUpFilterAndLegend. Nothing here knows a widget.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog_filter.h"
#include "catalog/filter_lists.h"
#include "catalog/group_tree.h"
#include "catalog/legend.h"
#include "catalog/price_grid_columns.h"
#include "catalog/price_list_loader.h"
#include "catalog/price_tables.h"
#include "catalog/search_box.h"
#include "catalog/search_history.h"
#include "config/customer_profile.h"
#include "config/modes.h"
#include "config/program_folder.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "securefile/securefile.h"
#include "text/messages.h"
#include "text/user_prompts.h"

namespace mirvo::catalog {

// What the catalogue works with; every reference outlives the session.
struct CatalogEnvironment {
  const securefile::SecureFiles& files;
  const config::ProgramFolder& folder;
  const text::MessageCatalogue& messages;
  text::UserPrompts& prompts;
  config::SupplierConfig& supplier;  // the default search buttons are written into it
  const config::CustomerProfile& profile;
  config::SettingsFile& settings;  // mirvo.ini (the customer's legend choice is written there)
  config::Role role = config::Role::Klient;
  std::function<std::chrono::year_month_day()> today;  // empty: the system's date
  // The step traces of the time measurement (`MereniCasu.log`); empty: none.
  std::function<void(std::string_view)> trace;
  // The diagnostic copies of the price-list files read; empty: none.
  std::function<void(const fs::path&, const std::vector<std::string>&)> dump_list;
  // A line for the error log (a failure the catalogue survives); empty: none.
  std::function<void(std::string_view)> error_log;
};

// What the window shows of the catalogue, after every operation.
struct CatalogView {
  GroupRadio radio = GroupRadio::All;  // the checked radio button
  std::optional<int> selected_node;    // the group tree's selection
  std::string search_text;             // `FiltrE`
  int selected_button = 0;             // the search button (0-based; -1 none)
  bool stock_only = false;             // `JenSklademCB`
  size_t list_a_line = 0;              // the current line of list A and of list B
  size_t list_b_line = 0;
  ApplyOutcome outcome;     // count caption, grid or "not found" panel of the last filter pass
  bool focus_grid = false;  // the operation moves the focus to the price list
};

// The search dialogs' choices (both dialogs; `field` only for the goods).
struct SearchRequest {
  std::string text;
  MatchMode mode = MatchMode::Contains;
  int start_point = 1;  // 1 from the start, 2 after the selection / the current item
  bool fold = true;     // "Odstranit diakritiku"
  GoodsField field = GoodsField::All;
};

class CatalogSession {
 public:
  explicit CatalogSession(CatalogEnvironment environment);
  CatalogSession(const CatalogSession&) = delete;
  CatalogSession& operator=(const CatalogSession&) = delete;

  // --- The start-up steps -------------------------------------------------------------------
  // The role is decided after the session exists (start-up step 13).
  void SetRole(config::Role role) { env_.role = role; }
  // `CreatePriceTables` (start-up step 8).
  void CreateTables();
  // `LoadSideTables` and `LoadPriceList` with their messages, then the catalogue filter. A price
  // list that cannot be read or converted is an error box, and the status never says "Data
  // načtena." then. `status` hears the status texts and progress.
  LoadResult LoadPriceList(const ProgressCallback& status = {});
  // `LoadGroupTree`; the selection is lost. A depth jump comes back for the error log.
  Status BuildGroupTree();
  // The filter options, the search box and its buttons, the legend and the alternative lists
  // from the configuration and the settings; then the filter is applied.
  void SetUpFilterAndLegend();

  // --- What the window shows ----------------------------------------------------------------
  const CatalogView& view() const { return view_; }
  // Whether the last operations asked for the focus on the price list; asking clears it.
  bool TakeFocusRequest() { return std::exchange(view_.focus_grid, false); }
  PriceTables& tables() { return tables_; }
  tables::MemTable& data() { return tables_.data; }
  const PriceListState& price_list() const { return price_list_; }
  const GroupTreeState& groups() const { return groups_; }
  CatalogFilter& filter() { return filter_; }
  const SearchBox* search_box() const { return search_box_.get(); }
  const Legend* legend() const { return legend_.get(); }
  bool legend_visible() const;
  // `LegendaHideA`: the customer hides or shows the colour legend. The profile's `SkrytLegendu`
  // is the start; the customer's own choice is kept in mirvo.ini and wins from then on.
  void ToggleLegend();
  bool legend_hidden() const;
  // The command's caption for the current state: "Skrýt panel s legendou" or "Zobrazit panel s
  // legendou".
  std::string LegendToggleCaption() const;
  const FilterList* list_a() const { return list_a_.get(); }  // null without `FiltrovatFiltr`
  const FilterList* list_b() const { return list_b_.get(); }
  const SearchHistory& history() const { return history_; }
  // The picture folder in force: the user's `PicDir` (relative to the program folder), else
  // "Pic" of the program folder (it may not exist: then no picture is local).
  fs::path PictureFolder();
  // The price-list settings as the configuration gives them now (picture naming and folder).
  PriceListSettings CurrentSettings() { return Context().settings; }
  // The picture file name (lower case, see catalog::PictureFileName) of physical row `row` of
  // `Data`; empty when the item has none.
  std::string PictureFileNameOf(uint32_t row);
  // The same for every physical row of `Data`, with the settings read once.
  std::vector<std::string> PictureFileNames();
  // The price-list grid's columns for the current role and VAT switch.
  std::vector<tables::GridColumn> PriceGridColumns();
  // The order grid's columns by the same rules.
  std::vector<tables::GridColumn> OrderGridColumns();
  // The caption of a search button (translated) and its hint.
  std::string ButtonCaption(int button) const;
  // The typing delay; nullopt = no delay timer (`Prodleva` 21).
  std::optional<std::chrono::milliseconds> TypingDelay() const;
  // Reads `Prodleva` from the settings again (after the configuration dialog wrote them).
  void ReadTypingDelay();

  // --- Group tree and radio buttons ---------------------------------------------------------
  // `SelectGroupNode`: a selection in the tree (nullopt: the selection was removed).
  void SelectGroup(std::optional<int> node);
  // A click on `VseR`, `SkupinyR`, `AkceR` or `NovinkyR`.
  void SelectRadio(GroupRadio radio);

  // --- The search box -----------------------------------------------------------------------
  void SearchTextChanged(std::string text, std::chrono::steady_clock::time_point now);
  // The window's timer: true when the delayed event ran (the filter was applied).
  bool SearchTick(std::chrono::steady_clock::time_point now);
  // Enter in the box: a pending text is searched at once (also without a delay timer).
  void SearchEnter();
  // Esc in the box: the text is emptied and the filter applied at once.
  void ClearSearch();
  void SearchButtonClicked(int button);
  void StockOnlyChanged(bool checked);
  // A character typed into the grid; true when the search box took it (the window moves the
  // focus there with the new text).
  bool TypedIntoGrid(char32_t ch, std::chrono::steady_clock::time_point now);
  bool PassKeyToGrid() const { return search_box_ && search_box_->PassKeyToGrid(); }
  // The one-time all-goods question is still to come; the window asks it through
  // AskAllGoodsBeforeTyping on the first key typed into the box (or into the grid, which starts a
  // search), before the key is taken, and then delivers that key.
  bool AllGoodsQuestionDue() const { return search_box_ && search_box_->AllGoodsQuestionDue(); }
  // Asks it; "Ano" checks `VseR` (and applies the filter) at once.
  void AskAllGoodsBeforeTyping();

  // --- Legend and lists ---------------------------------------------------------------------
  void LegendClicked(int index);
  void LegendToggleAll();
  void ListAPicked(size_t line);
  void ListBPicked(size_t line);
  // Ctrl+A in a list.
  void ResetLists();

  // --- The search dialogs (mirvo.fnd) ---------------------------------------------------------
  // `SearchGroups`: selects the first matching node (and applies the filter); "GroupNotFound"
  // otherwise. `find_next` continues after the selection.
  std::optional<int> SearchGroups(const SearchRequest& request, bool find_next);
  // `SearchGoods` on the price list: moves the cursor to the first matching visible record after
  // the current one; "GoodsNotFound" otherwise.
  std::optional<size_t> SearchGoods(const SearchRequest& request, bool find_next);
  // "Hledat v objednávce": the same on the order's lines (`Obj`); "GoodsNotFound" speaks of the
  // order.
  std::optional<size_t> SearchOrder(const SearchRequest& request, bool find_next);
  // The request the last "Najít" stored, for "Hledat dále" (F3).
  const std::optional<SearchRequest>& last_group_search() const { return last_group_search_; }
  const std::optional<SearchRequest>& last_goods_search() const { return last_goods_search_; }
  // Whether that request searched the order.
  bool last_goods_search_in_order() const { return last_goods_search_in_order_; }

  // `ApplyCatalogFilter` with the window's current state.
  void Apply();

 private:
  PriceListContext Context();
  void Trace(std::string_view step) const;
  void ApplySearchEvent(const SearchEventResult& result);
  std::optional<size_t> SearchGoodsIn(tables::MemTable& data, bool in_order,
                                      const SearchRequest& request, bool find_next);
  void ClearAllItemsState();
  void EmptySearchText();
  void RebuildListA();
  std::string SpecialFilterLabel() const;
  void RememberSearch(std::string_view section, const std::string& prepared);

  CatalogEnvironment env_;
  PriceTables tables_;
  PriceListState price_list_;
  GroupTreeState groups_;
  CatalogFilter filter_;
  std::unique_ptr<SearchBox> search_box_;
  std::unique_ptr<Legend> legend_;
  std::unique_ptr<FilterList> list_a_;
  std::unique_ptr<FilterList> list_b_;
  SearchHistory history_;
  CatalogView view_;
  bool attached_ = false;  // the record filter is installed on `Data`
  bool tables_created_ = false;
  bool refresh_list_a_ = false;  // the tree or `VseR` changed: list A shows the new codes
  std::optional<SearchRequest> last_group_search_;
  std::optional<SearchRequest> last_goods_search_;
  bool last_goods_search_in_order_ = false;
  std::optional<bool> legend_hidden_override_;  // the choice mirvo.ini did not take
};

}  // namespace mirvo::catalog

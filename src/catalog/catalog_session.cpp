#include "catalog/catalog_session.h"

#include <algorithm>
#include <unordered_map>

#include "catalog/search_text.h"
#include "text/ascii.h"
#include "text/files.h"

namespace mirvo::catalog {

namespace {

constexpr std::string_view kSetup = "Setup";
// The customer's own choice of `LegendaHideA`, under the profile's name for the same flag.
constexpr std::string_view kLegendHiddenKey = "SkrytLegendu";
constexpr std::string_view kOdberatel = "Odberatel";

std::chrono::year_month_day SystemToday() {
  return std::chrono::year_month_day{
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
}

}  // namespace

CatalogSession::CatalogSession(CatalogEnvironment environment)
    : env_(std::move(environment)), filter_(env_.messages) {}

PriceListContext CatalogSession::Context() {
  PriceListContext context(env_.files, env_.folder, env_.messages, env_.prompts);
  context.dump_list = env_.dump_list;
  context.error_log = env_.error_log;
  PriceListSettings& s = context.settings;
  if (env_.role == config::Role::Dealer) {
    // A dealer's rules from the start: the supplier's dealer keys, and the customer's record of
    // `OdbData` once the side tables are loaded. The customer and the band come with the
    // customer selection; until one is chosen there is no customer record (no discount, VAT as
    // the supplier says) and the first band.
    s = DealerPriceListSettings(env_.supplier, env_.profile, tables_.odb_data, {}, 1);
  } else {
    s = KlientPriceListSettings(env_.supplier, env_.profile);
    // A Klient's own id: the side tables (payment methods, history) keep this customer's rows.
    s.current_customer_id = env_.settings.ReadString(kOdberatel, "ID");
  }
  s.today = env_.today ? env_.today() : SystemToday();
  s.language_code = env_.messages.LanguageCode().empty() ? "CZ" : env_.messages.LanguageCode();
  text::AsciiUpperInPlace(s.language_code);
  s.pictures_off = env_.settings.ReadFlag(kOdberatel, "ObrazkyZakaz");
  // The picture folder the user chose, else Pic in the program folder.
  const std::string chosen = env_.settings.ReadString(kOdberatel, "PicDir");
  if (!chosen.empty()) {
    const fs::path path(chosen);
    s.picture_folder = path.is_absolute() ? path : env_.folder.Root() / path;
  } else {
    s.picture_folder = env_.folder.ResolveOrEmpty("Pic");
  }
  return context;
}

fs::path CatalogSession::PictureFolder() { return Context().settings.picture_folder; }

std::string CatalogSession::PictureFileNameOf(uint32_t row) {
  return catalog::PictureFileNameOf(Context().settings, tables_.data, row);
}

std::vector<std::string> CatalogSession::PictureFileNames() {
  const PriceListContext context = Context();
  std::vector<std::string> names;
  names.reserve(tables_.data.TotalRowCount());
  for (uint32_t row = 0; row < tables_.data.TotalRowCount(); ++row) {
    names.push_back(catalog::PictureFileNameOf(context.settings, tables_.data, row));
  }
  return names;
}

std::vector<tables::GridColumn> CatalogSession::PriceGridColumns() {
  return catalog::PriceGridColumns(env_.supplier, env_.role, Context().settings.vat_applies);
}

std::vector<tables::GridColumn> CatalogSession::OrderGridColumns() {
  return catalog::OrderGridColumns(env_.supplier, Context().settings.vat_applies);
}

void CatalogSession::CreateTables() {
  const PriceListContext context = Context();
  CreatePriceTables(context, tables_);
  tables_created_ = true;
  attached_ = false;
}

LoadResult CatalogSession::LoadPriceList(const ProgressCallback& status) {
  if (!tables_created_) CreateTables();
  PriceListContext context = Context();
  LoadSideTables(context, tables_, price_list_);
  // The dealer's settings read the customer table, which has just been loaded.
  if (env_.role == config::Role::Dealer) context.settings = Context().settings;

  // A price list that exists but does not open is no empty price list: it is an error, and the
  // status must not then say "Data načtena.".
  bool failed = false;
  if (price_list_.price_list_unreadable) {
    failed = true;
    env_.prompts.ShowTyped(env_.messages.LookupText("ErrorData", "Chyba při otevírání dat."),
                           text::MessageType::Error);
  }
  // The customer's codes for hidden items (a dealer's come with the customer selection).
  filter_.state().customer_visibility_codes =
      env_.role == config::Role::Klient
          ? SplitVisibilityCodes(env_.profile.Value("ZobrazitPolozkyOdberateli"))
          : std::vector<std::string>{};
  filter_.state().search_terms.clear();

  // The loader's closing status ("Data načtena.", reported with no progress) is held back until
  // the outcome is known; a faulty line has been shown as a box by the loader itself.
  std::string final_status;
  context.progress = [&](std::string_view text, int64_t position, int64_t total) {
    if (position == 0 && total == 0) {
      final_status = std::string(text);
    } else if (status) {
      status(text, position, total);
    }
  };
  LoadResult result = catalog::LoadPriceList(context, tables_, price_list_);
  if (result.outcome != LoadOutcome::Loaded) failed = true;
  if (!failed && status && !final_status.empty()) status(final_status, 0, 0);

  if (!attached_) {
    filter_.Attach(tables_.data);
    attached_ = true;
  }
  // Even after a faulty line the records read so far are shown through the catalogue filter,
  // so that the grid never shows second listings or hidden items.
  Apply();
  return result;
}

Status CatalogSession::BuildGroupTree() {
  const int previous = groups_.roots.first_group;
  groups_ = LoadGroupTree(env_.files, env_.folder, env_.messages, env_.prompts, previous);
  // The icons follow the supplier configuration, which is applied before the tree is built.
  if (auto icons = LoadGroupIcons(env_.files, env_.folder, env_.supplier)) {
    groups_.icons = std::make_shared<const GroupIconGrid>(std::move(*icons));
  }
  view_.selected_node.reset();
  view_.radio = GroupRadio::All;
  filter_.state().tree_drives_view = false;
  refresh_list_a_ = true;
  return groups_.load_error;
}

void CatalogSession::SetUpFilterAndLegend() {
  const config::SupplierConfig& supplier = env_.supplier;
  CatalogFilterOptions& o = filter_.options();
  o.hide_customer_items = supplier.KlientFlag("SkrytPolozkyOdberateli");
  o.hide_zero_prices = supplier.KlientFlag("NulCenaSkryt") || env_.profile.HideZeroPrices();
  o.hide_rewards_in_all = supplier.KlientFlag("FiltrovatOdmeny");
  o.stock_only_enabled = supplier.KlientFlag("JenSklademCB");
  o.counting_off = supplier.KlientFlag("NepocitatPolozky");
  o.alternative_lists = supplier.KlientFlag("FiltrovatFiltr");

  SearchModeSettings& mode = filter_.search_mode();
  mode.filtrovani = static_cast<int>(env_.settings.ReadInteger(kSetup, "Filtrovani", 0));
  for (size_t n = 0; n < 6; ++n) {
    const std::string number = std::to_string(n + 1);
    mode.words_for_button[n] = env_.settings.ReadFlag(kSetup, "FiltrSpecRBA" + number);
    mode.phrase_for_button[n] = env_.settings.ReadFlag(kSetup, "FiltrSpecRBB" + number);
  }

  SearchBox::Settings box;
  box.buttons = config::SearchFilters(env_.supplier);
  box.prodleva = env_.settings.ReadInteger(kSetup, "Prodleva", 5);
  box.automatic_switching = supplier.Klient("FiltrManual") != "1";
  box.ask_all_goods = !env_.settings.ReadFlag(kOdberatel, "NefiltrovatSkupiny");
  box.select_first = env_.settings.ReadFlag(kSetup, "SelectFirst");
  box.keys_pass_at_once = supplier.KlientFlag("FiltrKlavesaHned");
  const std::string kept_text = search_box_ ? search_box_->text() : std::string();
  search_box_ = std::make_unique<SearchBox>(std::move(box), env_.messages, env_.prompts);
  if (!kept_text.empty()) search_box_->TextChanged(kept_text, {});
  view_.selected_button = search_box_->selected_button();

  legend_ = std::make_unique<Legend>(ParseLegend(supplier.Section("Legenda")), env_.messages);
  legend_->Clear(filter_.state());
  filter_.state().legend_all_colours.clear();

  list_a_.reset();
  list_b_.reset();
  if (o.alternative_lists) {
    std::string all = supplier.Klient("FiltrLBVse");
    if (all.empty()) all = env_.messages.LookupWord("Vše");
    list_a_ = std::make_unique<FilterList>(ParseFilterList(supplier.Section("Filtr")), all);
    list_b_ = std::make_unique<FilterList>(ParseFilterList(supplier.Section("Filtr2")),
                                           env_.messages.LookupWord("Vše"));
  }
  view_.list_a_line = 0;
  view_.list_b_line = 0;
  filter_.state().special_code.clear();
  filter_.state().special_code2.clear();
  refresh_list_a_ = true;  // the new list A shows the codes of the current selection

  history_.Load(env_.files, env_.folder);
  if (!attached_ && tables_.data.FieldCount() > 0) {
    filter_.Attach(tables_.data);
    attached_ = true;
  }
  Apply();
}

bool CatalogSession::legend_visible() const {
  return legend_ && legend_->Visible(legend_hidden());
}

bool CatalogSession::legend_hidden() const {
  if (legend_hidden_override_) return *legend_hidden_override_;
  const std::string chosen = env_.settings.ReadString(kSetup, kLegendHiddenKey);
  return chosen.empty() ? env_.profile.HideLegend() : chosen == "1";
}

void CatalogSession::ToggleLegend() {
  const bool hide = !legend_hidden();
  // A settings file that cannot be written keeps the choice for this run only: the bar still
  // follows the click.
  if (!env_.settings.WriteString(kSetup, kLegendHiddenKey, hide ? "1" : "0")) {
    legend_hidden_override_ = hide;
  } else {
    legend_hidden_override_.reset();
  }
  // A hidden bar filters nothing: nobody could see or end its colour filter.
  if (hide && legend_ && (legend_->active() || legend_->all_on())) {
    (void)legend_->Clear(filter_.state());
    Apply();
  }
}

std::string CatalogSession::LegendToggleCaption() const {
  return legend_hidden() ? env_.messages.LookupText("ShowLegendaPanel", "Zobrazit panel s legendou")
                         : env_.messages.LookupText("HideLegendaPanel", "Skrýt panel s legendou");
}

std::string CatalogSession::ButtonCaption(int button) const {
  if (!search_box_ || button < 0 ||
      static_cast<size_t>(button) >= search_box_->settings().buttons.size()) {
    return {};
  }
  return env_.messages.LookupWord(
      search_box_->settings().buttons[static_cast<size_t>(button)].caption);
}

std::optional<std::chrono::milliseconds> CatalogSession::TypingDelay() const {
  return SearchDelay(search_box_ ? search_box_->settings().prodleva
                                 : env_.settings.ReadInteger(kSetup, "Prodleva", 5));
}

void CatalogSession::ReadTypingDelay() {
  if (search_box_) search_box_->SetProdleva(env_.settings.ReadInteger(kSetup, "Prodleva", 5));
}

// --- ApplyCatalogFilter --------------------------------------------------------------------

std::string CatalogSession::SpecialFilterLabel() const {
  const std::string configured = env_.supplier.Klient("FiltrInfoTopPol");
  if (!configured.empty()) return configured;
  std::string label;
  auto add = [&](const FilterList* list, size_t line) {
    if (list == nullptr || line == 0 || line >= list->Lines().size()) return;
    if (!label.empty()) label += ", ";
    label += list->Lines()[line];
  };
  add(list_a_.get(), view_.list_a_line);
  add(list_b_.get(), view_.list_b_line);
  return label;
}

void CatalogSession::Trace(std::string_view step) const {
  if (env_.trace) env_.trace(step);
}

void CatalogSession::Apply() {
  if (tables_.data.FieldCount() == 0) return;
  Trace("ZmenFiltr - zacatek");
  if (!attached_) {
    filter_.Attach(tables_.data);
    attached_ = true;
  }
  ApplyInputs in;
  in.search_box_text = view_.search_text;
  in.tree = groups_.tree.Empty() ? nullptr : &groups_.tree;
  in.selected_node = view_.selected_node;
  in.all_items_checked = view_.radio == GroupRadio::All;
  in.selected_button = search_box_ ? search_box_->selected_button() : 0;
  in.search_field = search_box_ ? search_box_->SearchField() : std::string("Nazev");
  in.comparison_selected = search_box_ && search_box_->ComparisonSelected();
  in.special_filter_label = SpecialFilterLabel();
  filter_.state().stock_only_checked = view_.stock_only;
  // The steps of one filter pass as the time measurement has always named them; the grid's
  // refresh and the record count happen inside the pass.
  Trace("ZmenFiltr - 1");
  Trace("ZmenFiltr - DisableControls");
  Trace("ZmenFiltr - pred data refresh");
  view_.outcome = filter_.Apply(tables_.data, in);
  Trace("ZmenFiltr - po data Refresh");
  Trace("ZmenFiltr - Filtered");
  Trace("ZmenFiltr - pred RecordCount");
  Trace("ZmenFiltr - po RecordCount");
  Trace("ZmenFiltr - EnableControls");
  if (view_.outcome.all_items_checked) view_.radio = GroupRadio::All;
  view_.selected_button = in.selected_button;
  // List A follows the tree (and `VseR`) only: a click in a list, a legend button or a search
  // narrows the grid, and the list must keep offering the group's other codes.
  if (list_a_ && refresh_list_a_) {
    RebuildListA();
    refresh_list_a_ = false;
  }
  Trace("ZmenFiltr - pred DataAfterScroll");
  Trace("ZmenFiltr - po DataAfterScroll - konec");
}

void CatalogSession::RebuildListA() {
  const std::string kept = view_.list_a_line < list_a_->Lines().size()
                               ? list_a_->Lines()[view_.list_a_line]
                               : std::string();
  list_a_->Rebuild(filter_.collection().visible_filter_codes, filter_.state().all_items_mode);
  // The chosen line stays chosen while it is still offered.
  const auto& lines = list_a_->Lines();
  const auto at = std::find(lines.begin() + 1, lines.end(), kept);
  view_.list_a_line =
      view_.list_a_line > 0 && at != lines.end() ? static_cast<size_t>(at - lines.begin()) : 0;
}

// --- Group tree and radio buttons ------------------------------------------------------------

void CatalogSession::ClearAllItemsState() {
  CatalogFilterState& s = filter_.state();
  if (legend_) {
    ClearForAllItems(s, *legend_);
  } else {
    s.special_code.clear();
  }
  if (list_a_) view_.list_a_line = 0;
  s.favourite_items.clear();
  s.tree_drives_view = false;
  view_.selected_node.reset();
  view_.radio = GroupRadio::All;
  refresh_list_a_ = true;
}

void CatalogSession::EmptySearchText() {
  view_.search_text.clear();
  if (search_box_) {
    search_box_->TextChanged({}, {});
    (void)search_box_->Tick(std::chrono::steady_clock::time_point::max());  // nothing pending
    search_box_->RunEvent(SearchEventSource::Button, -1);
  }
}

void CatalogSession::SelectGroup(std::optional<int> node) {
  if (node && (*node < 0 || *node >= groups_.tree.Count())) node.reset();
  CatalogFilterState& s = filter_.state();
  // 1.
  s.tree_drives_view = true;
  s.favourite_items.clear();
  if (legend_) legend_->Clear(s);
  view_.selected_node = node;
  // 2, 3.
  bool empty_text = false;
  const std::optional<GroupRadio> special =
      node ? std::optional<GroupRadio>(RadioForNode(*node, groups_.tree, groups_.roots))
           : std::nullopt;
  if (special && *special != GroupRadio::Groups) {
    view_.radio = *special;
    empty_text = true;
  } else if (view_.radio == GroupRadio::Groups || !node) {
    if (view_.radio != GroupRadio::All) {
      tables_.data.First();
      empty_text = true;
    }
  } else {
    view_.radio = GroupRadio::Groups;
    empty_text = true;
  }
  // 4.
  if (empty_text) EmptySearchText();
  if (list_a_) {
    s.special_code.clear();
    view_.list_a_line = 0;
  }
  refresh_list_a_ = true;
  Apply();
}

void CatalogSession::SelectRadio(GroupRadio radio) {
  view_.focus_grid = true;
  if (radio == GroupRadio::All) {
    ClearAllItemsState();
    Apply();
    return;
  }
  const std::optional<int> node = NodeForRadio(radio, groups_.tree, groups_.roots);
  if (!node) return;
  view_.radio = radio;
  SelectGroup(node);
}

// --- The search box ----------------------------------------------------------------------------

void CatalogSession::SearchTextChanged(std::string text,
                                       std::chrono::steady_clock::time_point now) {
  Trace("FiltrEChange - Zacatek");
  view_.search_text = text;
  if (search_box_) search_box_->TextChanged(std::move(text), now);
  Trace("FiltrEChange - Konec");
}

bool CatalogSession::SearchTick(std::chrono::steady_clock::time_point now) {
  if (!search_box_ || !search_box_->Tick(now)) return false;
  const SearchEventResult r = search_box_->RunEvent(SearchEventSource::Box);
  if (r.check_all_items) ClearAllItemsState();
  ApplySearchEvent(r);
  return r.apply_filter;
}

void CatalogSession::SearchEnter() {
  if (!search_box_) return;
  view_.focus_grid = true;
  if (!search_box_->typing_pending()) return;
  if (TypingDelay()) {
    (void)search_box_->Tick(std::chrono::steady_clock::time_point::max());
    const SearchEventResult r = search_box_->RunEvent(SearchEventSource::Box);
    if (r.check_all_items) ClearAllItemsState();
  } else {
    // Without a delay timer the search runs on Enter only.
    search_box_->TextChanged(view_.search_text, {});
    search_box_->RunEvent(SearchEventSource::Box);
  }
  Apply();
  if (search_box_->settings().select_first && !view_.search_text.empty()) tables_.data.First();
}

void CatalogSession::ClearSearch() {
  EmptySearchText();
  Apply();
}

void CatalogSession::SearchButtonClicked(int button) {
  if (!search_box_) return;
  const SearchEventResult r = search_box_->RunEvent(SearchEventSource::Button, button);
  view_.selected_button = r.selected_button;
  ApplySearchEvent(r);
}

void CatalogSession::StockOnlyChanged(bool checked) {
  view_.stock_only = checked;
  filter_.state().stock_only_checked = checked;
  if (!search_box_) return;
  ApplySearchEvent(search_box_->RunEvent(SearchEventSource::StockCheckBox));
}

// The end of every search event, whichever control raised it: the filter, then the first found
// item when the user asked for it.
void CatalogSession::ApplySearchEvent(const SearchEventResult& r) {
  if (!r.apply_filter) return;
  Apply();
  if (r.go_to_first) tables_.data.First();
}

void CatalogSession::AskAllGoodsBeforeTyping() {
  if (!AllGoodsQuestionDue() || !search_box_->AskAllGoods()) return;
  ClearAllItemsState();
  Apply();
}

bool CatalogSession::TypedIntoGrid(char32_t ch, std::chrono::steady_clock::time_point now) {
  if (!search_box_ || !search_box_->TypedIntoGrid(ch, now)) return false;
  view_.search_text = search_box_->text();
  view_.selected_button = search_box_->selected_button();
  return true;
}

// --- Legend and lists ---------------------------------------------------------------------------

void CatalogSession::LegendClicked(int index) {
  if (!legend_) return;
  if (env_.supplier.KlientFlag("VseULegendy")) view_.radio = GroupRadio::All;
  legend_->Click(index, filter_.state());
  Apply();
}

void CatalogSession::LegendToggleAll() {
  if (!legend_) return;
  legend_->ToggleAll(filter_.state());
  Apply();
}

void CatalogSession::ListAPicked(size_t line) {
  if (!list_a_) return;
  if (line >= list_a_->Lines().size()) line = 0;
  view_.list_a_line = line;
  filter_.state().special_code = list_a_->CodeForLineByCaption(line);
  Apply();
}

void CatalogSession::ListBPicked(size_t line) {
  if (!list_b_) return;
  if (line >= list_b_->Lines().size()) line = 0;
  view_.list_b_line = line;
  filter_.state().special_code2 = list_b_->CodeForLineByPosition(line);
  Apply();
}

void CatalogSession::ResetLists() {
  ResetListFilters(filter_.state());
  ClearAllItemsState();
  EmptySearchText();
  view_.list_a_line = 0;
  view_.list_b_line = 0;
  Apply();
  view_.focus_grid = true;
}

// --- Search dialogs ----------------------------------------------------------------------------

void CatalogSession::RememberSearch(std::string_view section, const std::string& typed) {
  if (history_.Remember(section, typed)) {
    // A history that cannot be written is only a convenience lost; the search goes on.
    (void)history_.Save(env_.files, env_.folder);
  }
}

std::optional<int> CatalogSession::SearchGroups(const SearchRequest& request, bool find_next) {
  const std::string prepared = PrepareSearchText(request.text, request.fold);
  if (!find_next) {
    RememberSearch(kGroupSection, request.text);
    last_group_search_ = request;
  }
  if (env_.settings.ReadFlag(kSetup, "SmazFiltr") && !view_.search_text.empty()) ClearSearch();
  const bool from_start = !find_next && request.start_point == 1;
  const int start = from_start || !view_.selected_node ? 0 : *view_.selected_node + 1;
  const std::optional<int> found =
      FindGroup(groups_.tree, start, prepared, request.mode, request.fold);
  if (!found) {
    env_.prompts.ShowTyped(
        env_.messages.LookupText("GroupNotFound", "Hledaná skupina nebyla nalezena."),
        text::MessageType::Warning);
    return std::nullopt;
  }
  SelectGroup(found);
  return found;
}

std::optional<size_t> CatalogSession::SearchGoods(const SearchRequest& request, bool find_next) {
  return SearchGoodsIn(tables_.data, false, request, find_next);
}

std::optional<size_t> CatalogSession::SearchOrder(const SearchRequest& request, bool find_next) {
  return SearchGoodsIn(tables_.obj, true, request, find_next);
}

std::optional<size_t> CatalogSession::SearchGoodsIn(tables::MemTable& data, bool in_order,
                                                    const SearchRequest& request, bool find_next) {
  const std::string prepared = PrepareSearchText(request.text, request.fold);
  if (!find_next) {
    RememberSearch(kGoodsSection, request.text);
    last_goods_search_ = request;
    last_goods_search_in_order_ = in_order;
  }
  if (env_.settings.ReadFlag(kSetup, "SmazFiltr") && !view_.search_text.empty()) ClearSearch();
  size_t start = 0;
  if (find_next || request.start_point != 1) {
    if (auto row = data.CurrentRow()) {
      if (auto pos = data.VisiblePosition(*row)) start = static_cast<size_t>(*pos) + 1;
    }
  }
  LongDescriptionLookup long_description;
  const tables::MemTable& t = tables_.poznamky_table;
  const int f_ean = t.FieldIndex("ean");
  const int f_lang = t.FieldIndex("jazyk");
  const int f_text = t.FieldIndex("TEXT");
  std::unordered_map<std::string, std::string> descriptions;
  if (request.field == GoodsField::LongDescription && f_ean >= 0 && f_text >= 0) {
    // One pass over the descriptions, not one per searched item: both tables may hold tens of
    // thousands of records. The first record of an item in the current language counts.
    std::string language =
        env_.messages.LanguageCode().empty() ? "CZ" : env_.messages.LanguageCode();
    text::AsciiUpperInPlace(language);
    for (uint32_t r = 0; r < t.TotalRowCount(); ++r) {
      std::string lang = f_lang >= 0 ? t.TextAt(r, f_lang) : std::string();
      text::AsciiUpperInPlace(lang);
      if (lang == language) descriptions.try_emplace(t.TextAt(r, f_ean), t.TextAt(r, f_text));
    }
    long_description = [&descriptions](std::string_view ean) {
      const auto it = descriptions.find(std::string(ean));
      return it != descriptions.end() ? it->second : std::string();
    };
  }
  const std::optional<size_t> found =
      FindGoods(data, start, prepared, request.mode, request.fold, request.field, long_description);
  if (!found) {
    env_.prompts.ShowTyped(GoodsNotFoundText(env_.messages, in_order), text::MessageType::Warning);
    return std::nullopt;
  }
  (void)data.GotoRow(data.VisibleRows()[*found]);
  return found;
}

}  // namespace mirvo::catalog

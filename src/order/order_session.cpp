// The order's state, its observers and the add action (`PridatAExecute`).
#include "order/order_session.h"

#include <algorithm>
#include <exception>

#include "order/order_uuid.h"
#include "text/numbers.h"

namespace mirvo::order {

// The table handlers point back into this session, and the destructor clears both of them so the
// table never calls into a destroyed session.
OrderSession::OrderSession(OrderEnvironment environment) : env_(std::move(environment)) {
  InstallTableHandlers();
}

OrderSession::~OrderSession() {
  env_.tables.obj.SetCalcHandler(nullptr);
  env_.tables.obj.SetBeforePost(nullptr);
}

// Null pointers and repeats are ignored, so each observer is told once per change.
void OrderSession::AddObserver(OrderObserver* observer) {
  if (observer != nullptr &&
      std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void OrderSession::RemoveObserver(OrderObserver* observer) {
  // Removing an observer that is not registered does nothing.
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void OrderSession::OrderChanged() {
  // Totals are recomputed before anyone is told, so observers read the new totals.
  RecalcOrder();
  // A copy: an observer may remove itself while it is told.
  const std::vector<OrderObserver*> observers = observers_;
  for (OrderObserver* observer : observers) observer->OrderChanged();
}

TotalsSettings OrderSession::CurrentTotalsSettings() {
  // An injected callback takes precedence; otherwise only the discount, exchange rate and dealer
  // flag are taken from the settings.
  if (totals_settings_) return totals_settings_();
  TotalsSettings s;
  s.customer_discount = settings().customer_discount;
  s.mena_kurz = settings().mena_kurz;
  s.dealer = settings().dealer;
  return s;
}

void OrderSession::RecalcOrder() {
  // With read-only data, `totals_` keeps whatever it last held.
  if (settings().read_only_data) return;
  totals_ = order::RecalcOrder(obj(), CurrentTotalsSettings(), env_.messages, packaging_on_);
}

void OrderSession::PrepnoutObalyAExecute() {
  // Toggling packaging changes the totals, so it goes through `OrderChanged` like any edit.
  packaging_on_ = !packaging_on_;
  OrderChanged();
}

size_t OrderSession::RepriceOrderLines(bool keep_base) {
  // The count of lines that failed is returned to the caller, and observers are told even when
  // some lines failed.
  const size_t failed = order::RepriceOrderLines(obj(), CurrentTotalsSettings(), keep_base);
  OrderChanged();
  return failed;
}

const OrderSettings& OrderSession::settings() {
  // Settings are read lazily on first use; `ReloadSettings` forces a fresh read.
  if (!settings_read_) ReloadSettings();
  return settings_;
}

void OrderSession::ReloadSettings() {
  if (env_.settings) settings_ = env_.settings();
  // A zero exchange rate becomes 1, so no later use of `mena_kurz` sees 0.
  if (settings_.mena_kurz == 0) settings_.mena_kurz = 1;
  settings_read_ = true;
}

bool OrderSession::WholePackagesOnly(int64_t rozbalit) {
  return order::WholePackagesOnly(settings().whole_packages_mode, rozbalit);
}

bool OrderSession::AdjustToMinimumAndMultiple(double& quantity, const tables::RowView& source,
                                              bool show_messages) {
  QuantityMessages messages;
  // Without `show_messages`, empty messages are passed, so the adjustment runs silently.
  if (show_messages) messages = {&env_.messages, &env_.prompts};
  return order::AdjustToMinimumAndMultiple(quantity, source, settings().minimum, messages);
}

void OrderSession::ShowMissing(const OrderText& text) {
  env_.prompts.ShowTyped(Lookup(env_.messages, text), text::MessageType::Warning);
}

void OrderSession::LogFailure(std::string_view message, std::string_view action) {
  // Without a log sink the failure is dropped; otherwise it is written as "action: message".
  if (env_.error_log) env_.error_log(std::string(action) + ": " + std::string(message));
}

bool OrderSession::OnlineAvailable() {
  // The warning is shown on every call made while no online handler is set.
  if (online_ != nullptr) return true;
  ShowMissing(kOnlineMissing);
  return false;
}

std::optional<OnlineLineResult> OrderSession::WriteOnline(OnlineLineRequest request) {
  if (!OnlineAvailable()) return std::nullopt;
  return online_->OnlineLineWrite(request);
}

// The position is 1-based: a visible line at index 2 gives 3. An absent or hidden line gives one
// past the record count, for example 6 with 5 records.
size_t OrderSession::LinePosition(std::optional<uint32_t> line) const {
  const tables::MemTable& table = obj();
  if (line) {
    if (auto pos = table.VisiblePosition(*line)) return static_cast<size_t>(*pos) + 1;
  }
  return static_cast<size_t>(table.RecordCount()) + 1;
}

// This is a linear scan over every stored row, using raw text, and it returns the first match. An
// empty group matches any group. A table too narrow to hold `Skupina` finds nothing.
std::optional<uint32_t> OrderSession::FindDataRow(std::string_view ean,
                                                  std::string_view group) const {
  const tables::MemTable& data = env_.tables.data;
  if (data.FieldCount() <= catalog::kSkupina) return std::nullopt;
  for (uint32_t row = 0; row < data.TotalRowCount(); ++row) {
    if (data.RawTextAt(row, catalog::kEAN) != ean) continue;
    if (!group.empty() && data.RawTextAt(row, catalog::kSkupina) != group) continue;
    return row;
  }
  return std::nullopt;
}

// --- PridatAExecute ------------------------------------------------------------------------

AddOutcome OrderSession::PridatAExecute(const std::vector<uint32_t>& selected_rows) {
  // Settings are reread before every add action, so changed options take effect at once.
  ReloadSettings();
  std::vector<uint32_t> rows;
  // The selection is used only in multi-select mode; otherwise the current price-list row is used.
  // With no current row the list is empty, and `RunAdd` only cancels any edit.
  if (settings_.multi_select && !selected_rows.empty()) {
    rows = selected_rows;
  } else if (auto current = env_.tables.data.CurrentRow()) {
    rows.push_back(*current);
  }
  return RunAdd(rows);
}

AddOutcome OrderSession::AddFromHistory(uint32_t data_row, double quantity) {
  ReloadSettings();
  // `silent_` makes duplicates count as changes without asking and takes the quantity from
  // `silent_quantity_` instead of the dialog; it is reset when `RunAdd` returns.
  silent_ = true;
  silent_quantity_ = quantity;
  AddOutcome outcome = RunAdd({data_row});
  silent_ = false;
  return outcome;
}

AddOutcome OrderSession::AddDataRow(uint32_t data_row) {
  ReloadSettings();
  return RunAdd({data_row});
}

AddOutcome OrderSession::RunAdd(const std::vector<uint32_t>& rows) {
  const OrderSettings& s = settings_;
  AddOutcome out;
  // Three guards, in this order, end the action before any row is touched: read-only data, a
  // locked order, and a required delivery line that is missing.
  if (s.read_only_data) {
    out.ended = true;
    return out;
  }
  if (locked_) {
    env_.prompts.ShowTyped(Lookup(env_.messages, kZamklaObjInfo), text::MessageType::Error);
    out.ended = true;
    return out;
  }
  // When online delivery lines are required and none is chosen, the error is shown and control
  // passes to the document's `NovaAExecute`.
  if ((s.online || s.hybrid_dealer) && s.online_delivery_lines && delivery_line_.empty()) {
    env_.prompts.ShowTyped(Lookup(env_.messages, kNeniVybranaLinka), text::MessageType::Error);
    if (document_ != nullptr) document_->NovaAExecute();
    out.ended = true;
    return out;
  }
  tables::MemTable& data = env_.tables.data;
  std::optional<uint32_t> last_row;
  bool last_changed_existing = false;
  try {
    for (uint32_t row : rows) {
      // Row numbers beyond the price list are skipped without a message.
      if (row >= data.TotalRowCount()) continue;
      // This is reset for each row, so `last_changed_existing` describes only the last row
      // processed.
      changing_existing_ = false;
      const RowResult result = AddRow(row);
      // `EndAction` stops the whole loop; skipped rows still become `last_row`.
      if (result == RowResult::EndAction) {
        out.ended = true;
        break;
      }
      if (result == RowResult::Added) ++out.added;
      if (result == RowResult::Changed) ++out.changed;
      last_row = row;
      last_changed_existing = changing_existing_;
    }
  } catch (const std::exception& error) {
    LogFailure(error.what());
    out.ended = true;
  }
  // A line left half-edited by a failure is dropped; lines stored before it stay.
  if (obj().State() != tables::EditState::Browse) obj().Cancel();
  // The cursor advances only after a completed action whose last row created a new line. For
  // example, adding row 7 as a new line leaves the cursor on row 8, while changing an existing
  // line leaves it in place.
  if (!out.ended && last_row && !last_changed_existing && s.move_after_add) {
    if (data.GotoRow(*last_row)) data.Next();
  }
  return out;
}

OrderSession::RowResult OrderSession::AddRow(uint32_t row) {
  (void)env_.tables.data.GotoRow(row);  // the price-list cursor follows the rows being added
  if (const std::optional<RowResult> refused = RefuseRow(row)) return *refused;
  const ObjFields f(obj());
  const std::optional<Duplicate> dup = AskAboutDuplicate(row, f);
  // No answer from `AskAboutDuplicate` means the user declined, so the row is skipped.
  if (!dup) return RowResult::Skipped;
  // This records whether the row edits a line already in the order; `RunAdd` reads it to decide
  // whether to move the cursor.
  changing_existing_ = dup->line.has_value();
  if (const std::optional<RowResult> elsewhere = HandOverRow(row)) return *elsewhere;
  // Whole packages (`WholePackagesOnly` of `Rozbalit`) are the item dialog's to apply; it asks
  // WholePackagesOnly itself.
  return EnterAndStore(row, f, *dup);
}

std::optional<OrderSession::RowResult> OrderSession::RefuseRow(uint32_t row) {
  const OrderSettings& s = settings_;
  const tables::MemTable& data = env_.tables.data;
  // In offer mode every row is handed to the offer and the action ends, so only the first selected
  // row reaches the offer.
  if (offer_mode_) {
    if (offer_ != nullptr) {
      offer_->AddOfferLine(row);
    } else {
      ShowMissing(kOfferEntryMissing);
    }
    return RowResult::EndAction;
  }
  // Zero or negative stock counts as out of stock, but only when `stock_only` is set.
  if (s.stock_only && data.NumberAt(row, catalog::kKs) <= 0) {
    env_.prompts.ShowTyped(Lookup(env_.messages, kZboziNeniSkladem), text::MessageType::Info);
    return RowResult::Skipped;
  }
  // Only a `Neobjednat` value of exactly 1 blocks ordering; a configured text replaces the
  // catalogue message, with tildes turned into line breaks.
  if (data.NumberAt(row, catalog::kNeobjednat) == 1) {
    const std::string text = s.not_orderable_text.empty()
                                 ? Lookup(env_.messages, kNelzeObjedatJenOZ)
                                 : text::TildeToLineBreaks(s.not_orderable_text);
    env_.prompts.ShowTyped(text, text::MessageType::Warning);
    return RowResult::Skipped;
  }
  return std::nullopt;
}

std::optional<OrderSession::RowResult> OrderSession::HandOverRow(uint32_t row) {
  const OrderSettings& s = settings_;
  const tables::MemTable& data = env_.tables.data;
  // Reward rows go to the reward handler and count as skipped, never as added.
  if (data.NumberAt(row, catalog::kOdmena) == 1) {
    if (reward_ != nullptr) {
      reward_->AddReward(row);
    } else {
      ShowMissing(kRewardDialogMissing);
    }
    return RowResult::Skipped;
  }
  // The zero-price question is asked only when its text is configured and the row's `CenaE` is 0
  // or below; answering no skips the row.
  if (!s.zero_price_text.empty() && data.NumberAt(row, catalog::kCenaE) <= 0 &&
      !env_.prompts.AskQuestion(text::TildeToLineBreaks(s.zero_price_text))) {
    return RowResult::Skipped;
  }
  return std::nullopt;
}

OrderSession::RowResult OrderSession::EnterAndStore(uint32_t row, const ObjFields& f,
                                                    const Duplicate& dup) {
  const OrderSettings& s = settings_;
  const tables::MemTable& data = env_.tables.data;
  // A changed line keeps its identity on the server; a new one gets a fresh one when online.
  std::string uuid;
  // A uuid exists only when online. An existing line reuses its own, and an empty one is replaced
  // by a fresh uuid.
  if (s.online) {
    if (dup.line) uuid = obj().TextAt(*dup.line, f.uuid);
    if (uuid.empty()) uuid = NewShortUuid();
  }
  // The variant path runs before the online stock check and ignores silent entry; closing the
  // variant dialog without an entry ends the action.
  if (!silent_ && s.variants_by_pictures && data.NumberAt(row, catalog::kPocetVariant) > 0) {
    if (variant_dialog_ == nullptr) {
      ShowMissing(kVariantDialogMissing);
      return RowResult::Skipped;
    }
    const std::optional<ItemEntry> entry = variant_dialog_->Show(RequestForRow(row, f, dup, uuid));
    if (!entry) return RowResult::EndAction;
    return StoreForRow(*entry, row, dup, uuid);
  }
  if (s.online) {
    if (!OnlineAvailable()) return RowResult::EndAction;
    const OnlineStockRequest check{data.TextAt(row, catalog::kEAN),
                                   data.TextAt(row, catalog::kSkupina),
                                   data.TextAt(row, catalog::kText1), uuid};
    // A failed stock check ends the action, not just this row.
    if (!online_->CheckOnlineStock(check)) return RowResult::EndAction;
  }
  const ItemDialogRequest request = RequestForRow(row, f, dup, uuid);
  std::optional<ItemEntry> entry;
  // A silent entry that fails skips only this row, while a cancelled dialog ends the action.
  if (silent_) {
    entry = SilentEntry(row, f, dup, request);
    if (!entry) return RowResult::Skipped;
  } else {
    if (item_dialog_ == nullptr) {
      ShowMissing(kItemDialogMissing);
      return RowResult::EndAction;
    }
    entry = item_dialog_->Show(request);
    if (!entry) return RowResult::EndAction;
  }
  return StoreForRow(*entry, row, dup, uuid);
}

std::optional<OrderSession::Duplicate> OrderSession::AskAboutDuplicate(uint32_t data_row,
                                                                       const ObjFields& f) {
  const tables::MemTable& table = obj();
  const std::optional<uint32_t> existing =
      FindItemLine(table, f, env_.tables.data.RawTextAt(data_row, catalog::kEAN));
  // Neither a line nor a template means a plain new line.
  if (!existing) return Duplicate{};
  // In silent mode the existing line is changed without asking.
  if (silent_) return Duplicate{existing, existing};

  const text::MessageCatalogue& m = env_.messages;
  const std::string head =
      Lookup(m, kGoodsInOrderB) + " " + text::FormatNumber(table.NumberAt(*existing, f.ks)) + ").";
  // Dealers allowed duplicates get three answers: Yes changes the existing line; No adds a second
  // line that takes its note and price from the existing one; Cancel skips.
  if (settings_.dealer && !settings_.forbid_duplicates) {
    const std::string question = head + "\r\r" + Lookup(m, kGoodsInOrderD1) + "\r" +
                                 Lookup(m, kGoodsInOrderD2) + "\r" + Lookup(m, kGoodsInOrderD3);
    switch (env_.prompts.AskYesNoCancel(question)) {
      case text::Answer::Yes:
        return Duplicate{existing, existing};
      case text::Answer::No:
        return Duplicate{std::nullopt, existing};  // a second line with the same code
      case text::Answer::Cancel:
        return std::nullopt;
    }
    return std::nullopt;
  }
  // Everyone else can only change the existing line or skip the row.
  if (env_.prompts.AskQuestion(head + "\r" + Lookup(m, kGoodsInOrderA))) {
    return Duplicate{existing, existing};
  }
  return std::nullopt;
}

ItemDialogRequest OrderSession::RequestForRow(uint32_t data_row, const ObjFields& f,
                                              const Duplicate& dup, const std::string& uuid) {
  const tables::MemTable& data = env_.tables.data;
  const tables::MemTable& table = obj();
  ItemDialogRequest request;
  request.data_row = data_row;
  // Editing an existing line starts the dialog from that line's quantity and shows the change
  // caption.
  if (dup.line) {
    request.order_line = dup.line;
    request.change_caption = true;
    request.start_quantity = table.NumberAt(*dup.line, f.ks);
    request.start_quantity_given = true;
  }
  // The template supplies the starting note and price, both for a change and for a second line
  // with the same code.
  if (dup.template_line) {
    request.start_note = table.TextAt(*dup.template_line, f.pol_poznamka);
    request.start_price = table.NumberAt(*dup.template_line, f.cena_e);
  }
  request.line_uuid = uuid;
  request.line_position = LinePosition(dup.line);
  request.text1 = data.TextAt(data_row, catalog::kText1);
  const std::string run = data.TextAt(data_row, catalog::kID_Rozvozu);
  // Delivery-run data is requested only when a runs handler is set, the price list carries runs
  // and the row names a run.
  if (runs_ != nullptr && env_.price_list.runs_present && !run.empty()) {
    request.delivery_run = runs_->DeliveryRunInfo(run);
  }
  return request;
}

std::optional<ItemEntry> OrderSession::SilentEntry(uint32_t data_row, const ObjFields& f,
                                                   const Duplicate& dup,
                                                   const ItemDialogRequest& request) {
  const OrderSettings& s = settings_;
  const tables::MemTable& data = env_.tables.data;
  double quantity = silent_quantity_;
  const double stock = data.NumberAt(data_row, catalog::kKs);
  // The quantity is cut to the stock: 10 requested with 4 in stock shows the warning and uses 4.
  if (s.stock_only && quantity > stock) {
    const std::string text = s.no_stock_text.empty()
                                 ? Lookup(env_.messages, kZadaneMnozstviNeniSkladem)
                                 : text::TildeToLineBreaks(s.no_stock_text);
    env_.prompts.ShowTyped(text, text::MessageType::Warning);
    quantity = stock;
  }
  ItemEntry entry;
  // An existing line keeps its own unit price; a new line takes the price list's `Cena`.
  entry.unit_price =
      dup.line ? obj().NumberAt(*dup.line, f.cena) : data.NumberAt(data_row, catalog::kCena);
  entry.note = request.start_note;
  entry.no_discount = "0";  // nobody changed the offered price
  if (s.online) {
    OnlineLineRequest write{data.TextAt(data_row, catalog::kEAN),
                            data.TextAt(data_row, catalog::kSkupina),
                            entry.unit_price,
                            quantity,
                            request.text1,
                            request.line_position,
                            entry.note,
                            request.line_uuid,
                            false};
    const std::optional<OnlineLineResult> written = WriteOnline(std::move(write));
    if (!written || !written->ok) {
      // When the server dropped the line, an existing local line is deleted too and observers are
      // told; either way the row is skipped.
      if (written && written->line_dropped && dup.line) {
        if (obj().GotoRow(*dup.line) && obj().Delete().ok()) OrderChanged();
      }
      return std::nullopt;
    }
    // The server may accept less than was asked for, and the accepted amount is what gets stored.
    if (written->accepted_quantity != quantity) {
      env_.prompts.ShowTyped(Lookup(env_.messages, kZadaneMnozstviPonizeno),
                             text::MessageType::Warning);
      quantity = written->accepted_quantity;
    }
  }
  entry.quantity = quantity;
  // 1 marks a line to store and -1 a zero quantity; `StoreForRow` counts only a positive result on
  // a new line as added.
  entry.result = quantity != 0 ? 1 : -1;
  return entry;
}

OrderSession::RowResult OrderSession::StoreForRow(const ItemEntry& entry, uint32_t data_row,
                                                  const Duplicate& dup, const std::string& uuid) {
  // A store failure is logged and ends the whole action.
  if (Status stored = StoreItemEntry(entry, data_row, dup.line, uuid); !stored) {
    LogFailure(stored.message());
    return RowResult::EndAction;
  }
  // A result of 0 is skipped. An existing line counts as changed even with -1, while a new line
  // counts as added only with a positive result.
  if (entry.result == 0) return RowResult::Skipped;
  if (dup.line) return RowResult::Changed;
  return entry.result > 0 ? RowResult::Added : RowResult::Skipped;
}

}  // namespace mirvo::order

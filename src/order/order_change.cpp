// Changing, removing and emptying lines: `MnozstviBClick`, `OdebratBClick`,
// `DellAllPolObjExecute`.
#include "order/order_session.h"

#include <algorithm>

namespace mirvo::order {

// Opens the item dialog on the current line and applies its answer. It returns when there is no
// current row or while a row is being inserted. A locked order shows an error. Offer mode and
// reward lines go to their own handlers, and packaging lines are left alone when packaging is
// fixed.
void OrderSession::MnozstviBClick() {
  ReloadSettings();
  const OrderSettings& s = settings_;
  tables::MemTable& table = obj();
  const std::optional<uint32_t> current = table.CurrentRow();
  if (!current || table.State() == tables::EditState::Insert) return;
  if (locked_) {
    env_.prompts.ShowTyped(Lookup(env_.messages, kZamklaObjInfo), text::MessageType::Error);
    return;
  }
  if (offer_mode_) {
    if (offer_ != nullptr) {
      offer_->ChangeOfferLine(*current);
    } else {
      ShowMissing(kOfferEntryMissing);
    }
    return;
  }
  const ObjFields f(table);
  const LineKind kind = KindOfLine(table, f, *current);
  if (kind == LineKind::Packaging && s.fixed_packaging) return;
  if (kind == LineKind::Reward) {
    if (reward_ != nullptr) {
      reward_->ChangeReward(*current);
    } else {
      ShowMissing(kRewardDialogMissing);
    }
    return;
  }
  const std::string uuid = table.TextAt(*current, f.uuid);
  if (s.online) {
    // With online mode on but unavailable, the change is dropped before the dialog opens.
    if (!OnlineAvailable()) return;
    // The check refreshes the stock the dialog shows; its outcome does not stop the change.
    (void)online_->CheckOnlineStock({table.TextAt(*current, f.ean),
                                     table.TextAt(*current, f.skupina),
                                     table.TextAt(*current, f.text1), uuid});
  }
  // Kept so that ApplyChange writes the surcharge in effect after the dialog only when it differs
  // from this value.
  const double remembered_surcharge = f.prirazka >= 0 ? table.NumberAt(*current, f.prirazka) : 0;

  ItemDialogRequest request;
  request.order_line = *current;
  // When the item is no longer found in `Data`, `data_row` keeps its default of 0.
  if (auto row = FindDataRow(table.TextAt(*current, f.ean), table.TextAt(*current, f.skupina))) {
    request.data_row = *row;
  }
  request.change_caption = true;
  request.start_quantity = table.NumberAt(*current, f.ks);
  request.start_quantity_given = true;
  request.start_note = table.TextAt(*current, f.pol_poznamka);
  request.start_price = table.NumberAt(*current, f.cena_e);
  request.line_uuid = uuid;
  request.line_position = LinePosition(*current);
  request.text1 = table.TextAt(*current, f.text1);
  if (item_dialog_ == nullptr) {
    ShowMissing(kItemDialogMissing);
    return;
  }
  // The mark is taken before the dialog runs, while `*current` still names the line.
  const uint32_t bookmark = table.BookmarkOf(*current);
  const std::optional<ItemEntry> entry = item_dialog_->Show(request);
  if (!entry) return;
  // The dialog may have let other things happen meanwhile; the line is found again by its mark.
  const std::optional<uint32_t> row = table.RowOfBookmark(bookmark);
  if (!row) return;
  ApplyChange(*row, *entry, remembered_surcharge);
}

// A result of -1 removes the line, using RemoveLine's checks and question, and 0 leaves it as it
// is. Any other result rewrites the quantity, prices, note and optional fields in one edit, posts
// it, and then updates the line's packaging lines.
void OrderSession::ApplyChange(uint32_t row, const ItemEntry& entry, double remembered_surcharge) {
  const OrderSettings& s = settings_;
  tables::MemTable& table = obj();
  if (entry.result == -1) {
    RemoveLine(row);
    OrderChanged();
    return;
  }
  if (entry.result == 0) return;
  // The minimum and the multiple apply to a quantity that is stored, not to one that removes the
  // line (a 0 would otherwise be "raised to the minimum" just before the line goes).
  double quantity = entry.quantity;
  AdjustToMinimumAndMultiple(quantity, tables::RowView(table, row), true);
  const ObjFields f(table);
  // This is read before Edit so that WritePriceDifference can compare the new answer with the
  // line's earlier kind of price change.
  const bool previous_increase =
      f.typ_zmeny_ceny >= 0 && table.NumberAt(row, f.typ_zmeny_ceny) == 1;
  // If the row cannot be reached or cannot enter edit state, the answer is dropped without a
  // message.
  if (!table.GotoRow(row) || !table.Edit().ok()) return;
  // A field missing from the table (index -1) is skipped, and SetValue's status is ignored; only
  // Post's outcome counts.
  auto set = [&](int field, tables::Value value) {
    if (field >= 0) (void)table.SetValue(field, std::move(value));
  };
  set(f.ks, quantity);
  set(f.cena, entry.unit_price);
  // `NeSleva` has to be written before the discounted price is computed, because DiscountedPrice
  // reads it back from the record being edited.
  if (s.payment_discount) set(f.ne_sleva, entry.no_discount == "1" ? 1.0 : 0.0);
  const double price_s =
      DiscountedPrice(entry.unit_price, table.AsFloat(f.ne_sleva), s.customer_discount);
  set(f.cena_s, price_s);
  set(f.cena_e, price_s / s.mena_kurz);
  set(f.pol_poznamka, LineNote(entry.note));
  WritePriceDifference(entry, f, entry.price_difference, previous_increase);
  if (s.margin_prices) set(f.n_cena, entry.margin_price);
  if (s.dealer) set(f.proc_sleva, entry.discount_percent);
  if (s.surcharges) {
    const double current = Surcharge(table.AsString(f.ean));
    if (current != remembered_surcharge) set(f.prirazka, current);
  }
  // On failure the edit is cancelled and logged, and neither the packaging lines nor OrderChanged
  // are touched.
  if (Status posted = table.Post(); !posted) {
    table.Cancel();
    LogFailure(posted.message(), "Upravit mnozstvi");
    return;
  }
  // After Post the current row is the changed line. Its packaging definition drives an update of
  // the dependent lines to the new quantity, with -1 when it has no group.
  if (const std::optional<uint32_t> item_row = table.CurrentRow()) {
    const std::string definition = table.TextAt(*item_row, f.obal);
    if (!definition.empty()) {
      UpdatePackagingLines(*item_row, definition, PackagingGroup(table, f, *item_row).value_or(-1),
                           quantity);
    }
  }
  OrderChanged();
}

// OrderChanged runs after RemoveLine even when the removal was refused or declined.
void OrderSession::OdebratBClick() {
  ReloadSettings();
  tables::MemTable& table = obj();
  const std::optional<uint32_t> current = table.CurrentRow();
  if (!current || table.State() == tables::EditState::Insert) return;
  RemoveLine(*current);
  OrderChanged();
}

// This is the only place that asks before a line is removed. A packaged line takes every line of
// its packaging group with it.
void OrderSession::RemoveLine(uint32_t row) {
  const OrderSettings& s = settings();
  tables::MemTable& table = obj();
  if (locked_) {
    env_.prompts.ShowTyped(Lookup(env_.messages, kZamklaObjInfo), text::MessageType::Error);
    return;
  }
  const ObjFields f(table);
  const LineKind kind = KindOfLine(table, f, row);
  if (kind == LineKind::Packaging && s.fixed_packaging) return;
  const std::string question = Lookup(env_.messages, kConfirmDeleteB) + " " +
                               table.TextAt(row, f.nazev) + " " +
                               Lookup(env_.messages, kConfirmDeleteA);
  if (!env_.prompts.AskQuestion(question)) return;

  std::vector<uint32_t> rows{row};
  if (kind == LineKind::Packaged) {
    if (const std::optional<int64_t> group = PackagingGroup(table, f, row)) {
      rows = LinesOfGroup(table, f, *group);
    }
  }
  // From the last line of the group to the first, each line tried once: a line the server
  // refuses to remove stays, and the walk goes on without coming back to it.
  std::vector<uint32_t> marks;
  marks.reserve(rows.size());
  // Rows are turned into marks first, because each deletion shifts the row numbers of the lines
  // after it.
  for (uint32_t r : rows) marks.push_back(table.BookmarkOf(r));
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
    if (const std::optional<uint32_t> r = table.RowOfBookmark(*it)) (void)DeleteLine(*r, f);
  }
}

// Online, the server must accept the removal (the final flag of the request) before the local row
// is deleted. It returns false if the server does not answer, refuses, or the local delete fails.
bool OrderSession::DeleteLine(uint32_t row, const ObjFields& f) {
  tables::MemTable& table = obj();
  if (settings_.online) {
    OnlineLineRequest request{table.TextAt(row, f.ean),
                              table.TextAt(row, f.skupina),
                              table.NumberAt(row, f.cena),
                              table.NumberAt(row, f.ks),
                              table.TextAt(row, f.text1),
                              LinePosition(row),
                              table.TextAt(row, f.pol_poznamka),
                              table.TextAt(row, f.uuid),
                              true};
    const std::optional<OnlineLineResult> removed = WriteOnline(std::move(request));
    if (!removed || !removed->ok) return false;
  }
  return table.GotoRow(row) && table.Delete().ok();
}

// Empties the whole order. The question is skipped when the order already has no lines.
void OrderSession::DellAllPolObjExecute() {
  tables::MemTable& table = obj();
  if (table.TotalRowCount() > 0 &&
      !env_.prompts.AskQuestion(Lookup(env_.messages, kDelAllOrderConfirm))) {
    return;
  }
  // A pending insert or edit is cancelled first so that EmptyTable does not run with a record
  // still open.
  if (table.State() != tables::EditState::Browse) table.Cancel();
  table.EmptyTable();
  OrderChanged();
}

}  // namespace mirvo::order

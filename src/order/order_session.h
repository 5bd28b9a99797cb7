// The open order as one object: the lines of `Obj` and every path that puts a line in, changes it
// or takes it out — adding the selected price-list items (`PridatAExecute`), changing a line
// (`MnozstviBClick`), removing one (`OdebratBClick`) or all (`DellAllPolObjExecute`), storing an
// item dialog's entry (`StoreItemEntry`) and the packaging lines that follow an item
// (`UpdatePackagingLines`) — with the quantity, stock, duplicate and lock rules on the way in.
// The user is asked through UserPrompts and the item dialog; the work of other features goes
// through the interfaces of order_parts.h. Every change ends in OrderChanged(), which the window
// and the totals hear. Nothing here knows a widget.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/price_list_loader.h"
#include "catalog/price_tables.h"
#include "order/item_entry.h"
#include "order/order_lines.h"
#include "order/order_messages.h"
#include "order/order_packaging.h"
#include "order/order_parts.h"
#include "order/order_revalidate.h"
#include "order/order_settings.h"
#include "order/order_totals.h"
#include "text/messages.h"
#include "text/result.h"
#include "text/user_prompts.h"

namespace mirvo::order {

// What the order works with; every reference outlives the order.
struct OrderEnvironment {
  catalog::PriceTables& tables;               // `Data` (price list), `Obj` (the order), side tables
  const catalog::PriceListState& price_list;  // PriceLines and BandLines for packaging prices
  const text::MessageCatalogue& messages;
  text::UserPrompts& prompts;
  std::function<OrderSettings()> settings;          // read again at the start of every action
  std::function<void(std::string_view)> error_log;  // a line for the error log; may be empty
};

// How an add action ended.
struct AddOutcome {
  size_t added = 0;    // new lines stored
  size_t changed = 0;  // existing lines changed (or removed by a quantity of 0)
  bool ended = false;  // the action stopped before its last row (cancel, lock, failure …)
};

class OrderSession {
 public:
  explicit OrderSession(OrderEnvironment environment);
  ~OrderSession();
  OrderSession(const OrderSession&) = delete;
  OrderSession& operator=(const OrderSession&) = delete;

  // --- What other parts give the order (null: not in this program) --------------------------
  void SetItemDialog(ItemEntryDialog* dialog) { item_dialog_ = dialog; }
  ItemEntryDialog* item_dialog() const { return item_dialog_; }
  // The picture/variant dialog; it answers with an ItemEntry as the item dialog does.
  void SetVariantDialog(ItemEntryDialog* dialog) { variant_dialog_ = dialog; }
  void SetOnline(OnlineOrderLines* online) { online_ = online; }
  void SetOfferEntry(OfferLineEntry* offer) { offer_ = offer; }
  void SetRewardEntry(RewardEntry* reward) { reward_ = reward; }
  void SetDeliveryRuns(DeliveryRunLookup* runs) { runs_ = runs; }
  void SetDocument(OrderDocument* document) { document_ = document; }
  // Where the totals' settings come from (read at every pass); without it the totals use the
  // order's own settings: the customer's discount and the exchange rate, nothing else.
  void SetTotalsSettings(std::function<TotalsSettings()> source) {
    totals_settings_ = std::move(source);
  }
  void AddObserver(OrderObserver* observer);
  void RemoveObserver(OrderObserver* observer);
  // The change report window (null: a revalidation shows nothing and only returns its result).
  void SetChangeReport(ChangeReportWindow* window) { change_report_ = window; }
  // What a revalidation reads (at every run), and where it reads the customer's prices from
  // (empty: the list the price list was loaded with).
  void SetRevalidationSettings(std::function<RevalidationSettings()> source) {
    revalidation_settings_ = std::move(source);
  }
  void SetCustomerPriceSource(std::function<std::vector<std::string>()> source) {
    customer_prices_ = std::move(source);
  }

  // --- State of the open order ---------------------------------------------------------------
  tables::MemTable& obj() { return env_.tables.obj; }
  const tables::MemTable& obj() const { return env_.tables.obj; }
  // Locked on the server for changes (set when an order is loaded online, cleared by a new one).
  void SetLocked(bool locked) { locked_ = locked; }
  bool locked() const { return locked_; }
  // A price offer is being composed: the actions go to the offer's line dialog.
  void SetOfferMode(bool on) { offer_mode_ = on; }
  bool offer_mode() const { return offer_mode_; }
  // The order's delivery line (`UUID_L_PLAN`, set by the order header).
  void SetDeliveryLine(std::string uuid_l_plan) { delivery_line_ = std::move(uuid_l_plan); }
  const std::string& delivery_line() const { return delivery_line_; }
  // The settings as the last action read them (read now if no action has run yet).
  const OrderSettings& settings();
  void ReloadSettings();

  // --- Actions ---------------------------------------------------------------------------------
  // `PridatAExecute`: the selected price-list rows (physical rows of `Data`, in selection order)
  // when `MultiSelect` is on and there are any, else the current row of `Data`. The window clears
  // the grid's selection afterwards.
  AddOutcome PridatAExecute(const std::vector<uint32_t>& selected_rows = {});
  // The order history's re-order in silent mode: the row with a preset quantity, without the
  // dialog and without the duplicate question.
  AddOutcome AddFromHistory(uint32_t data_row, double quantity);
  // The add action for one price-list row (a physical row of `Data`, visible or not), as if it
  // were the grid's current row: the command line adds an item by its code this way.
  AddOutcome AddDataRow(uint32_t data_row);
  // `MnozstviBClick`: changes the current line of `Obj`.
  void MnozstviBClick();
  // `OdebratBClick`: removes the current line of `Obj` (an item with packaging with its group)
  // after confirmation.
  void OdebratBClick();
  // `DellAllPolObjExecute`: empties the order after confirmation (nothing is sent anywhere).
  void DellAllPolObjExecute();

  // --- Steps the actions share (also for the features that create lines) ----------------------
  // `StoreItemEntry`: writes an item dialog's entry for the price-list row `data_row` into a new
  // line, or into `line` (a physical row of `Obj`) when an existing line is being changed.
  // `line_uuid` is the new line's identifier on the server (empty offline). An error means the
  // line could not be posted; the order is then as it was before the entry.
  Status StoreItemEntry(const ItemEntry& entry, uint32_t data_row, std::optional<uint32_t> line,
                        const std::string& line_uuid);
  // `AdjustToMinimumAndMultiple` with this order's rule, messages optional.
  bool AdjustToMinimumAndMultiple(double& quantity, const tables::RowView& source,
                                  bool show_messages);
  // `WholePackagesOnly` for an item's `Rozbalit` with the customer's mode.
  bool WholePackagesOnly(int64_t rozbalit);
  // `UpdatePackagingLines` for the item line `item_row`: `group` is the line's packaging group,
  // or -1 to allocate a new one.
  void UpdatePackagingLines(uint32_t item_row, std::string_view definition, int64_t group,
                            double item_quantity);
  // The one place every change of the lines goes through: the totals are recomputed, then the
  // observers are told.
  void OrderChanged();

  // --- Totals ----------------------------------------------------------------------------------
  // `RecalcOrder`: recomputes the totals (nothing happens while the data folder is read-only).
  void RecalcOrder();
  // The totals of the last pass.
  const OrderTotals& totals() const { return totals_; }
  // `PrepnoutObalyAExecute`: flips the packaging toggle (initially on), then recomputes and tells
  // the observers.
  void PrepnoutObalyAExecute();
  bool packaging_on() const { return packaging_on_; }
  // `RepriceOrderLines`: reprices every line with the current totals' settings, then recomputes;
  // the number of lines that could not be posted.
  size_t RepriceOrderLines(bool keep_base);

  // --- Revalidation against the price list ----------------------------------------------------
  // `RevalidateOrder`: every line refreshed from the price list in force (repriced with
  // `reprice`), the report shown when its rules ask for it, and one totals pass at the end.
  RevalidationResult RevalidateOrder(bool reprice, bool removing);
  // The lines of a run's change list whose item vanished (flag "2"), from the last entry to the
  // first, an item with packaging together with its packaging lines; the number of lines removed.
  // The caller runs the totals pass.
  size_t RemoveVanishedLines(const RevalidationResult& result);

  // The first physical row of `Data` with the item code (and group, when not empty), over all
  // records whatever the catalogue filter shows.
  std::optional<uint32_t> FindDataRow(std::string_view ean, std::string_view group = {}) const;

 private:
  friend class LineRevalidation;
  enum class RowResult { Skipped, Added, Changed, EndAction };
  // "n: " + `Nazev` + " - množství: " + `ks` of the line with the bookmark.
  std::string RevalidationEntry(size_t n, uint32_t mark) const;
  struct Duplicate {
    std::optional<uint32_t> line;           // the existing line being changed
    std::optional<uint32_t> template_line;  // the line whose price and note a second line takes
  };

  AddOutcome RunAdd(const std::vector<uint32_t>& rows);
  RowResult AddRow(uint32_t row);
  // The refusals before anything else: offer mode, stock only, not orderable.
  std::optional<RowResult> RefuseRow(uint32_t row);
  // A reward goes to the reward dialog; a zero price asks the supplier's question first.
  std::optional<RowResult> HandOverRow(uint32_t row);
  // The variant or item dialog (or the silent entry) and storing what it gave.
  RowResult EnterAndStore(uint32_t row, const ObjFields& f, const Duplicate& dup);
  // Whether and how an existing line of the item is involved; nullopt: skip the row.
  std::optional<Duplicate> AskAboutDuplicate(uint32_t data_row, const ObjFields& f);
  ItemDialogRequest RequestForRow(uint32_t data_row, const ObjFields& f, const Duplicate& dup,
                                  const std::string& uuid);
  std::optional<ItemEntry> SilentEntry(uint32_t data_row, const ObjFields& f, const Duplicate& dup,
                                       const ItemDialogRequest& request);
  RowResult StoreForRow(const ItemEntry& entry, uint32_t data_row, const Duplicate& dup,
                        const std::string& uuid);
  // Removes the line with its confirmation, as OdebratBClick does for the current line.
  void RemoveLine(uint32_t row);
  // Deletes one line locally, or online through OnlineLineWrite; true when it is gone.
  bool DeleteLine(uint32_t row, const ObjFields& f);
  // Writes the entry's values into the line the cursor of `Obj` is editing.
  Status FillItemLine(const ItemEntry& entry, double quantity, uint32_t data_row,
                      const ObjFields& f, double previous_difference, bool previous_increase);
  void WritePriceDifference(const ItemEntry& entry, const ObjFields& f, double difference,
                            bool previous_increase);
  void EnsurePriceDifferenceFields();
  Status WritePackagingLine(uint32_t packaging_row, std::optional<uint32_t> existing, int64_t group,
                            double quantity, const PackagingKind& kind, const std::string& uuid);
  // The changed line's new values after its dialog was confirmed.
  void ApplyChange(uint32_t row, const ItemEntry& entry, double remembered_surcharge);
  double PackagingPrice(uint32_t packaging_row, const PackagingKind& kind) const;
  // The line of PriceLines behind a row of `Data` (empty when there is none).
  std::string_view PriceLineOf(uint32_t data_row) const;
  double Surcharge(std::string_view ean) const;
  std::string LineNote(std::string_view note) const;
  size_t LinePosition(std::optional<uint32_t> line) const;
  // The online part, or the message that there is none; false: the caller stops.
  bool OnlineAvailable();
  std::optional<OnlineLineResult> WriteOnline(OnlineLineRequest request);
  void ShowMissing(const OrderText& text);
  // A line for the error log: the action ("Pridat k objednavce") and what failed.
  void LogFailure(std::string_view message, std::string_view action = "Pridat k objednavce");
  void InstallTableHandlers();
  TotalsSettings CurrentTotalsSettings();
  // `ObjCalcFields`: the calculated field `SDPH` of a line.
  tables::Value ObjCalcFields(const tables::RowView& row, int field);
  // `ObjAfterPost`, the before-post handler of `Obj`: the computed columns of the grid
  // description evaluated over the line being posted.
  Status ObjAfterPost(tables::MemTableCursor& cursor);

  OrderEnvironment env_;
  OrderSettings settings_;
  bool settings_read_ = false;
  ItemEntryDialog* item_dialog_ = nullptr;
  ItemEntryDialog* variant_dialog_ = nullptr;
  OnlineOrderLines* online_ = nullptr;
  OfferLineEntry* offer_ = nullptr;
  RewardEntry* reward_ = nullptr;
  DeliveryRunLookup* runs_ = nullptr;
  OrderDocument* document_ = nullptr;
  std::vector<OrderObserver*> observers_;
  std::function<TotalsSettings()> totals_settings_;
  ChangeReportWindow* change_report_ = nullptr;
  std::function<RevalidationSettings()> revalidation_settings_;
  std::function<std::vector<std::string>()> customer_prices_;
  OrderTotals totals_;
  bool packaging_on_ = true;
  bool locked_ = false;
  bool offer_mode_ = false;
  std::string delivery_line_;
  // The history's silent mode, for the duration of one add action.
  bool silent_ = false;
  double silent_quantity_ = 0;
  // Set per row by the duplicate lookup and answer: an existing line is being changed.
  bool changing_existing_ = false;
};

}  // namespace mirvo::order

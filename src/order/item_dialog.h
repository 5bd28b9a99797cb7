// The item dialog `TPridatF` as a model: the caller's values, the quantity in pallets, packages
// and pieces, the prices the quantity gives (quantity discounts, VAT), the note, the surcharge,
// the sales representative's price tools, and the checks made on confirming (`OKBClick`). The
// Qt form is a thin view over it: it passes each edit in and shows `view()`; tests drive it the
// same way without a display.
//
// Prices: the unit price handed back (`ItemEntry::unit_price`) is the price list's `Cena`: in
// the price list's currency, without VAT, before the customer's discount. Everything the dialog
// shows and every price field holds that price divided by `MenaKurz` (with VAT when
// `VychoziCena` is on). The order's `CenaE` is the same price divided by `MenaKurz` once; no
// path of the dialog discounts it or divides it a second time.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/price_tables.h"
#include "config/program_folder.h"
#include "order/dealer_price_tools.h"
#include "order/item_dialog_quantity.h"
#include "order/item_dialog_settings.h"
#include "order/item_entry.h"
#include "securefile/securefile.h"
#include "text/messages.h"
#include "text/user_prompts.h"

namespace mirvo::order {

// The dialog's input fields, for the focus the model asks for.
enum class ItemField {
  None,
  Total,        // `PocetE`
  Packages,     // `BaleniE`
  Pieces,       // `KusyE`
  Pallets,      // `PaletaE`
  Note,         // `PoznamkaE`
  Surcharge,    // `PrirazkaE`
  NewPrice,     // `BezDPHE`
  Percent,      // `ProcSleva`
  PriceChange,  // `ZmenaCeny`
};

// `OnlineLineWrite` of the online order: the line as the server is to hold it.
struct OnlineLineWrite {
  std::string code;
  std::string group;
  double unit_price = 0;
  double quantity = 0;
  std::string text1;
  size_t line_position = 0;
  std::string note;
  std::string line_uuid;
};
class OnlineLineWriter {
 public:
  virtual ~OnlineLineWriter() = default;
  // The quantity the server accepted; nullopt when the write failed (the server's own message
  // has been shown by then).
  virtual std::optional<double> WriteLine(const OnlineLineWrite& line) = 0;
};

// What the dialog reads and writes besides the request. References outlive the dialog.
struct ItemDialogContext {
  ItemDialogContext(catalog::PriceTables& tables_in, const text::MessageCatalogue& messages_in,
                    text::UserPrompts& prompts_in)
      : tables(tables_in), messages(messages_in), prompts(prompts_in) {}

  catalog::PriceTables& tables;  // `Data` / `Obj`, SlevaData, MinCenyData; PrirazkyData written
  const text::MessageCatalogue& messages;
  text::UserPrompts& prompts;
  ItemDialogSettings settings;
  // The selected customer for a dealer (surcharges, minimum prices); a customer's surcharges
  // are kept under an empty identifier.
  std::string customer_id;
  // `BandLines` and `PriceBand`: a dealer's changed line is offered at the customer's band price.
  const std::vector<std::string>* band_lines = nullptr;
  int price_band = 1;
  // Where surcharges are saved (nothing is saved without them).
  const securefile::SecureFiles* files = nullptr;
  const config::ProgramFolder* folder = nullptr;
  OnlineLineWriter* online = nullptr;               // needed only when settings.online
  std::function<void(std::string_view)> error_log;  // sql_err.log; may be empty
};

// --- What the form shows ----------------------------------------------------------------------

struct QuantityView {
  std::string total, packages, pieces, pallets;  // the fields' texts
  std::string total_caption;   // "Celkem kusů", or the unit in the compact layout
  std::string pallet_caption;  // `TretiJednotka` with the pallet size
  bool group_visible = true;   // `MnozstviGB`
  bool pallets_visible = false;
  bool pieces_visible = true;
  bool total_read_only = false;
  bool whole_numbers = false;  // the fields take whole numbers only
  double minimum = -999999;    // the total's range
  double maximum = 999999;
  bool minus_enabled = true;
};

struct PriceView {
  std::string caption;  // "Cena v Kc"
  std::string without_vat, vat, with_vat, line_total;
  bool vat_visible = true;
  bool original_visible = false;
  std::string original;  // "Původní cena"
  bool minimum_visible = false;
  std::string minimum, multiple;  // "Min. obj. množství", "Násobek"
  bool stock_visible = false;
  std::string stock;
  bool stock_unlimited = false;        // "neomezeně" in bold green
  bool stock_price_available = false;  // `ZobrazSkladCenu` 1 or 2
  bool stock_price_shown = false;
  std::string stock_price_caption, stock_price;
  bool points_visible = false;
  std::string points;
  std::string delivery_run;  // empty: no delivery run group
};

struct DealerView {
  bool panel_visible = false;  // `DealerP`
  std::string new_price;       // `BezDPHE`
  bool percent_visible = false;
  std::string percent;           // `ProcSlevaE`
  bool table_available = false;  // `SlevaB` / F6
  bool table_is_margins = false;
  bool profit_button = false;       // `ButZisk`
  bool profit_panel_shown = false;  // toggled by `NCA`
  bool profit_visible = false;      // the profit part of the panel (not with `SchovejZiskNC`)
  ProfitDisplay profit;
  std::string share;              // s with two decimals and the currency symbol
  bool purchase_visible = false;  // "NC:"
  std::string purchase;
  bool margin_visible = false;  // margin-price mode
  std::string margin;
};

struct PriceChangeView {
  bool available = false;  // `MenitCenuMinMax` 1-4
  bool toggles = false;    // 3 and 4: `ZmenaCenyZobrazit` shows and hides the panel
  bool shown = false;      // `MinMaxCena`
  bool enabled = false;
  bool with_vat = false;
  std::string value, limits;
  bool increase_available = false;  // `NavyseniCeny`
};

struct ItemDialogView {
  std::string caption;
  std::string code, name, unit;
  QuantityView quantity;
  PriceView prices;
  DealerView dealer;
  PriceChangeView price_change;
  bool note_visible = false;
  int note_limit = 100;
  std::string note;
  bool surcharge_visible = false;
  std::string surcharge;
};

// The outcome of `OKBClick`.
struct ConfirmResult {
  enum class Outcome { StayOpen, Accepted, Cancelled };
  Outcome outcome = Outcome::StayOpen;
  ItemField focus = ItemField::None;  // StayOpen: the field to go to
  bool select_all = false;            // ... with its text selected
  ItemEntry entry;                    // Accepted
};

class ItemDialogModel {
 public:
  ItemDialogModel(ItemDialogContext& context, const ItemDialogRequest& request);
  ItemDialogModel(const ItemDialogModel&) = delete;
  ItemDialogModel& operator=(const ItemDialogModel&) = delete;

  const ItemDialogView& view() const { return view_; }
  const ItemDialogSettings& settings() const { return context_.settings; }
  ItemField initial_focus() const;
  double quantity() const { return total_; }
  double unit_price() const { return unit_price_; }
  double offered_price() const { return offered_; }

  // --- Quantity -------------------------------------------------------------------------------
  // A quantity field typed in: the other fields follow (the edited one keeps the typed text).
  void QuantityEdited(ItemField field, std::string_view text);
  // Leaving a quantity field: the total is brought into its range and every field shows its
  // number.
  void QuantityLeft();
  void Plus();
  void Minus();
  // The calculator (`UdajDoKalkulacky`): the value it starts from, and its result as the total.
  double CalculatorValue() const;
  void CalculatorResult(double value);

  // --- Note, surcharge, labels ------------------------------------------------------------------
  void NoteEdited(std::string_view text);
  void SurchargeEdited(std::string_view text);
  void SurchargeLeft();
  void ToggleStockPrice();  // `SkladCenaZobraz`

  // --- The sales representative's tools -------------------------------------------------------
  void NewPriceEdited(std::string_view text);  // `BezDPHE` change (text as filtered)
  void NewPriceLeft();                         // `BezDPHE` exit: minimum price, maximum discount
  void PercentEdited(std::string_view text);   // `ProcSlevaE` change
  std::vector<DiscountTableRow> DiscountTable() const;
  void ChooseDiscountRow(const DiscountTableRow& row);
  void TogglePriceChange();  // `ZmenaCenyZobrazit`
  void PriceChangeEdited(std::string_view text);
  void PriceChangeLeft();
  // `NavyseniCeny`: the panel is hidden while the dialog is open; Preview for the amount typed,
  // Apply for "&Ponížit" (up = false) or "&Navýšit".
  void OpenPriceIncrease();
  PriceIncreaseView PriceIncreasePreview(double amount) const;
  void ApplyPriceIncrease(double amount, bool up);
  void ToggleProfitPanel();  // `NCA`

  // --- Confirming -----------------------------------------------------------------------------
  ConfirmResult Confirm();

 private:
  void ResolveItem();
  void ReadItem();
  void ReadPrices();
  void SetUpQuantity();
  void SetUpDealer();
  void SetUpPriceChange();

  double ItemNumber(std::string_view field) const;
  std::optional<double> ItemNumberIfPresent(std::string_view field) const;
  std::string ItemText(std::string_view field) const;

  // Price domains: see the file comment.
  double RoundConverted(double value) const;
  double FieldFromDisplay(double display) const;
  double DisplayFromField(double field) const;
  double UnitFromField(double field) const;
  double FieldFromUnit(double unit) const;
  double OfferedField() const { return FieldFromDisplay(offered_); }
  bool PriceEntryActive() const;
  double ShownPrice() const;

  void SetTotal(double total, ItemField edited = ItemField::None);
  void ApplyQuantityDiscount();
  void SetNewPrice(double field_value);  // the field's value and text; the unit price stays
  void UpdatePercent();
  void FollowPriceChange();
  std::optional<double> CustomerMinimumPrice() const;
  std::optional<double> ItemMinimumPrice() const;
  double NormalisedTotal(double total) const;

  // The steps of Confirm, in their order; a step that returns a result keeps the dialog open
  // (or ends it cancelled).
  std::optional<ConfirmResult> CheckNote();
  void ApplyPriceChange(ItemEntry& entry);
  std::optional<ConfirmResult> StoreSurchargeStep();
  std::optional<ConfirmResult> CheckQuantityLimits();
  std::optional<ConfirmResult> WriteOnline();
  ConfirmResult StayOpen(ItemField focus, bool select_all = false) const;
  ItemField QuantityFocus() const;

  void RebuildView();
  void BuildQuantityView();
  void BuildPriceView();
  void BuildDealerView();
  std::string Money(double value) const;
  std::string Message(std::string_view key, std::string_view czech,
                      std::string_view supplier_text = {}) const;

  ItemDialogContext& context_;
  ItemDialogRequest request_;
  // The item: the order line being changed, or the price-list row; for a line, the item's row
  // in the price list when it is still there (for its stock and fields the line lacks).
  const tables::MemTable* source_ = nullptr;
  uint32_t source_row_ = 0;
  std::optional<uint32_t> data_row_;
  bool changing_line_ = false;

  std::string code_, group_, name_, unit_;
  double vat_ = 0;
  double package_size_ = 1, pallet_size_ = 1;
  double min_order_ = 0;
  std::optional<double> stock_limit_;
  double stock_ = 0;
  bool whole_packages_ = false;
  bool with_pallets_ = false;

  double total_ = 0;
  QuantityParts parts_;
  ItemField editing_ = ItemField::None;
  std::string edited_text_;
  double interval_minimum_ = 0;
  bool setting_up_ = true;

  double unit_price_ = 0;       // `Cena` as the dialog will hand it back
  double offered_ = 0;          // divided by `MenaKurz`, without VAT
  double purchase_ = 0;         // as the price fields hold prices
  double percent_base_ = 0;     // divided by `MenaKurz`, without VAT
  double discount_factor_ = 1;  // the customer's discount on this item, for a customer's prices

  std::string note_;
  std::string surcharge_text_;
  bool stock_price_shown_ = false;

  bool dealer_panel_ = false;
  double new_price_ = 0;
  std::string new_price_text_;
  std::string percent_text_;
  bool profit_panel_ = false;
  LimitedPriceChange change_;
  std::string price_change_text_;

  ItemDialogView view_;
};

}  // namespace mirvo::order

// The sales representative's price tools in the item dialog, as plain rules: the input filter of
// price fields, the minimum price and the maximum discount applied when the new price is left,
// the discount and margin tables, the limited price change between an item's lowest and highest
// price with the price-increase dialog, and the profit display. Prices here are the prices the
// dialog's fields hold: divided by `MenaKurz`, and with VAT when the supplier's prices are shown
// with VAT (`VychoziCena`).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/messages.h"
#include "text/user_prompts.h"

namespace mirvo::order {

// --- Price fields -----------------------------------------------------------------------------

// What typing leaves in a price or percentage field: "," and "." become the decimal comma (only
// the first one counts), digits stay, everything else is dropped.
std::string FilterPriceInput(std::string_view typed);
// A price field's number: blanks removed, a decimal comma or point; nullopt when empty or not a
// number.
std::optional<double> ParsePriceField(std::string_view text);
// A price as a field shows it for editing: two decimals, decimal comma, no grouping.
std::string PriceFieldText(double value);

// --- Minimum price and maximum discount ---------------------------------------------------------

struct MinimumPriceRule {
  double purchase = 0;                 // the purchase price c
  std::optional<double> item_minimum;  // the item's field `KontrolaMinCenyFN` (nullopt: missing)
  std::optional<double> customer_minimum;  // the customer's `min_cena` for the item, if any
  bool customer_prices = false;    // customer minimum prices are active (`KontrolaMinCenyOdb`)
  bool own_field = false;          // `KontrolaMinCenyVl`
  bool cap_to_purchase = false;    // `VetsiMinCenaNaNC`
  bool raise_to_purchase = false;  // `MensiMinCenaNaNC`
};
// The lowest new price the rule allows.
double MinimumPrice(const MinimumPriceRule& rule);

// The lowest new price `DealerMaxSleva` allows: (100 − d) % of the offered price, d taken as a
// whole number; nullopt when d is not between 1 and 99 (0 or 100 switch the floor off).
std::optional<double> MaxDiscountFloor(double max_discount, double offered);

// --- Discount and margin tables -----------------------------------------------------------------

struct DiscountTableInput {
  int type = 0;                  // `TabulkaSlevTyp`: 0 margin table, 1 discount table
  double step = 0;               // `TabulkaSlev` a
  int rows = 0;                  // `TabulkaSlevPocet` n
  double offered = 0;            // offered price without VAT
  double vat = 0;                // VAT rate in percent
  bool prices_with_vat = false;  // `VychoziCena`
  double purchase = 0;           // purchase price c (as the new-price field holds prices)
  int sdph_round_type = 0;       // `CenaSDPHZaokrSmer`
  int sdph_round_places = 2;     // `CenaSDPHZaokrMist`
};
struct DiscountTableRow {
  std::string procento;     // a × i, "0.0# %"
  double sleva = 0;         // the discount against the offered price
  double sleva_sdph = 0;    // discount table: the same with VAT
  double sdph = 0;          // discount table: the price with VAT
  double cena = 0;          // the price
  std::string sleva_proc;   // margin table: the discount in percent of the purchase price
  double chosen_price = 0;  // what choosing the row puts into the new-price field
};
// The rows of the table; empty for another type or without a step and a count.
std::vector<DiscountTableRow> DiscountTableRows(const DiscountTableInput& input);
bool DiscountTableAvailable(double step, int rows);

// --- Profit display ---------------------------------------------------------------------------

struct ProfitInput {
  double price = 0;      // the unit price p
  double purchase = 0;   // the purchase price c
  double quantity = 0;   // q
  double share = 30;     // s
  int type = 1;          // `TypVypoctuZiskDealer`
  double deduction = 0;  // r, percent of the margin taken off first
  int places = 2;
  std::string format = "%s";  // `FormatVysledkuZiskDealer`, filled by replacing "%s"
};
struct ProfitDisplay {
  std::string unit_text;   // the unit label
  std::string total_text;  // the total label (× quantity, two decimals)
  int unit_sign = 0;       // -1, 0, 1: the labels are coloured by sign
  int total_sign = 0;
};
// Type 1 (and anything ≤ 0 or unknown): the share s of the margin p − c after the deduction;
// type 2: the mark-up (p / c − 1) × 100; type 3: the mark-up and the share of the margin, both
// put into the format. Without a purchase price there is nothing to compute: "---".
ProfitDisplay ComputeProfit(const ProfitInput& input);

// --- Limited price change ---------------------------------------------------------------------

// The item's limits for `MenitCenuMinMax` 1-4, all without VAT and divided by `MenaKurz`.
struct LimitedChangeItem {
  double former = 0;            // `PuvCena`
  double lowest = 0;            // `MinimalniCena`
  double highest = 0;           // `MaximalniCena`
  double start_difference = 0;  // the changed line's `RozdilCeny`, else 0
  double vat = 0;               // VAT rate in percent
};

// What the price-increase dialog (`TNavysCenuF`) shows for an amount.
struct PriceIncreaseView {
  std::string current_text;      // "Aktuální cena:"
  std::string limits_text;       // "min. …/ max. …"
  bool buttons_enabled = false;  // only for a positive amount
  double lowered = 0;            // current − amount ("&Ponížit")
  double raised = 0;             // current + amount ("&Navýšit")
  std::string lowered_text, raised_text;
  bool lowered_out_of_range = false;  // below the lowest price: shown in red
  bool raised_out_of_range = false;   // above the highest price
};

class LimitedPriceChange {
 public:
  LimitedPriceChange() = default;  // not allowed
  LimitedPriceChange(int mode, bool confirm_beyond_limits, const LimitedChangeItem& item,
                     const text::MessageCatalogue& messages, text::UserPrompts& prompts);

  bool allowed() const { return mode_ >= 1 && mode_ <= 4; }
  bool with_vat() const { return mode_ == 2 || mode_ == 4; }
  // Modes 3 and 4 show the panel only on `ZmenaCenyZobrazit`.
  bool toggles() const { return mode_ == 3 || mode_ == 4; }
  bool enabled() const { return enabled_; }
  // The panel: modes 1 and 2 always, 3 and 4 after the action `ZmenaCenyZobrazit`.
  bool shown() const { return allowed() && (!toggles() || toggled_); }
  bool edited() const { return edited_; }
  bool increase_marked() const { return increase_; }
  double value() const { return value_; }
  double lowest() const { return lowest_; }
  double highest() const { return highest_; }
  std::string ValueText() const;
  std::string LimitsText() const;  // `MinMaxInfo`: "min. 1 234,00/ max. 2 000,00"

  // `ZmenaCenyZobrazit`: toggles the panel (modes 3 and 4); a disabled field says why instead.
  void Toggle();
  void Hide() { toggled_ = false; }
  // Typing: marks the change edited and clears the price-increase mark. Returns the price
  // without VAT that the dialog's prices follow.
  double Edited(std::string_view text);
  // Leaving the field: empty is 0, a value beyond the limits is corrected or, with
  // `MenitCenuMinMaxTrue`, confirmed as the new limit for this dialog.
  void Left();
  // The new price without VAT (with VAT the value is divided and rounded to two places).
  double NewPrice() const;
  double Difference() const;  // former − new price

  // The price-increase dialog: needs modes 3 or 4 and `NavysCenuX`.
  bool IncreaseAvailable(bool navys_cen_x) const { return navys_cen_x && toggles() && enabled_; }
  PriceIncreaseView Increase(double amount) const;
  // "&Ponížit" (up = false) or "&Navýšit": the field takes the new value, the typing and leaving
  // rules run, and the change is marked as a price increase.
  void ApplyIncrease(double amount, bool up);

 private:
  void CheckUpper(std::string& message);
  void CheckLower(std::string& message);

  const text::MessageCatalogue* messages_ = nullptr;
  text::UserPrompts* prompts_ = nullptr;
  int mode_ = 0;
  bool confirm_ = false;
  double vat_ = 0;
  double former_ = 0;
  double lowest_ = 0, highest_ = 0;  // as the panel shows them (with VAT in modes 2 and 4)
  double value_ = 0;
  bool enabled_ = false;
  bool toggled_ = false;
  bool edited_ = false;
  bool increase_ = false;
};

}  // namespace mirvo::order

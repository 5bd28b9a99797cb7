// The order's totals (`RecalcOrder`): one pass over the lines of `Obj` that gives the sums
// without and with VAT, the payment-method discount and the order discount by value intervals,
// the free-transport rule, rounding of the amount to pay, special sums, the margin and commission
// figures, the order panel's caption and the discount hints — as plain values and texts for the
// totals panel. Nothing here changes the order or knows a widget. `RepriceOrderLines` reprices
// every line after the order header changed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "order/dealer_price_tools.h"
#include "tables/memtable.h"
#include "text/messages.h"

namespace mirvo::config {
class SupplierConfig;
class CustomerProfile;
struct RunModes;
}  // namespace mirvo::config

namespace mirvo::order {

// One order discount interval (`ObjSlevaN` = "from;to;percent"). A bound that does not parse is
// 0; an upper bound that is neither "*" nor a number makes the interval never match.
struct DiscountInterval {
  double from = 0;
  std::optional<double> to;  // nullopt: "*", no upper bound
  bool to_valid = true;      // false: an unreadable upper bound
  double percent = 0;
};

// Parses one `ObjSlevaN` value.
DiscountInterval ParseDiscountInterval(std::string_view text);

// One points rule of the supplier (`BodovySystem`, keys 1 … `Pocet`: "group¶points¶interval¶…"):
// every full interval of the amount ordered in the group earns the points.
struct PointsRule {
  std::string group;    // what the lines' `Body` names
  double points = 0;    // points per interval
  double interval = 0;  // the interval amount; a rule with none earns nothing
};

// Parses one rule value.
PointsRule ParsePointsRule(std::string_view text);

struct TotalsSettings {
  // --- Discounts -----------------------------------------------------------------------------
  double customer_discount = 0;      // the customer's discount in percent
  std::string payment_discounts;     // the profile's `SlevaZaZpusobUhrady` ("¶" fields)
  int payment_index = 0;             // the order header's `Platba` (0-based)
  std::string payment_method_name;   // the name of that payment method, for the hint
  bool no_order_discount = false;    // the order header's `NeslevnitObj`
  std::vector<DiscountInterval> intervals;  // `ObjSlevaCount`, `ObjSleva`1 … m
  int discount_scope = 0;                   // `ObjSlevaZvlastni`: 0, 1 or 2
  // --- Currency ------------------------------------------------------------------------------
  double mena_kurz = 1;     // `MenaKurz`, never 0
  int round_type = 0;       // `MenaZaokrSmer`
  int round_places = 0;     // `MenaZaokrMist`
  bool mena_dph = true;     // `MenaDPH`: VAT is shown and transport is added with it
  std::string mena_format_s;  // `MenaFormatS`, for amounts inside texts
  // --- Packaging and special sums ------------------------------------------------------------
  bool packaging_row = false;            // `ObalyVSouctu`
  bool packaging_to_special = false;     // `ObalDoZvlastnichSouctu`
  int special_groups = 0;                // `ZvlastniSoucet`: 0 = no special sums
  std::string special_names;             // `ZvlastniSoucetNazev` ("¶" fields)
  std::string special_with_vat;          // `ZvlastniSoucetZobraz` ("¶" fields, "1" = net + VAT)
  std::string special_keep_visible;      // `ZvlastniSoucetNezkryvat`
  bool keyed_sums = false;               // `SpecialniSoucet`
  std::string keyed_sum_id_field;        // `SpecialniSoucetFieldId`
  std::string keyed_sum_value_field;     // `SpecialniSoucetFieldVal`
  bool points_with_vat = false;          // `BodyOdKcSDPH`
  // --- Transport (the chosen method's, else `DopravaCena`, `DopravaLimit`, `DopravaDPH`) -----
  double transport_price = 0;
  double transport_limit = 0;
  double transport_vat = 0;
  // --- Margins and commission ----------------------------------------------------------------
  bool margin_prices = false;               // `CenaMarzi`: the RO figure
  bool margin_log = false;                  // `POCITAT_MARZI`
  std::string margin_exclude_field;         // `VYLOUCIT_MARZE_FIELD`
  bool zero_negative_commission = false;    // `NulovatZapornouProvizi`
  std::string commission_category;          // the customer's `Aktual_GM`
  double commission_limit = 0;              // `Limit_GM` of the customer's commission type
  double commission_percent = 0;            // `Provize_GM` of the customer's commission type
  // --- Points ---------------------------------------------------------------------------------
  bool points_shown = false;             // `BodovySystem` on and the customer's points not hidden
  std::vector<PointsRule> points_rules;  // `BodovySystem` 1 … `Pocet`
  text::PointsNames points_names;        // `NazevBodu1`, `NazevBodu2`, `NazevBodu`
  // --- Profit (`ZiskL`) ---------------------------------------------------------------------
  bool profit_shown = false;  // a dealer with `ZobrazitZiskDealer`, or `ZobrazitZisk`
  bool profit_sum = false;    // `ZobrazitZisk`: the label shows the sum of the lines' `Zisk`
  ProfitInput profit;         // share, type, deduction, places and format of the dealer's display
  // --- Planned offtake (`ZobrazovatZapujcky`) -----------------------------------------------
  bool offtake_shown = false;
  double offtake_planned = 0;  // the customer's planned offtake (`OdberPlan`)
  double offtake_actual = 0;   // and what was taken so far (`OdberAktual`)
  // --- Caption --------------------------------------------------------------------------------
  bool dealer = false;
  std::string customer_name;    // the dealer's chosen customer
  std::string customer_name2;   // its second name line
};

// The settings of a run from the supplier configuration and the customer profile. The values of
// the order header (payment method, `NeslevnitObj`, the chosen transport method) and of the
// dealer's customer come with the features that set them; until then: the first payment method,
// discounted, the default transport (`DopravaCena`, `DopravaLimit`, `DopravaDPH` of the transport
// lines in force), no customer, no planned offtake.
TotalsSettings TotalsSettingsFrom(const config::SupplierConfig& supplier,
                                  const config::CustomerProfile& profile,
                                  const config::RunModes& modes);

struct SpecialGroupTotal {
  std::string caption;
  double net = 0;
  double vat = 0;
  bool with_vat = false;      // the label shows net + VAT
  bool keep_visible = false;  // stays when the special-sum panel is hidden
  double Shown() const { return with_vat ? net + vat : net; }
};

// One row of the totals panel: its caption and value (in the display currency).
struct TotalsRow {
  std::string caption;
  double value = 0;
  bool visible = true;
  std::string Text() const;  // the value with two decimals
};

struct OrderTotals {
  // --- The sums of the pass (price-list currency unless named "display") ----------------------
  size_t lines = 0;
  double quantity = 0;
  double all_net = 0, all_gross = 0;
  double profit = 0, purchase = 0;
  double special_net = 0, special_vat = 0;
  std::vector<SpecialGroupTotal> groups;
  double packaging_net = 0, items_net = 0;
  double points_base = 0, points_spent = 0;
  double base_net = 0, base_vat = 0, base_gross = 0;
  double display_net = 0, display_vat = 0, display_gross = 0;
  double price_difference = 0;
  std::map<std::string, double> keyed_sums;  // `SpecialniSoucet`, by the id field's value
  // --- Discounts ------------------------------------------------------------------------------
  double discount_percent_used = 0;  // d: the customer's, or the payment method's
  int discount_interval = 0;         // the applied interval (1-based), 0 when none
  double discount_percent = 0;
  double discount_amount = 0;
  double discounted_gross = 0;       // the display gross right after the order discount
  // --- Transport and rounding -----------------------------------------------------------------
  double transport_price = 0;          // price-list currency
  double display_transport_price = 0;  // display currency
  bool free_transport_shown = false;
  std::string free_transport_text;
  double rounded_base_gross = 0, base_gross_rounding = 0;
  double to_pay = 0, rounding = 0;
  // --- The totals panel -----------------------------------------------------------------------
  TotalsRow bez_dph, obaly, zvlastni, doprava, celkem_bez_dph, dph, zaokrouhleni, k_uhrade, sleva;
  std::string ro_text;  // margin-price mode: "RO: … %"
  // Commission (`POCITAT_MARZI` and lines): shown in the status bar, coloured by the sign.
  bool commission_shown = false;
  double margin_sale = 0, margin_purchase = 0;
  double margin_percent = 0, deviation = 0, commission_rate = 0, commission = 0;
  std::string commission_text;
  std::vector<std::string> margin_log;
  // --- Points ---------------------------------------------------------------------------------
  struct PointsRuleTotal {
    std::string group;
    double interval = 0;      // the rule's interval amount (> 0)
    double per_interval = 0;  // and its points per interval
    double amount = 0;        // ordered in the group (price-list currency)
    int64_t points = 0;
    double remaining = 0;  // to the next interval, display currency
  };
  std::vector<PointsRuleTotal> points_rules;  // one per rule with an interval
  int64_t points = 0;                         // the order's points
  std::string points_text;  // "n bodů", shown when the points are (empty otherwise)
  // --- Profit and planned offtake -------------------------------------------------------------
  bool profit_shown = false;
  std::string profit_text;  // `ZiskL`
  int profit_sign = 0;      // -1, 0, 1: coloured by sign
  bool offtake_shown = false;
  std::string offtake_planned_text;  // "Požadované odběry: …"
  std::string offtake_actual_text;   // "Skutečné odběry: …"
  std::string offtake_left_text;     // "Zbývá odebrat: …"
  // --- Caption and hints ----------------------------------------------------------------------
  std::string caption;  // `ObjPocet`
  std::vector<std::string> hints;  // each ending with CR
  std::string hint;                // what `SlevyL` shows; empty: hidden
  bool hint_clickable = false;
};

// The word for a number of lines: "položka" (1), "položky" (2 to 4), "položek" (0, 5 and more),
// looked up in the message catalogue.
std::string LinesWord(const text::MessageCatalogue& messages, int64_t count);

// `RecalcOrder` over the lines of `obj` (all records in table order, whatever the grid filters),
// with the packaging toggle `packaging_on`.
OrderTotals RecalcOrder(const tables::MemTable& obj, const TotalsSettings& settings,
                        const text::MessageCatalogue& messages, bool packaging_on = true);

// `RepriceOrderLines`: every line gets `Cena` := `CenaPredPrirazkou` (taken from `Cena` first
// when `keep_base`), `CenaS` after the discount and `CenaE` in the display currency. A line
// without an earlier price keeps its `Cena`; a line that cannot be posted is left as it was.
// Returns the number of lines that could not be posted.
size_t RepriceOrderLines(tables::MemTable& obj, const TotalsSettings& settings, bool keep_base);

}  // namespace mirvo::order

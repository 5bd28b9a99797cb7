/*
 * Implements the dealer price tools declared in the header: price-field filtering and parsing, the
 * minimum-price and discount floors, the discount and margin tables, the profit labels, and the
 * limited price change. `LimitedPriceChange` keeps its limits and value in the panel's own form,
 * with VAT in modes 2 and 4, and converts back to prices without VAT only in `Edited` and
 * `NewPrice`. The dialog calls `Edited` while the user types and `Left` when the field loses
 * focus. `ApplyIncrease` runs `Left` itself. The catalogue and prompts are held as plain pointers,
 * so they must outlive the object.
 */
#include "order/dealer_price_tools.h"

#include <cmath>

#include "catalog/round_by_mode.h"
#include "config/values.h"
#include "text/ascii.h"
#include "text/float_format.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

// Gives -1, 0 or 1 for colouring the labels; NaN compares false both ways and gives 0.
int SignOf(double v) {
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

std::string TwoDecimalsGrouped(double v) {
  return text::FormatFixed(v, 2, true);
}

}  // namespace

// --- Price fields -------------------------------------------------------------------------------

std::string FilterPriceInput(std::string_view typed) {
  std::string out;
  // The flag lets only the first "," or "." through, always written as ",": "12.5,3x" becomes
  // "12,53".
  bool separator = false;
  for (char c : typed) {
    if (text::IsAsciiDigit(c)) {
      out.push_back(c);
    } else if ((c == ',' || c == '.') && !separator) {
      out.push_back(',');
      separator = true;
    }
  }
  return out;
}

std::optional<double> ParsePriceField(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (!text::IsAsciiBlank(c)) compact.push_back(c);
  }
  // The grouping space of the regional format is a no-break space in some texts.
  for (size_t at; (at = compact.find("\xC2\xA0")) != std::string::npos;) compact.erase(at, 2);
  return text::ParseNumber(compact);
}

std::string PriceFieldText(double value) {
  return text::FormatFixed(value, 2, false);
}

// --- Minimum price and maximum discount
// -----------------------------------------------------------

double MinimumPrice(const MinimumPriceRule& rule) {
  const double c = rule.purchase;
  const double own = rule.item_minimum.value_or(0);
  // With customer prices the customer's minimum wins when positive, then the item's own, then the
  // purchase price. Cap and raise test opposite sides of c, so at most one applies. Example: c
  // 100, no customer minimum, own 80: m is 80, or 100 with `raise_to_purchase`.
  if (rule.customer_prices) {
    double m = rule.customer_minimum.value_or(0);
    if (m <= 0) m = own > 0 ? own : c;
    if (rule.cap_to_purchase && m > c) {
      m = c;
    } else if (rule.raise_to_purchase && m < c) {
      m = c;
    }
    return m;
  }
  // Without customer prices, the item's own minimum counts only when `own_field` is set.
  if (!rule.own_field) return c;
  return own > 0 ? own : c;
}

std::optional<double> MaxDiscountFloor(double max_discount, double offered) {
  // The fraction is dropped first: 15.9 counts as 15, giving 170 for an offer of 200; 0.5 becomes
  // 0 and switches the floor off.
  const double d = std::trunc(max_discount);
  if (d < 1 || d > 99) return std::nullopt;
  return (100 - d) * offered / 100;
}

// --- Discount and margin tables -----------------------------------------------------------------

bool DiscountTableAvailable(double step, int rows) {
  return step != 0 && rows > 0;
}

std::vector<DiscountTableRow> DiscountTableRows(const DiscountTableInput& in) {
  std::vector<DiscountTableRow> rows;
  // An unknown table type yields no rows, just like a missing step or count.
  if (!DiscountTableAvailable(in.step, in.rows) || (in.type != 0 && in.type != 1)) return rows;
  const double vat_factor = 1 + in.vat / 100;
  auto round_sdph = [&](double v) {
    return catalog::RoundByMode(in.sdph_round_type, in.sdph_round_places, v);
  };
  // Rows start at one step, never at 0 %.
  for (int i = 1; i <= in.rows; ++i) {
    const double percent = in.step * i;
    DiscountTableRow row;
    row.procento = text::FormatFloatPattern(percent, "0.0# %");
    // Margin table: the price is the purchase price marked up by the row's percent, rounded the
    // way VAT prices are. Example: c 100, step 5, row 2 gives 10 %, so cena is 110; an offer of
    // 150 leaves sleva 40, which is 40 % of c.
    if (in.type == 0) {
      const double base = in.prices_with_vat ? in.offered * vat_factor : in.offered;
      row.cena = round_sdph((percent / 100 + 1) * in.purchase);
      row.sleva = base - row.cena;
      // Without a purchase price the margin has no percentage.
      row.sleva_proc = in.purchase > 0
                           ? text::FormatFloatPattern(row.sleva * 100 / in.purchase, "0.00 %")
                           : "---";
      row.chosen_price = row.cena;
    } else {
      row.sleva = percent * in.offered / 100;
      row.cena = in.offered - row.sleva;
      row.sdph = round_sdph(row.cena * vat_factor);
      row.sleva_sdph = row.sdph - vat_factor * in.offered;
      row.chosen_price = in.prices_with_vat ? row.sdph : row.cena;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// --- Profit display -----------------------------------------------------------------------------

ProfitDisplay ComputeProfit(const ProfitInput& in) {
  ProfitDisplay out;
  // The negated test also treats a NaN purchase price as missing.
  if (!(in.purchase > 0)) {
    out.unit_text = "---";
    out.total_text = "---";
    return out;
  }
  // Types above 3 compute the mark-up, then overwrite it with the share, so they end up like type
  // 1.
  const int type = in.type <= 0 ? 1 : in.type;
  double markup_or_share = 0;  // h
  double share_of_margin = 0;  // g
  // Example: p 130, c 100 gives a mark-up of 30.
  if (type >= 2) markup_or_share = (in.price / in.purchase - 1) * 100;
  if (type != 2) {
    const double margin = in.price - in.purchase;
    // Example: margin 30, deduction 10 % takes off 3, and a 30 % share of the remaining 27 is 8.1.
    const double deduction = in.deduction > 0 ? in.deduction * margin / 100 : 0;
    // The share is taken of the margin the entered price gives.
    const double share = in.share * (margin - deduction) / 100;
    if (type == 3) {
      share_of_margin = share;
    } else {
      markup_or_share = share;
    }
  }
  auto number = [&](double v) { return text::FormatFixed(v, in.places, true); };
  // Only type 3 fills two "%s" places; with one argument a second place stays "%s".
  out.unit_text = type == 3 ? config::FillPercentS(
                                  in.format, {number(markup_or_share), number(share_of_margin)})
                            : config::FillPercentS(in.format, {number(markup_or_share)});
  // For type 3 the total multiplies the mark-up, not the share of the margin.
  const double total = markup_or_share * in.quantity;
  out.total_text = TwoDecimalsGrouped(total);
  out.unit_sign = SignOf(markup_or_share);
  out.total_sign = SignOf(total);
  return out;
}

// --- Limited price change -----------------------------------------------------------------------

LimitedPriceChange::LimitedPriceChange(int mode, bool confirm_beyond_limits,
                                       const LimitedChangeItem& item,
                                       const text::MessageCatalogue& messages,
                                       text::UserPrompts& prompts)
    : messages_(&messages),
      prompts_(&prompts),
      mode_(mode),
      confirm_(confirm_beyond_limits),
      vat_(item.vat),
      former_(item.former) {
  // A disallowed mode leaves every value at zero and the field disabled.
  if (!allowed()) return;
  const bool limits_set = item.lowest + item.highest > 0;
  // The field is disabled when the limits are equal (both 0 included), or when limits are set and
  // the former price lies outside them.
  enabled_ = item.lowest != item.highest &&
             !(limits_set && (item.former < item.lowest || item.former > item.highest));
  auto shown = [&](double v) {
    return with_vat() ? catalog::RoundByMode(0, 2, v * (1 + vat_ / 100)) : v;
  };
  lowest_ = shown(item.lowest);
  highest_ = shown(item.highest);
  // The start value is the former price less the changed line's difference, shown with VAT where
  // the mode needs it.
  value_ = shown(item.former - item.start_difference);
}

std::string LimitedPriceChange::ValueText() const {
  return PriceFieldText(value_);
}

std::string LimitedPriceChange::LimitsText() const {
  return "min. " + TwoDecimalsGrouped(lowest_) + "/ max. " + TwoDecimalsGrouped(highest_);
}

void LimitedPriceChange::Toggle() {
  if (!allowed()) return;
  // In modes 1 and 2 an enabled field does nothing here, because only modes 3 and 4 toggle.
  if (!enabled_) {
    prompts_->ShowInfo(messages_->LookupWord("Není prostor pro změnu ceny !"));
    return;
  }
  if (toggles()) toggled_ = !toggled_;
}

double LimitedPriceChange::Edited(std::string_view text) {
  // Text that cannot be read counts as 0. The returned price without VAT is unrounded; only
  // `NewPrice` rounds it.
  value_ = ParsePriceField(text).value_or(0);
  edited_ = true;
  increase_ = false;
  return with_vat() ? value_ / (1 + vat_ / 100) : value_;
}

void LimitedPriceChange::CheckUpper(std::string& message) {
  if (value_ <= highest_) return;
  // Without confirmation the value is clamped and a message is left for `Left`. With it, "yes"
  // moves the limit to the value for this object only, and "no" clamps silently.
  if (!confirm_) {
    value_ = highest_;
    message =
        messages_->LookupWord("Byl překročen maximální limit ceny, systém ji upravil na maximum !");
  } else if (prompts_->AskQuestion(messages_->LookupWord(
                 "Zadaná cena je nad zadaným maximem, opravdu ji chcete nastavit ?"))) {
    highest_ = value_;
  } else {
    value_ = highest_;
  }
}

void LimitedPriceChange::CheckLower(std::string& message) {
  if (value_ >= lowest_) return;
  if (!confirm_) {
    value_ = lowest_;
    message =
        messages_->LookupWord("Byl překročen minimální limit ceny, systém ji upravil na minimum !");
  } else if (prompts_->AskQuestion(messages_->LookupWord(
                 "Zadaná cena je pod zadaným minimem, opravdu ji chcete nastavit ?"))) {
    lowest_ = value_;
  } else {
    value_ = lowest_;
  }
}

void LimitedPriceChange::Left() {
  if (!allowed()) return;
  std::string upper, lower;
  // The upper check runs before the lower one, and both messages are shown only after both checks.
  CheckUpper(upper);
  CheckLower(lower);
  if (!upper.empty()) prompts_->ShowInfo(upper);
  if (!lower.empty()) prompts_->ShowInfo(lower);
}

double LimitedPriceChange::NewPrice() const {
  return with_vat() ? catalog::RoundByMode(0, 2, value_ / (1 + vat_ / 100)) : value_;
}

double LimitedPriceChange::Difference() const {
  return former_ - NewPrice();
}

PriceIncreaseView LimitedPriceChange::Increase(double amount) const {
  PriceIncreaseView view;
  // This changes no state; the range flags compare against the limits as displayed, including any
  // raised or lowered by confirmation.
  view.current_text = TwoDecimalsGrouped(value_);
  view.limits_text = LimitsText();
  view.buttons_enabled = amount > 0;
  view.lowered = value_ - amount;
  view.raised = value_ + amount;
  view.lowered_text = TwoDecimalsGrouped(view.lowered);
  view.raised_text = TwoDecimalsGrouped(view.raised);
  view.lowered_out_of_range = view.lowered < lowest_;
  view.raised_out_of_range = view.raised > highest_;
  return view;
}

void LimitedPriceChange::ApplyIncrease(double amount, bool up) {
  if (!(amount > 0)) return;
  value_ = up ? value_ + amount : value_ - amount;
  edited_ = true;
  Left();
  // The mark is set after `Left`, because `Edited` clears it and `Left` does not.
  increase_ = true;
}

}  // namespace mirvo::order

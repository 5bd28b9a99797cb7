// The item dialog's price tools for a sales representative: the new price and the discount
// percentage, the minimum price and maximum discount, the discount and margin tables, the
// limited price change with the price increase, and the profit display.
#include <cmath>

#include "order/item_dialog.h"
#include "text/float_format.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

// Pattern shared by the percent text, the new price rebuilt from a typed percentage and the margin
// text.
constexpr const char* kPercentFormat = "###,###,##0.##";

}  // namespace

// The panel's state is fixed here: when the panel is off, the new price, the percent text and the
// unit price keep whatever they held. When it is on, the new price starts from the offered field
// value. The percent starts from the line's stored `ProcSleva` only when an existing line is being
// changed; otherwise it starts as "0".
void ItemDialogModel::SetUpDealer() {
  const ItemDialogSettings& s = context_.settings;
  const DealerPriceSettings& d = s.dealer;
  // No price of its own for an item the online stock check reported locked.
  const bool locked = (s.online || d.min_price_check) && request_.item_locked;
  // All four must hold: dealer role, the item's `Neslevit` text not "1", a maximum discount above
  // 0, and no lock.
  dealer_panel_ = s.IsDealer() && ItemText("Neslevit") != "1" && d.max_discount > 0 && !locked;
  if (!dealer_panel_) return;
  SetNewPrice(OfferedField());
  percent_text_ =
      changing_line_ ? text::FormatFloatPattern(ItemNumber("ProcSleva"), kPercentFormat) : "0";
  // Online, the server takes the price the field shows.
  if (s.online) unit_price_ = UnitFromField(new_price_);
}

void ItemDialogModel::SetUpPriceChange() {
  const DealerPriceSettings& d = context_.settings.dealer;
  // A mode outside 1 to 4 returns at once, leaving `change_` and its text as they were.
  if (d.limited_change < 1 || d.limited_change > 4) return;
  LimitedChangeItem item;
  item.former = ItemNumber("PuvCena");
  item.lowest = ItemNumber("MinimalniCena");
  item.highest = ItemNumber("MaximalniCena");
  // Only a changed line brings a starting difference; a new line starts from 0.
  item.start_difference = changing_line_ ? ItemNumber("RozdilCeny") : 0;
  item.vat = vat_;
  change_ = LimitedPriceChange(d.limited_change, d.limited_change_confirm, item, context_.messages,
                               context_.prompts);
  price_change_text_ = change_.ValueText();
}

// Keeps the number and its field text together; callers that must also move `unit_price_` set it
// themselves afterwards.
void ItemDialogModel::SetNewPrice(double field_value) {
  new_price_ = field_value;
  new_price_text_ = PriceFieldText(field_value);
}

void ItemDialogModel::UpdatePercent() {
  // The early return when the base is 0 or less avoids dividing by zero, and the percent text then
  // keeps its last value.
  if (!dealer_panel_ || !context_.settings.dealer.percent_field || percent_base_ <= 0) return;
  const double display = unit_price_ / context_.settings.mena_kurz;
  // Discount from the base: with a unit price of 90, a rate of 1 and a base of 100, (1 - 90 / 100)
  // * 100 gives 10.
  percent_text_ = text::FormatFloatPattern((1 - display / percent_base_) * 100, kPercentFormat);
}

// --- New price and percentage
// ---------------------------------------------------------------------

void ItemDialogModel::NewPriceEdited(std::string_view typed) {
  new_price_text_ = FilterPriceInput(typed);
  // Text that does not parse counts as a price of 0.
  new_price_ = ParsePriceField(new_price_text_).value_or(0);
  // The unit price must follow before UpdatePercent, because the percentage is computed from
  // `unit_price_`.
  unit_price_ = UnitFromField(new_price_);
  UpdatePercent();
  RebuildView();
}

void ItemDialogModel::PercentEdited(std::string_view typed) {
  percent_text_ = FilterPriceInput(typed);
  const double percent = ParsePriceField(percent_text_).value_or(0);
  // Inverse of UpdatePercent: 10 % typed on a base of 200 gives a display price of (1 - 0.1) * 200
  // = 180. UpdatePercent is not called, so the typed percent text stays as typed.
  const double display = (1 - percent / 100) * percent_base_;
  new_price_ = FieldFromDisplay(display);
  new_price_text_ = text::FormatFloatPattern(new_price_, kPercentFormat);
  unit_price_ = display * context_.settings.mena_kurz;
  RebuildView();
}

// Reads the configured column of the item. A missing column is reported through `error_log` when
// one is set, and returns no value instead of 0.
std::optional<double> ItemDialogModel::ItemMinimumPrice() const {
  const std::string& field = context_.settings.dealer.min_price_field;
  const std::optional<double> value = ItemNumberIfPresent(field);
  if (!value) {
    if (context_.error_log) {
      context_.error_log("V paměťové tabulce není definovaný sloupec: " + field + " (Field '" +
                         field + "' not found)");
    }
    return std::nullopt;
  }
  return FieldFromUnit(*value);
}

std::optional<double> ItemDialogModel::CustomerMinimumPrice() const {
  // The first row in table order with this customer and item code wins. A missing column, or no
  // matching row, gives no value.
  const tables::MemTable& t = context_.tables.min_ceny_data;
  const int customer = t.FieldIndex("id_odberatele");
  const int item = t.FieldIndex("id_zbozi");
  const int price = t.FieldIndex("min_cena");
  if (customer < 0 || item < 0 || price < 0) return std::nullopt;
  for (uint32_t row : t.OrderedRows()) {
    if (t.TextAt(row, customer) == context_.customer_id && t.TextAt(row, item) == code_) {
      return FieldFromUnit(t.NumberAt(row, price));
    }
  }
  return std::nullopt;
}

// On leaving the field, the price can only rise: to the minimum price when checking is on, and to
// the maximum-discount floor. It is never lowered.
void ItemDialogModel::NewPriceLeft() {
  const DealerPriceSettings& d = context_.settings.dealer;
  if (!dealer_panel_) return;
  double value = new_price_;
  if (d.min_price_check) {
    MinimumPriceRule rule;
    rule.purchase = purchase_;
    rule.customer_prices = d.customer_min_prices;
    rule.own_field = d.min_price_own_field;
    rule.cap_to_purchase = d.cap_min_to_purchase;
    rule.raise_to_purchase = d.raise_min_to_purchase;
    // The item's own minimum is read (and a missing field reported) only where a rule uses it.
    if (rule.customer_prices || rule.own_field) rule.item_minimum = ItemMinimumPrice();
    if (rule.customer_prices) rule.customer_minimum = CustomerMinimumPrice();
    value = std::max(value, MinimumPrice(rule));
  }
  // The floor is measured from the offered field value. No value means no floor applies.
  if (const auto floor = MaxDiscountFloor(d.max_discount, OfferedField()); floor) {
    value = std::max(value, *floor);
  }
  // When neither bound raised the price, `unit_price_` and the percent keep what typing set; the
  // view is rebuilt either way.
  if (value != new_price_) {
    SetNewPrice(value);
    unit_price_ = UnitFromField(value);
    UpdatePercent();
  }
  RebuildView();
}

// --- Discount and margin tables
// -------------------------------------------------------------------

std::vector<DiscountTableRow> ItemDialogModel::DiscountTable() const {
  const ItemDialogSettings& s = context_.settings;
  // Salespeople alone get the table; other roles get an empty list.
  if (!s.IsDealer()) return {};
  DiscountTableInput in;
  in.type = s.dealer.table_type;
  in.step = s.dealer.table_step;
  in.rows = s.dealer.table_rows;
  in.offered = offered_;
  in.vat = vat_;
  in.prices_with_vat = s.prices_with_vat;
  in.purchase = purchase_;
  in.sdph_round_type = s.sdph_round_type;
  in.sdph_round_places = s.sdph_round_places;
  return DiscountTableRows(in);
}

void ItemDialogModel::ChooseDiscountRow(const DiscountTableRow& row) {
  double value = row.chosen_price;
  // With minimum-price checking, a row below the purchase price is lifted to it: row 80 with
  // purchase 85 gives 85. The maximum-discount floor is not applied here.
  if (context_.settings.dealer.min_price_check && value < purchase_) value = purchase_;
  SetNewPrice(value);
  unit_price_ = UnitFromField(value);
  UpdatePercent();
  RebuildView();
}

// --- Limited price change
// -------------------------------------------------------------------------

void ItemDialogModel::TogglePriceChange() {
  // The view reads the change's state in BuildDealerView, so the view is rebuilt after each
  // change.
  change_.Toggle();
  RebuildView();
}

// The prices follow the price-change field: its value without VAT is the new price.
void ItemDialogModel::FollowPriceChange() {
  const double value = change_.value();
  // A value with VAT is brought back without it: 121 at 21 % VAT gives 121 / 1.21 = 100, and then
  // it is multiplied by the currency rate.
  const double without = change_.with_vat() ? value / (1 + vat_ / 100) : value;
  unit_price_ = without * context_.settings.mena_kurz;
  // The new-price field and the percent follow only while the dealer panel is shown; `unit_price_`
  // follows in every case.
  if (dealer_panel_) {
    SetNewPrice(FieldFromUnit(unit_price_));
    UpdatePercent();
  }
}

void ItemDialogModel::PriceChangeEdited(std::string_view typed) {
  price_change_text_ = FilterPriceInput(typed);
  // The prices follow on every keystroke, not only when the field is left.
  change_.Edited(price_change_text_);
  FollowPriceChange();
  RebuildView();
}

void ItemDialogModel::PriceChangeLeft() {
  // Leaving may change the value, so the field text is taken back from `change_` before the prices
  // follow.
  change_.Left();
  price_change_text_ = change_.ValueText();
  FollowPriceChange();
  RebuildView();
}

void ItemDialogModel::OpenPriceIncrease() {
  change_.Hide();
  RebuildView();
}

PriceIncreaseView ItemDialogModel::PriceIncreasePreview(double amount) const {
  // A const preview, so nothing in the dialog moves until ApplyPriceIncrease.
  return change_.Increase(amount);
}

void ItemDialogModel::ApplyPriceIncrease(double amount, bool up) {
  change_.ApplyIncrease(amount, up);
  price_change_text_ = change_.ValueText();
  FollowPriceChange();
  RebuildView();
}

// --- Profit
// -----------------------------------------------------------------------------------------

void ItemDialogModel::ToggleProfitPanel() {
  // The panel shows only while the profit button is also available.
  profit_panel_ = !profit_panel_;
  RebuildView();
}

// Rebuilt from state and settings on every call. Profit uses the new price while the panel is
// shown, and otherwise the unit price converted to the field. The margin compares the stock price
// with the unit price: a unit price of 125 and a stock price of 100 give (1 - 100 / 125) * 100 =
// 20 %, and a unit price of 0 gives 0.
void ItemDialogModel::BuildDealerView() {
  const ItemDialogSettings& s = context_.settings;
  const DealerPriceSettings& d = s.dealer;
  DealerView& v = view_.dealer;
  v.panel_visible = dealer_panel_;
  v.new_price = new_price_text_;
  v.percent_visible = dealer_panel_ && d.percent_field;
  v.percent = percent_text_;
  // A table type other than 0 or 1 hides the table even with a valid step and row count.
  v.table_available = s.IsDealer() && DiscountTableAvailable(d.table_step, d.table_rows) &&
                      (d.table_type == 0 || d.table_type == 1);
  v.table_is_margins = d.table_type == 0;
  v.profit_button = s.IsDealer() && d.profit;
  v.profit_panel_shown = v.profit_button && profit_panel_;
  v.profit_visible = !d.profit_hidden;
  ProfitInput in;
  in.price = dealer_panel_ ? new_price_ : FieldFromUnit(unit_price_);
  in.purchase = purchase_;
  in.quantity = total_;
  in.share = d.profit_share;
  in.type = d.profit_type;
  in.deduction = d.profit_deduction;
  in.places = d.profit_places;
  in.format = d.profit_format;
  v.profit = ComputeProfit(in);
  v.share = text::FormatFixed(d.profit_share, 2) + " " + s.mena_symbol;
  v.purchase_visible = d.profit_purchase_panel || d.profit_hidden;
  v.purchase = Money(purchase_);
  v.margin_visible = d.margin_mode;
  // Both prices are divided by the same rate, so the ratio and the margin do not depend on it.
  const double unit = unit_price_ / s.mena_kurz;
  const double stock_price = request_.stock_price / s.mena_kurz;
  const double margin = unit == 0 ? 0 : (1 - stock_price / unit) * 100;
  v.margin = text::FormatFloatPattern(margin, kPercentFormat) + " %";

  PriceChangeView& c = view_.price_change;
  c.available = change_.allowed();
  c.toggles = change_.toggles();
  c.shown = change_.shown();
  c.enabled = change_.enabled();
  c.with_vat = change_.with_vat();
  c.value = price_change_text_;
  c.limits = change_.LimitsText();
  c.increase_available = change_.IncreaseAvailable(d.price_increase);
}

}  // namespace mirvo::order

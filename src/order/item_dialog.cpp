// The item dialog's set-up, quantity and shown prices. The sales representative's tools are
// item_dialog_dealer.cpp, the checks on confirming item_dialog_confirm.cpp.
#include "order/item_dialog.h"

#include <cmath>

#include "catalog/round_by_mode.h"
#include "config/values.h"
#include "order/item_dialog_discounts.h"
#include "order/item_dialog_surcharges.h"
#include "text/ascii.h"
#include "text/fields.h"
#include "text/float_format.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

constexpr double kQuantityLimit = 999999;

// A typed quantity: a decimal comma or point, blanks ignored; what is not a number yet ("", "-",
// "1,") counts as far as it goes.
double QuantityOf(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (!text::IsAsciiBlank(c)) compact.push_back(c);
  }
  while (!compact.empty() && (compact.back() == ',' || compact.back() == '.')) compact.pop_back();
  return text::ParseNumber(compact).value_or(0);
}

std::string QuantityText(double value) {
  return text::FormatNumber(value);
}

}  // namespace

ItemDialogModel::ItemDialogModel(ItemDialogContext& context, const ItemDialogRequest& request)
    : context_(context), request_(request) {
  // The set-up steps run in this order because each one reads what the one before it set.
  // ResolveItem picks the rows that ItemText and ItemNumber read. ReadItem sets `vat_`, which the
  // price conversions in ReadPrices use. SetUpQuantity comes last: through SetTotal it applies the
  // quantity discount, which uses `offered_` and, when SetUpDealer has opened the dealer panel,
  // also sets the new price.
  ResolveItem();
  ReadItem();
  ReadPrices();
  SetUpDealer();
  SetUpPriceChange();
  SetUpQuantity();
  setting_up_ = false;
  // The view is built once, after every field is set. initial_focus reads
  // `view_.quantity.group_visible`, so it only means something after this call.
  RebuildView();
}

// --- The item -----------------------------------------------------------------------------------

void ItemDialogModel::ResolveItem() {
  const catalog::PriceTables& t = context_.tables;
  // An order line index past the end of `Obj` is not treated as a change. The dialog then falls
  // back to the price-list row `request_.data_row`.
  if (request_.order_line && *request_.order_line < t.obj.TotalRowCount()) {
    changing_line_ = true;
    source_ = &t.obj;
    source_row_ = static_cast<uint32_t>(*request_.order_line);
    const int ean = t.obj.FieldIndex("EAN");
    const std::string code = ean >= 0 ? t.obj.TextAt(source_row_, ean) : std::string();
    // The first price-list row with the same EAN becomes `data_row_`. When no row matches,
    // `data_row_` stays empty, and stock and missing fields come only from the line.
    for (uint32_t r = 0; r < t.data.TotalRowCount(); ++r) {
      if (t.data.TextAt(r, catalog::kEAN) == code) {
        data_row_ = r;
        break;
      }
    }
  } else {
    source_ = &t.data;
    source_row_ = static_cast<uint32_t>(request_.data_row);
    // A price-list row out of range leaves `data_row_` empty. ItemText then returns empty text and
    // ItemNumber returns 0 for every field.
    if (source_row_ < t.data.TotalRowCount()) data_row_ = source_row_;
  }
}

// The source row's own field wins. The price-list row is asked only for a changed line, and only
// when the line lacks the field. StoreSurchargeStep relies on nullopt to tell a missing exemption
// field from one holding 0.
std::optional<double> ItemDialogModel::ItemNumberIfPresent(std::string_view field) const {
  if (source_row_ < source_->TotalRowCount()) {
    if (const int f = source_->FieldIndex(field); f >= 0) {
      return tables::RowView(*source_, source_row_).AsFloat(f);
    }
  }
  // A field an order line does not carry is read from the item's price-list row.
  if (changing_line_ && data_row_) {
    if (const int f = context_.tables.data.FieldIndex(field); f >= 0) {
      return tables::RowView(context_.tables.data, *data_row_).AsFloat(f);
    }
  }
  return std::nullopt;
}

double ItemDialogModel::ItemNumber(std::string_view field) const {
  // A missing field reads as 0. For example, an item without `MinObjMnozstvi` gets `min_order_` 0,
  // which CheckQuantityLimits takes as no minimum.
  return ItemNumberIfPresent(field).value_or(0);
}

std::string ItemDialogModel::ItemText(std::string_view field) const {
  if (source_row_ < source_->TotalRowCount()) {
    if (const int f = source_->FieldIndex(field); f >= 0) return source_->TextAt(source_row_, f);
  }
  if (changing_line_ && data_row_) {
    if (const int f = context_.tables.data.FieldIndex(field); f >= 0) {
      return context_.tables.data.TextAt(*data_row_, f);
    }
  }
  return {};
}

void ItemDialogModel::ReadItem() {
  const ItemDialogSettings& s = context_.settings;
  code_ = ItemText("EAN");
  group_ = ItemText("Skupina");
  name_ = ItemText("Nazev");
  unit_ = ItemText("MJ");
  vat_ = ItemNumber("DPH");
  package_size_ = UsableSize(ItemNumber("Baleni"));
  pallet_size_ = UsableSize(ItemNumber("Paleta"));
  // Pallets are used only when the third-unit setting has text. BuildQuantityView also uses that
  // text as the pallet caption.
  with_pallets_ = !s.third_unit.empty();
  min_order_ = ItemNumber("MinObjMnozstvi");
  whole_packages_ = request_.whole_packages;
  // The stock of a changed line is the item's stock in the price list now; the line's own
  // `Skladem` (the stock when it was stored) only when the item has left the price list.
  if (changing_line_) {
    stock_ =
        data_row_ ? context_.tables.data.NumberAt(*data_row_, catalog::kKs) : ItemNumber("Skladem");
  } else {
    stock_ = ItemNumber("ks");
  }
  // `stock_limit_` stays empty unless `stock_only` is set. CheckQuantityLimits lowers the
  // confirmed quantity to it.
  if (s.stock_only) stock_limit_ = stock_;
  note_ = request_.start_note;
  if (s.surcharges) {
    // A dealer's surcharges are looked up under the selected customer, a customer's under an empty
    // identifier. StoreSurchargeStep stores them under the same key.
    const std::string& customer = s.IsDealer() ? context_.customer_id : std::string();
    surcharge_text_ =
        text::FormatNumber(CurrentSurcharge(context_.tables.prirazky_data, customer, code_));
  }
}

void ItemDialogModel::ReadPrices() {
  const ItemDialogSettings& s = context_.settings;
  const double cena = ItemNumber("Cena");
  unit_price_ = cena;
  // The offered price: a line's own price (its `CenaE` is its `Cena` divided by `MenaKurz`),
  // for a dealer's changed line the customer's band price, else the price list's `Cena`.
  offered_ = RoundConverted(cena / s.mena_kurz);
  // A positive start price replaces the list price. A zero or negative one is ignored.
  if (request_.start_price && *request_.start_price > 0) offered_ = *request_.start_price;
  // This runs after the start price, so for a dealer's changed line a usable band price overrides
  // both. The line's `Index` picks the band line, and `price_band` picks the field within it.
  if (changing_line_ && s.IsDealer() && context_.band_lines != nullptr) {
    const auto index = static_cast<size_t>(ItemNumber("Index"));
    if (index < context_.band_lines->size()) {
      const std::string band = text::FieldOf((*context_.band_lines)[index], context_.price_band);
      // A band field that does not parse, or holds 0 or less, keeps the price chosen above.
      if (const auto price = text::ParseNumber(band); price && *price > 0) {
        offered_ = RoundConverted(*price / s.mena_kurz);
      }
    }
  }
  // For a new item the base is `Cena / mena_kurz` without RoundConverted, unlike `offered_`.
  percent_base_ = changing_line_ ? ItemNumber("CenaCenik") : cena / s.mena_kurz;
  purchase_ = FieldFromUnit(ItemNumber("NCena"));
  // Both sides are in the price fields' domain, so with VAT shown the cap compares prices with
  // VAT.
  if (s.purchase_capped_by_offer && purchase_ > OfferedField()) purchase_ = OfferedField();
  // `NeSleva` scales the customer's discount. Worked example: a customer discount of 10 with
  // `NeSleva` 0 gives a factor of 0.9; with `NeSleva` 1 the factor is 1.
  const double discount = s.customer_discount * (1 - ItemNumber("NeSleva")) / 100;
  discount_factor_ = 1 - discount;
}

// --- Price domains
// --------------------------------------------------------------------------------

double ItemDialogModel::RoundConverted(double value) const {
  // The supplier's currency rounding (`MenaZaokrSmer`, `MenaZaokrMist`), as the order's totals
  // round the same prices: with one currency too, so that the dialog shows what the order sums.
  const ItemDialogSettings& s = context_.settings;
  return catalog::RoundByMode(s.mena_round_type, s.mena_round_places, value);
}

double ItemDialogModel::FieldFromDisplay(double display) const {
  // No rounding happens in this direction. Worked example: 100 at 21 % VAT becomes 121.
  return context_.settings.prices_with_vat ? display * (1 + vat_ / 100) : display;
}

// A price typed with VAT is divided by the VAT once and rounded like every converted price.
double ItemDialogModel::DisplayFromField(double field) const {
  if (!context_.settings.prices_with_vat) return field;
  // Worked example: 121 at 21 % VAT becomes 100, then gets currency rounding.
  return RoundConverted(field / (1 + vat_ / 100));
}

double ItemDialogModel::UnitFromField(double field) const {
  // Worked example: with VAT shown at 21 % and `mena_kurz` 25, the field value 12.1 becomes 10 and
  // then 250. FieldFromUnit reverses this without rounding.
  return DisplayFromField(field) * context_.settings.mena_kurz;
}

double ItemDialogModel::FieldFromUnit(double unit) const {
  return FieldFromDisplay(unit / context_.settings.mena_kurz);
}

bool ItemDialogModel::PriceEntryActive() const {
  // Online orders always take the undiscounted price, as do orders with the dealer panel open or a
  // limited price change shown or edited.
  return dealer_panel_ || change_.shown() || change_.edited() || context_.settings.online;
}

double ItemDialogModel::ShownPrice() const {
  // The dealer's new price is already in the field domain and is shown as it stands.
  if (dealer_panel_) return new_price_;
  if (PriceEntryActive()) return FieldFromUnit(unit_price_);
  // A customer sees what the line will cost after the customer's discount.
  return FieldFromDisplay(
      RoundConverted(unit_price_ * discount_factor_ / context_.settings.mena_kurz));
}

// --- Quantity
// -------------------------------------------------------------------------------------

void ItemDialogModel::SetUpQuantity() {
  const ItemDialogSettings& s = context_.settings;
  double start = 1;
  // The order of precedence is: the caller's quantity, then a changed line's own quantity, then 0
  // when offered, then one package; otherwise 1.
  if (request_.start_quantity_given) {
    start = request_.start_quantity;
  } else if (changing_line_) {
    start = ItemNumber("ks");  // a changed line starts from its own quantity
  } else if (s.offer_zero) {
    start = 0;
  } else if (!s.offer_one_piece || whole_packages_) {
    start = package_size_;  // one package and no pieces
  }
  // With interval minimums on, a start quantity below the item's interval minimum is raised to it.
  // Items without quantity-discount rows keep their start quantity.
  if (s.quantity_discounts && s.interval_minimum) {
    const QuantityDiscountMatch match = FindQuantityDiscount(
        context_.tables.sleva_data, code_, group_, start, s.discounts_by_code_only);
    if (match.item_has_rows) {
      interval_minimum_ = match.interval_minimum;
      if (start < interval_minimum_) start = interval_minimum_;
    }
  }
  // SetTotal also splits the start quantity into parts and applies its quantity discount.
  SetTotal(start);
}

double ItemDialogModel::NormalisedTotal(double total) const {
  const ItemDialogSettings& s = context_.settings;
  // Truncation runs before the lower bound. Worked example: 0.5 with whole numbers becomes 0 and
  // then 1.
  if (s.whole_numbers) total = std::trunc(total);
  if (s.no_negative) {
    const double lowest = s.whole_numbers ? 1 : 0.001;
    if (total < lowest) total = lowest;
    // The upper limit is applied only together with `no_negative`.
    if (total > kQuantityLimit) total = kQuantityLimit;
  }
  return total;
}

void ItemDialogModel::SetTotal(double total, ItemField edited) {
  // The total is the value the other fields follow: the parts are derived from it. `editing_`
  // keeps the named field showing the user's typed text.
  total_ = total;
  editing_ = edited;
  parts_ = SplitQuantity(total_, package_size_, pallet_size_, with_pallets_);
  if (whole_packages_) parts_.pieces = 0;
  ApplyQuantityDiscount();
}

void ItemDialogModel::QuantityEdited(ItemField field, std::string_view text) {
  const ItemDialogSettings& s = context_.settings;
  double value = QuantityOf(text);
  // `edited_text_` keeps the untruncated text, so the field goes on showing what was typed.
  if (s.whole_numbers) value = std::trunc(value);
  edited_text_ = std::string(text);
  if (field == ItemField::Total) {
    SetTotal(value, field);
  } else {
    QuantityParts parts = parts_;
    if (field == ItemField::Packages) parts.packages = value;
    if (field == ItemField::Pieces) parts.pieces = value;
    if (field == ItemField::Pallets) parts.pallets = value;
    // The parts are not split again from the new total, so the other part fields keep their values
    // until the total is next set through SetTotal.
    total_ = JoinQuantity(parts, package_size_, pallet_size_, with_pallets_, !whole_packages_);
    // With these settings a typed part is discarded. The total becomes the item's minimum from
    // `min_field`, and the parts follow it.
    if (s.min_and_multiple && s.offer_minimum) {
      // The parts only offer the item's minimum order.
      SetTotal(ItemNumber(s.min_field), ItemField::None);
    } else {
      parts_ = parts;
      editing_ = field;
      ApplyQuantityDiscount();
    }
  }
  RebuildView();
}

void ItemDialogModel::QuantityLeft() {
  // Leaving the field only brings the total into range; an unchanged quantity does not look the
  // discounts up again (that would undo a new price typed since).
  const double normalised = NormalisedTotal(total_);
  if (normalised != total_) {
    SetTotal(normalised);
  } else {
    // Clearing `editing_` makes every field show its formatted number instead of the typed text.
    editing_ = ItemField::None;
  }
  RebuildView();
}

void ItemDialogModel::Plus() {
  SetTotal(NormalisedTotal(total_ + 1));
  RebuildView();
}

void ItemDialogModel::Minus() {
  // A decrement that would reach 0 or below is ignored. A total of 1 stays 1, while 1.5 goes to
  // 0.5. BuildQuantityView disables the minus button under the same condition.
  if (total_ - 1 <= 0) return;
  SetTotal(NormalisedTotal(total_ - 1));
  RebuildView();
}

double ItemDialogModel::CalculatorValue() const {
  // The setting is compared case-insensitively. "CENA" starts from the price without VAT, "SDPH"
  // from the price with VAT, and anything else from the total.
  const std::string which = text::AsciiUpper(context_.settings.calculator_value);
  const double p = ShownPrice();
  const double without = context_.settings.prices_with_vat ? p / (1 + vat_ / 100) : p;
  if (which == "CENA") return without;
  if (which == "SDPH") return without * (1 + vat_ / 100);
  return total_;
}

void ItemDialogModel::CalculatorResult(double value) {
  SetTotal(NormalisedTotal(value));
  RebuildView();
}

// Quantity discounts follow the quantity: the interval's price, or the offered price outside
// every interval, becomes the unit price (and the dealer's new price).
void ItemDialogModel::ApplyQuantityDiscount() {
  const ItemDialogSettings& s = context_.settings;
  // An item without quantity-discount rows keeps its unit price, including a price typed since.
  if (!s.quantity_discounts) return;
  const QuantityDiscountMatch match = FindQuantityDiscount(
      context_.tables.sleva_data, code_, group_, total_, s.discounts_by_code_only);
  if (!match.item_has_rows) return;
  if (s.interval_minimum) interval_minimum_ = match.interval_minimum;
  // Outside every interval the unit price returns to the offered price in the price list's
  // currency, not to `Cena`. Worked example: offered 10 with `mena_kurz` 25 gives 250.
  unit_price_ = match.price ? *match.price : offered_ * s.mena_kurz;
  // With the dealer panel open, the new-price field and the percentage follow the discounted
  // price.
  if (dealer_panel_) {
    SetNewPrice(FieldFromUnit(unit_price_));
    UpdatePercent();
  }
}

// --- Note, surcharge, labels
// ------------------------------------------------------------------------

void ItemDialogModel::NoteEdited(std::string_view text) {
  // Length is not checked while typing. CheckNote refuses an over-long note on confirming.
  note_ = std::string(text);
  RebuildView();
}

void ItemDialogModel::SurchargeEdited(std::string_view text) {
  // The text is kept as typed. StoreSurchargeStep parses it on confirming and reads text it cannot
  // parse as 0.
  surcharge_text_ = std::string(text);
  RebuildView();
}

// An empty or blank surcharge becomes "0", so the field shows a number once it is left.
void ItemDialogModel::SurchargeLeft() {
  // (Assigned as one character: GCC 12 warns wrongly about a short literal here.)
  if (text::TrimAsciiBlanks(surcharge_text_).empty()) surcharge_text_.assign(1, '0');
  RebuildView();
}

void ItemDialogModel::ToggleStockPrice() {
  // Only mode 2 lets the user toggle the stock price. In mode 1 BuildPriceView always shows it.
  if (context_.settings.show_stock_price == 2) stock_price_shown_ = !stock_price_shown_;
  RebuildView();
}

ItemField ItemDialogModel::initial_focus() const {
  return QuantityFocus();
}

ItemField ItemDialogModel::QuantityFocus() const {
  // This reads the view, so it reflects the layout from the last RebuildView.
  return view_.quantity.group_visible ? ItemField::Packages : ItemField::Total;
}

// --- The view
// ---------------------------------------------------------------------------------------

std::string ItemDialogModel::Money(double value) const {
  return text::FormatFloatPattern(value, context_.settings.mena_format);
}

std::string ItemDialogModel::Message(std::string_view key, std::string_view czech,
                                     std::string_view supplier_text) const {
  // The supplier's own text wins over the catalogue; a tilde in it becomes a line break.
  if (!supplier_text.empty()) return text::TildeToLineBreaks(supplier_text);
  return context_.messages.LookupText(key, czech);
}

void ItemDialogModel::RebuildView() {
  const ItemDialogSettings& s = context_.settings;
  view_.caption = request_.change_caption
                      ? context_.messages.LookupText("ChangeAmount", "Upravit množství")
                      : context_.messages.LookupWord("Přidat k objednávce");
  view_.code = code_;
  view_.name = name_;
  view_.unit = unit_;
  BuildQuantityView();
  BuildPriceView();
  BuildDealerView();
  view_.note_visible = s.note_visible;
  view_.note_limit = s.note_limit;
  view_.note = note_;
  view_.surcharge_visible = s.surcharges;
  view_.surcharge = surcharge_text_;
}

void ItemDialogModel::BuildQuantityView() {
  const ItemDialogSettings& s = context_.settings;
  QuantityView& q = view_.quantity;
  auto text_of = [&](ItemField field, double value) {
    // The field being edited shows `edited_text_` as typed, for example "1," rather than "1", so
    // typing is not reformatted under the cursor.
    return editing_ == field ? edited_text_ : QuantityText(value);
  };
  q.total = text_of(ItemField::Total, total_);
  q.packages = text_of(ItemField::Packages, parts_.packages);
  q.pieces = text_of(ItemField::Pieces, parts_.pieces);
  q.pallets = text_of(ItemField::Pallets, parts_.pallets);
  // The group of parts is hidden only in the compact layout without whole packages. The total's
  // caption then shows the item's unit when it has one.
  q.group_visible = !(s.compact && !whole_packages_);
  q.total_caption = q.group_visible || unit_.empty() ? "Celkem kusů" : unit_;
  q.pallets_visible = with_pallets_;
  // The pallet size fills the `%s` in the third-unit text.
  q.pallet_caption = config::FillPercentS(s.third_unit, {QuantityText(pallet_size_)});
  q.pieces_visible = !whole_packages_;
  q.total_read_only = whole_packages_;
  q.whole_numbers = s.whole_numbers || whole_packages_;
  // The lowest total allowed matches NormalisedTotal: 1 or 0.001 with `no_negative`, otherwise the
  // negative of the limit.
  q.minimum = s.no_negative ? (s.whole_numbers ? 1 : 0.001) : -kQuantityLimit;
  q.maximum = kQuantityLimit;
  q.minus_enabled = total_ - 1 > 0;
}

void ItemDialogModel::BuildPriceView() {
  const ItemDialogSettings& s = context_.settings;
  PriceView& p = view_.prices;
  p.caption =
      config::FillPercentS(context_.messages.LookupText("PriceIn", "Cena v %s"), {s.mena_symbol});
  const double shown = ShownPrice();
  const double factor = 1 + vat_ / 100;
  // Worked example: with prices shown with VAT, a shown price of 121 at 21 % VAT gives 100 without
  // VAT, 121 with it and 21 of VAT. The line total is the quantity times 121.
  const double without = s.prices_with_vat ? shown / factor : shown;
  const double with = s.prices_with_vat ? shown : shown * factor;
  p.without_vat = Money(without);
  p.with_vat = Money(with);
  p.vat = Money(with - without);
  p.line_total = Money(total_ * with);
  p.vat_visible = s.mena_dph;
  // `PuvCena` is kept divided by `MenaKurz` already.
  p.original_visible = s.show_original_price && s.IsDealer();
  // The original price is formatted even when the label is hidden.
  p.original = Money(ItemNumber("PuvCena"));
  p.minimum_visible = s.min_and_multiple;
  if (p.minimum_visible) {
    p.minimum = ItemText(s.min_field);
    if (s.unit_after_minimum) p.minimum += " " + unit_;
    // The multiple is read from the text field only when one of the two tables has that field.
    // Otherwise it comes from the numeric multiple field.
    const bool text_field = !s.multiple_text_field.empty() &&
                            (source_->FieldIndex(s.multiple_text_field) >= 0 ||
                             context_.tables.data.FieldIndex(s.multiple_text_field) >= 0);
    p.multiple = ItemText(text_field ? s.multiple_text_field : s.multiple_field);
  }
  p.stock_visible = s.stock_column;
  p.stock_unlimited = request_.stock_unlimited;
  p.stock = p.stock_unlimited ? std::string("neomezeně")
                              : text::FormatMasked(stock_, catalog::kQuantityFormat);
  p.stock_price_available = s.show_stock_price == 1 || s.show_stock_price == 2;
  // Mode 1 always shows the stock price; mode 2 shows it only after ToggleStockPrice.
  p.stock_price_shown = s.show_stock_price == 1 || (s.show_stock_price == 2 && stock_price_shown_);
  p.stock_price_caption = s.stock_price_caption;
  p.stock_price = Money(purchase_);
  p.points_visible = !request_.points_text.empty();
  p.points = request_.points_text;
  p.delivery_run = request_.delivery_run;
}

}  // namespace mirvo::order

// Confirming the item dialog (`OKBClick`): the steps in their order. A step that corrects a value
// keeps the dialog open and says which field the user goes back to; the last step hands the
// entry back.
#include <cmath>

#include "config/values.h"
#include "order/item_dialog.h"
#include "order/item_dialog_surcharges.h"
#include "text/ascii.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

// Characters, not bytes: a note of Czech words is counted as the user typed it.
size_t CharacterCount(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

bool SameMoney(double a, double b) {
  return text::RoundHalfAway(a, 2) == text::RoundHalfAway(b, 2);
}

}  // namespace

ConfirmResult ItemDialogModel::StayOpen(ItemField focus, bool select_all) const {
  ConfirmResult result;
  result.outcome = ConfirmResult::Outcome::StayOpen;
  result.focus = focus;
  result.select_all = select_all;
  return result;
}

// A note the order line cannot hold is refused, never cut: the user decides what goes.
std::optional<ConfirmResult> ItemDialogModel::CheckNote() {
  const ItemDialogSettings& s = context_.settings;
  if (!s.note_visible) return std::nullopt;
  const size_t length = CharacterCount(note_);
  if (length <= static_cast<size_t>(s.note_limit)) return std::nullopt;
  context_.prompts.ShowTyped(
      config::FillPercentS(
          context_.messages.LookupText("PoznamkaPrilisDlouha",
                                       "Poznámka k položce může mít nejvýše %s znaků, zadaná "
                                       "má %s. Zkraťte ji, prosím."),
          {std::to_string(s.note_limit), std::to_string(length)}),
      text::MessageType::Warning);
  return StayOpen(ItemField::Note, true);
}

// Step 1: an edited limited price change becomes the unit price and the price difference.
void ItemDialogModel::ApplyPriceChange(ItemEntry& entry) {
  if (!change_.enabled() || !change_.edited()) return;
  change_.Left();
  price_change_text_ = change_.ValueText();
  const double new_price = change_.NewPrice();
  entry.price_difference = change_.Difference();
  entry.no_discount = entry.price_difference != 0 ? "1" : "0";
  entry.price_increase = change_.increase_marked();
  unit_price_ = new_price * context_.settings.mena_kurz;
}

// Step 3: the surcharge is checked, stored for the customer and item, and saved.
std::optional<ConfirmResult> ItemDialogModel::StoreSurchargeStep() {
  const ItemDialogSettings& s = context_.settings;
  if (!s.surcharges) return std::nullopt;
  const double surcharge = text::ParseNumber(surcharge_text_).value_or(0);
  if (s.guard_surcharges) {
    bool exempt = false;
    if (!s.surcharge_exempt_field.empty()) {
      const std::optional<double> flag = ItemNumberIfPresent(s.surcharge_exempt_field);
      exempt = flag && *flag != 0;
    }
    if (!exempt && surcharge <= 0) {
      context_.prompts.ShowInfo(
          Message("NeniZadanaPrirazka", "Nebyla zadaná žádná přirážka, zadejte ji !"));
      return StayOpen(ItemField::Surcharge, true);
    }
  }
  const std::string customer = s.IsDealer() ? context_.customer_id : std::string();
  Status status = StoreSurcharge(context_.tables.prirazky_data, customer, code_, surcharge);
  if (status && context_.files != nullptr && context_.folder != nullptr) {
    status = SaveSurcharges(*context_.files, *context_.folder, context_.tables.prirazky_data);
  }
  if (!status && context_.error_log) {
    context_.error_log("Saving the surcharge of " + code_ + " failed: " + status.message());
  }
  return std::nullopt;
}

// Steps 4 to 6: stock, minimum order quantity, the quantity discounts' interval minimum. A
// quantity of 0 removes the line and is not raised to a minimum.
std::optional<ConfirmResult> ItemDialogModel::CheckQuantityLimits() {
  const ItemDialogSettings& s = context_.settings;
  auto correct = [&](std::string text, double quantity) {
    context_.prompts.ShowTyped(text, text::MessageType::Warning);
    SetTotal(quantity);
    RebuildView();
    return StayOpen(QuantityFocus(), true);
  };
  if (stock_limit_ && total_ > *stock_limit_) {
    return correct(Message("ZadaneMnozstviNeniSkladem",
                           "Zadali jste množství, které je větší než je množství skladem. "
                           "Množství bude poníženo.",
                           s.stock_message),
                   *stock_limit_);
  }
  if (total_ == 0) return std::nullopt;
  const std::string below_minimum = Message(
      "ZadaneMnozstviNeniMin",
      "Zadali jste množství, které je menší než minimální množství, které lze u této položky "
      "objednat. Množství bude opraveno.",
      s.minimum_message);
  if (min_order_ > 0 && total_ < min_order_) return correct(below_minimum, min_order_);
  if (s.quantity_discounts && s.interval_minimum && interval_minimum_ > 0 &&
      total_ < interval_minimum_) {
    return correct(below_minimum, interval_minimum_);
  }
  return std::nullopt;
}

// Step 7: online, the line goes to the server first; what the server accepts is what is stored.
std::optional<ConfirmResult> ItemDialogModel::WriteOnline() {
  if (!context_.settings.online) return std::nullopt;
  NewPriceLeft();
  ConfirmResult cancelled;
  cancelled.outcome = ConfirmResult::Outcome::Cancelled;
  if (context_.online == nullptr) return cancelled;
  OnlineLineWrite line;
  line.code = code_;
  line.group = group_;
  line.unit_price = unit_price_;
  line.quantity = total_;
  line.text1 = request_.text1;
  line.line_position = request_.line_position;
  line.note = note_;
  line.line_uuid = request_.line_uuid;
  const std::optional<double> accepted = context_.online->WriteLine(line);
  if (!accepted) return cancelled;
  if (*accepted != total_) {
    context_.prompts.ShowTyped(
        Message("ZadaneMnozstviPonizeno",
                "Vámi požadované množství bylo poníženo z důvodu nízké disponibility."),
        text::MessageType::Warning);
    SetTotal(*accepted);
    RebuildView();
  }
  return std::nullopt;
}

ConfirmResult ItemDialogModel::Confirm() {
  const ItemDialogSettings& s = context_.settings;
  if (const double normalised = NormalisedTotal(total_); normalised != total_) {
    SetTotal(normalised);
  }
  // Enter confirms without leaving the new-price field: its rules must not be skipped then.
  NewPriceLeft();
  if (auto stop = CheckNote()) return *stop;
  ItemEntry entry;
  ApplyPriceChange(entry);
  if (s.payment_discount) {
    // The customer's payment discount does not apply to a price the user changed.
    const bool typed = dealer_panel_ && !text::TrimAsciiBlanks(new_price_text_).empty() &&
                       !SameMoney(new_price_, OfferedField());
    if (typed) entry.no_discount = "1";
    if (entry.no_discount.empty()) entry.no_discount = "0";
  }
  if (auto stop = StoreSurchargeStep()) return *stop;
  if (auto stop = CheckQuantityLimits()) return *stop;
  if (auto stop = WriteOnline()) return *stop;

  ConfirmResult result;
  result.outcome = ConfirmResult::Outcome::Accepted;
  entry.result = total_ != 0 ? 1 : -1;
  entry.quantity = total_;
  entry.unit_price = unit_price_;
  entry.note = note_;
  if (dealer_panel_ && s.dealer.percent_field) {
    entry.discount_percent = ParsePriceField(percent_text_).value_or(0);
  }
  if (s.dealer.margin_mode) entry.margin_price = request_.stock_price;
  result.entry = std::move(entry);
  RebuildView();
  return result;
}

}  // namespace mirvo::order

/*
 * Answers the item dialog from preset text instead of a user. It fills a dialog context from the
 * session, builds the dialog model for the request, types in the quantity and, if given, a new
 * price, then confirms. A reason is kept when the quantity is out of range or the price panel is
 * hidden; a confirmation the model rejects gives nullopt with no reason.
 */
#include "app/scripted_item_entry.h"

#include "app/session.h"
#include "text/numbers.h"

namespace mirvo::app {

ScriptedItemEntry::ScriptedItemEntry(Session& session, std::string quantity,
                                     std::optional<std::string> price)
    : session_(session),
      context_(session.catalog().tables(), session.messages(), session.prompts()),
      quantity_(std::move(quantity)),
      price_(std::move(price)) {}

std::optional<order::ItemEntry> ScriptedItemEntry::Show(const order::ItemDialogRequest& request) {
  shown_ = true;
  refusal_.clear();
  session_.FillItemDialogContext(context_);
  order::ItemDialogModel model(context_, request);
  // The window's field takes nothing outside its range; typed into the total and left, as a
  // user would before pressing OK.
  const order::QuantityView& range = model.view().quantity;
  // A quantity that does not parse counts as 0, so it is refused unless the range includes zero.
  const double typed = text::ParseNumber(quantity_).value_or(0);
  if (typed < range.minimum || typed > range.maximum) {
    refusal_ = "Množství musí být od " + text::FormatNumber(range.minimum) + " do " +
               text::FormatNumber(range.maximum) + ".";
    return std::nullopt;
  }
  // Editing and then leaving the field lets the model recompute as it would when focus moves on.
  model.QuantityEdited(order::ItemField::Total, quantity_);
  model.QuantityLeft();
  if (price_) {
    if (!model.view().dealer.panel_visible) {
      refusal_ = std::string(kPriceNotEditable);
      return std::nullopt;
    }
    model.NewPriceEdited(*price_);
    model.NewPriceLeft();
  }
  order::ConfirmResult result = model.Confirm();
  if (result.outcome == order::ConfirmResult::Outcome::Accepted) return result.entry;
  return std::nullopt;
}

}  // namespace mirvo::app

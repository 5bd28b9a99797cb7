// The item dialog without a window: the quantity (and a sales representative's new price) are
// given up front and the dialog's own model runs its field rules and its confirmation checks
// exactly as the window's dialog does. What the dialog would have said goes to the session's
// prompts; a confirmation the model does not accept ends the dialog as a cancel would.
#pragma once

#include <optional>
#include <string>

#include "order/item_dialog.h"
#include "order/item_entry.h"

namespace mirvo::app {

class Session;

// Shown when a price is given but the dialog has no field for it (only a sales representative's
// dialog takes a new price).
inline constexpr std::string_view kPriceNotEditable =
    "Cenu položky nelze zadat: v dialogu položky ji tento uživatel měnit nemůže.";

class ScriptedItemEntry : public order::ItemEntryDialog {
 public:
  // `quantity` and `price` are typed as into the dialog's fields (decimal comma or point).
  ScriptedItemEntry(Session& session, std::string quantity, std::optional<std::string> price);

  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest& request) override;

  // Whether a dialog was opened at all (the add action may stop before it).
  bool shown() const { return shown_; }
  // Why the last dialog was not confirmed when the dialog itself said nothing, else empty.
  const std::string& refusal() const { return refusal_; }

 private:
  Session& session_;
  order::ItemDialogContext context_;
  std::string quantity_;
  std::optional<std::string> price_;
  bool shown_ = false;
  std::string refusal_;
};

}  // namespace mirvo::app

// What the add and change actions of the order hand to an item dialog, and what the dialog hands
// back. The dialog itself (quantity split, prices, surcharges, the dealer's price tools and the
// checks on confirming) is item_dialog.h; the window shows it, tests script it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace mirvo::order {

// The outcome of one item dialog (`ItemEntry`).
struct ItemEntry {
  int result = 0;             // 1 store the line; -1 quantity set to 0 (remove the line); 0 nothing
  double quantity = 0;        // in the item's unit `MJ`
  double unit_price = 0;      // without VAT, in the price list's currency (`Cena`)
  std::string note;           // `PolPoznamka`
  std::string no_discount;    // "1"/"0": `NeSleva` when the customer pays with a payment discount
  double price_difference = 0;  // `RozdilCeny` when price changes are allowed
  bool price_increase = false;  // the price was set through the price-increase dialog
  double margin_price = 0;      // `NCena` in margin-price mode
  double discount_percent = 0;  // `ProcSleva`, the percentage a sales representative typed
};

// What the add or change action puts into the dialog besides the catalogue and the order.
struct ItemDialogRequest {
  size_t data_row = 0;                // the item's row in `Data` (add) ...
  std::optional<size_t> order_line;   // ... or the line of `Obj` being changed
  bool change_caption = false;        // caption `ChangeAmount`: an existing line is changed
  double start_quantity = 1;          // the line's `ks` when changed; 1 for a new line
  bool start_quantity_given = false;  // false: the dialog's own starting rules apply
  std::string start_note;             // the line's `PolPoznamka`, empty for a new item
  std::optional<double> start_price;  // the line's `CenaE` (change or duplicate)
  std::string line_uuid;              // `UUID_DOKLAD_X_ZBOZI` for the online write
  size_t line_position = 0;           // the line's record number, or the count + 1 when new
  std::string text1;                  // `Text1` of the item
  std::string delivery_run;           // name and date of the item's delivery run, or empty
  bool whole_packages = false;        // `WholePackagesOnly` of the item's `Rozbalit`
  std::string points_text;            // the item's points text, or empty (no points label)
  // What the online stock check before the dialog reported.
  bool stock_unlimited = false;  // the stock label reads "neomezeně"
  bool item_locked = false;      // no dealer price entry for the item
  double stock_price = 0;        // the stock price, for the margin in margin-price mode
};

// The item dialog as the order's actions see it: the window shows `TPridatF`, tests answer
// from a script. nullopt: the user cancelled.
class ItemEntryDialog {
 public:
  virtual ~ItemEntryDialog() = default;
  virtual std::optional<ItemEntry> Show(const ItemDialogRequest& request) = 0;
};

}  // namespace mirvo::order

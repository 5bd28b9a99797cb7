/*
 * Finds an item's quantity-discount price in an in-memory table. FindQuantityDiscount scans the
 * rows in table order, matching the code and, unless asked to match by code alone, the trimmed
 * group. It records whether the item has rows, the first row's lower bound and the first interval
 * holding the quantity. QuantityDiscountPrice applies this only when discounts are in force and
 * falls back to the default price.
 */
#include "order/item_dialog_discounts.h"

#include "text/ascii.h"

namespace mirvo::order {

QuantityDiscountMatch FindQuantityDiscount(const tables::MemTable& sleva_data,
                                           std::string_view code, std::string_view group,
                                           double quantity, bool by_code_only) {
  QuantityDiscountMatch match;
  const int ean = sleva_data.FieldIndex("EAN");
  const int skupina = sleva_data.FieldIndex("ID_Skupiny");
  const int from = sleva_data.FieldIndex("INTERVAL_OD");
  const int to = sleva_data.FieldIndex("INTERVAL_DO");
  const int cena = sleva_data.FieldIndex("Cena");
  // The group column is needed only when matching by group; any other missing column gives an
  // empty match.
  if (ean < 0 || from < 0 || to < 0 || cena < 0 || (skupina < 0 && !by_code_only)) return match;
  const std::string_view wanted_group = text::TrimAsciiBlanks(group);
  for (uint32_t row : sleva_data.OrderedRows()) {
    if (sleva_data.TextAt(row, ean) != code) continue;
    if (!by_code_only && text::TrimAsciiBlanks(sleva_data.TextAt(row, skupina)) != wanted_group) {
      continue;
    }
    const double lower = sleva_data.NumberAt(row, from);
    // The interval minimum is the first row's lower bound in table order, not the smallest one.
    if (!match.item_has_rows) {
      match.item_has_rows = true;
      match.interval_minimum = lower;
    }
    // The lower bound is included and the upper one excluded, and the first matching row wins:
    // quantity 10 with rows 1–10 and 10–50 takes the second row's price.
    if (!match.price && lower <= quantity && quantity < sleva_data.NumberAt(row, to)) {
      match.price = sleva_data.NumberAt(row, cena);
    }
  }
  return match;
}

double QuantityDiscountPrice(const tables::MemTable& sleva_data, bool in_force,
                             std::string_view code, std::string_view group, double default_price,
                             double quantity, bool by_code_only) {
  if (!in_force) return default_price;
  const QuantityDiscountMatch match =
      FindQuantityDiscount(sleva_data, code, group, quantity, by_code_only);
  return match.price.value_or(default_price);
}

}  // namespace mirvo::order

// Quantity discounts (`SlevaData`, Data/mnslevy.dez): an item's unit price by the quantity
// ordered. Rows give `EAN`, `ID_Skupiny`, the interval `INTERVAL_OD` (included) to `INTERVAL_DO`
// (excluded) and the interval's `Cena` (without VAT, in the price list's currency). The item
// dialog, the quick order and the revalidation of an order share the lookup.
#pragma once

#include <optional>
#include <string_view>

#include "tables/memtable.h"

namespace mirvo::order {

struct QuantityDiscountMatch {
  bool item_has_rows = false;   // the table has rows for the item
  std::optional<double> price;  // `Cena` of the first row whose interval holds the quantity
  double interval_minimum = 0;  // `INTERVAL_OD` of the item's first row
};

// The item's rows by code and group (by code alone with `by_code_only`,
// `MnozstevniSlevyBezSkupiny`), in table order. A table without the fields has no rows.
QuantityDiscountMatch FindQuantityDiscount(const tables::MemTable& sleva_data,
                                           std::string_view code, std::string_view group,
                                           double quantity, bool by_code_only);

// `QuantityDiscountPrice`: the interval's price, or `default_price` when discounts are not in
// force (`in_force`: the table loaded with a row), the item has no interval for the quantity, or
// the table cannot be read.
double QuantityDiscountPrice(const tables::MemTable& sleva_data, bool in_force,
                             std::string_view code, std::string_view group, double default_price,
                             double quantity, bool by_code_only);

}  // namespace mirvo::order

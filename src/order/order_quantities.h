// The quantity rules applied on the way into the order: the supplier's minimum order quantity and
// order multiple (`AdjustToMinimumAndMultiple`), whole packages (`WholePackagesOnly`,
// `AdjustToWholePackages`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tables/memtable.h"
#include "text/messages.h"
#include "text/user_prompts.h"

namespace mirvo::order {

// --- Minimum and multiple ----------------------------------------------------------------------

// `MinOdberNasobek` and the fields the minimum and the multiple are read from (`MinOdberField`,
// `NasobekField`, both "INT1" when not set).
struct MinimumRule {
  bool active = false;
  std::string minimum_field = "INT1";
  std::string multiple_field = "INT1";
};

enum class QuantityChange { None, RaisedToMinimum, RoundedToMultiple };

struct AdjustedQuantity {
  double quantity = 0;
  QuantityChange change = QuantityChange::None;
  bool changed() const { return change != QuantityChange::None; }
};

// The rule itself. A minimum or multiple of 0 or less counts as 1; with both at most 1 nothing
// changes. A quantity below the minimum becomes the minimum; one equal to it stays. Otherwise the
// whole part of the quantity is rounded to the nearest multiple (halves up). Rounding never gives
// less than the minimum: minimum 10, multiple 8 and quantity 11 give 16, the least multiple that
// reaches the minimum, and never 8 (or 0).
AdjustedQuantity AdjustToMinimumAndMultiple(double quantity, int64_t minimum, int64_t multiple);

// Where the messages of a changed quantity go; null prompts: no messages.
struct QuantityMessages {
  const text::MessageCatalogue* messages = nullptr;
  text::UserPrompts* prompts = nullptr;
};

// `AdjustToMinimumAndMultiple`(quantity, source, show messages): the minimum and the multiple are
// read as integers from the source record (a price-list row or an order line) through the rule's
// fields (a missing field counts as 0). With messages, a raised quantity shows `ErrMinOdb` and a
// rounded one `ErrNasobek` as information. True when the quantity changed.
bool AdjustToMinimumAndMultiple(double& quantity, const tables::RowView& source,
                                const MinimumRule& rule, const QuantityMessages& messages = {});

// --- Whole packages ----------------------------------------------------------------------------

// `WholePackagesOnly`: with the customer's whole-package mode `CelaBaleni` 1 every item is
// ordered in whole packages, with mode 2 only the items whose `Rozbalit` is 3, otherwise none.
bool WholePackagesOnly(int64_t cela_baleni, int64_t rozbalit);

// `AdjustToWholePackages`(quantity, package size) -> true when the quantity was left as it was.
// A package size below 2 (0 and fractions below 2 included) divides nothing: a quantity of 0 or
// less becomes 1 and the result is "unchanged". Otherwise a quantity of 0 or less becomes one
// package; a quantity that is not a whole number of packages becomes the nearest whole number of
// them (halves away from zero), at least one; both count as changed. Package sizes with a
// fraction (2.5, 2.2 …) are compared with a tolerance far below the quantities' 3 decimals, so
// that 6.6 is three packages of 2.2 even though the binary quotient is not exactly 3.
bool AdjustToWholePackages(double& quantity, double package_size);

// The text the order history shows when AdjustToWholePackages changed a quantity.
std::string WholePackagesMessage(double package_size, double quantity);

}  // namespace mirvo::order

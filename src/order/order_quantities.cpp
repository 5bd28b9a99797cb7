/*
 * Applies the quantity rules an order line must satisfy: the minimum order quantity with the order
 * multiple, and whole packages. The pure AdjustToMinimumAndMultiple does the arithmetic. Its
 * RowView overload reads the two limits from a record through the MinimumRule field names, calls
 * the pure version, writes the result back and optionally informs the user. WholePackagesOnly
 * decides whether a customer and item need AdjustToWholePackages, and WholePackagesMessage formats
 * the note for such a change.
 */
#include "order/order_quantities.h"

#include <algorithm>
#include <cmath>

#include "config/values.h"
#include "text/numbers.h"

namespace mirvo::order {

AdjustedQuantity AdjustToMinimumAndMultiple(double quantity, int64_t minimum, int64_t multiple) {
  if (minimum <= 0) minimum = 1;
  if (multiple <= 0) multiple = 1;
  AdjustedQuantity out{quantity, QuantityChange::None};
  if (minimum <= 1 && multiple <= 1) return out;
  const auto min_quantity = static_cast<double>(minimum);
  if (min_quantity > quantity) {
    out.quantity = min_quantity;
    out.change = QuantityChange::RaisedToMinimum;
    return out;
  }
  // A quantity equal to the minimum stays even when it is no multiple: minimum 10, multiple 8 and
  // quantity 10 keep 10.
  if (min_quantity == quantity) return out;

  // Only the whole part is rounded; the fraction is dropped from the result. A whole part that is
  // already a multiple returns the original quantity with its fraction, e.g. 10.5 with multiple 5
  // stays 10.5.
  const double whole = std::trunc(quantity);
  // Quantities beyond 2^53 have no fractional part to speak of and no sensible multiple either.
  if (!(std::fabs(whole) < 9.0e15)) return out;
  const auto n = static_cast<int64_t>(whole);
  const int64_t r = n % multiple;
  if (r == 0) return out;
  int64_t rounded = multiple * (n / multiple);
  // Halves round up: r >= multiple / 2 with the division exact (5 / 2 = 2.5).
  if (2 * r >= multiple) rounded += multiple;
  if (rounded < minimum) {
    // Rounding down must not undo the minimum: the least multiple that reaches it.
    rounded = ((minimum + multiple - 1) / multiple) * multiple;
  }
  out.quantity = static_cast<double>(rounded);
  out.change = QuantityChange::RoundedToMultiple;
  return out;
}

bool AdjustToMinimumAndMultiple(double& quantity, const tables::RowView& source,
                                const MinimumRule& rule, const QuantityMessages& messages) {
  if (!rule.active) return false;
  auto integer_of = [&](const std::string& name) -> int64_t {
    const int field = source.FieldIndex(name);
    return field < 0 ? 0 : source.AsInteger(field);
  };
  // A missing field reads as 0, and together with any value below 1 it becomes 1.
  const int64_t minimum = std::max<int64_t>(integer_of(rule.minimum_field), 1);
  const int64_t multiple = std::max<int64_t>(integer_of(rule.multiple_field), 1);
  const AdjustedQuantity adjusted = AdjustToMinimumAndMultiple(quantity, minimum, multiple);
  if (!adjusted.changed()) return false;
  quantity = adjusted.quantity;
  // Messages appear only when both the catalogue and the prompts are given; the quantity changes
  // either way.
  if (messages.prompts != nullptr && messages.messages != nullptr) {
    const text::MessageCatalogue& m = *messages.messages;
    if (adjusted.change == QuantityChange::RaisedToMinimum) {
      messages.prompts->ShowTyped(
          config::FillPercentS(
              m.LookupText("ErrMinOdb", "Bude upraveno množství na minimální odběr tj. %s ks"),
              {std::to_string(minimum)}),
          text::MessageType::Info);
    } else {
      messages.prompts->ShowTyped(
          config::FillPercentS(
              m.LookupText("ErrNasobek", "Bude upraveno množství podle násobku %s na %s ks"),
              {std::to_string(multiple), text::FormatNumber(quantity)}),
          text::MessageType::Info);
    }
  }
  return true;
}

bool WholePackagesOnly(int64_t cela_baleni, int64_t rozbalit) {
  if (cela_baleni == 1) return true;
  if (cela_baleni == 2) return rozbalit == 3;
  return false;
}

bool AdjustToWholePackages(double& quantity, double package_size) {
  if (!(package_size >= 2)) {
    if (quantity <= 0) quantity = 1;
    return true;
  }
  if (quantity <= 0) {
    quantity = package_size;
    return false;
  }
  const double packages = quantity / package_size;
  const double nearest = std::round(packages);  // halves away from zero
  // The tolerance is relative to the package count, so large quantities are not failed by rounding
  // noise.
  if (std::fabs(packages - nearest) <= 1e-9 * std::max(1.0, std::fabs(packages))) return true;
  // The product is rounded to far more places than a quantity shows, which removes the binary
  // error of a fractional package size (3 × 2.2 is 6.6, not 6.6000000000000005).
  quantity = nearest == 0 ? package_size : text::RoundHalfAway(package_size * nearest, 9);
  return false;
}

std::string WholePackagesMessage(double package_size, double quantity) {
  return "U této položky lze objednat pouze po celých balení, to znamená násobky " +
         text::FormatNumber(package_size) + ", systém počet kusů upravil na " +
         text::FormatNumber(quantity);
}

}  // namespace mirvo::order

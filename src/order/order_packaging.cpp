/*
 * Turns a packaging definition string into a list of PackagingKind records, and works out how many
 * packaging units one kind adds for an item quantity. ParsePackagingDefinition reads the declared
 * count from field 1 and caps it at the number of kinds the text has fields for. It then reads
 * each kind either from one '~' field split by ';' (new format) or from three consecutive ';'
 * fields (old format). PackagingQuantity is applied to each parsed kind separately.
 */
#include "order/order_packaging.h"

#include <algorithm>
#include <cmath>

#include "text/fields.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

double NumberOrZero(std::string_view text) {
  return text::ParseNumber(text).value_or(0);
}

// Counts separators plus one, so "2;a;1;1" gives 4 and an empty view gives 1; the result only
// serves to cap the declared count.
size_t CountFields(std::string_view text, char separator) {
  size_t count = 1;
  for (char c : text)
    if (c == separator) ++count;
  return count;
}

}  // namespace

std::vector<PackagingKind> ParsePackagingDefinition(std::string_view definition, bool new_format) {
  std::vector<PackagingKind> kinds;
  if (definition.empty()) return kinds;
  const char separator = new_format ? '~' : ';';
  const std::string_view sep(&separator, 1);
  const int64_t count = text::IntFieldOf(definition, 1, sep);
  if (count <= 0) return kinds;
  const size_t fields = CountFields(definition, separator);
  // New format: one field per kind after the count; old format: three.
  const size_t room = new_format ? fields - 1 : (fields - 1) / 3;
  // Old format example: "3;a;1;1" has 4 fields, so room is (4 - 1) / 3 = 1 and only one kind is
  // read although the count says 3.
  const size_t n = std::min(static_cast<size_t>(count), room);
  kinds.reserve(n);
  for (size_t k = 1; k <= n; ++k) {
    PackagingKind kind;
    if (new_format) {
      const std::string part = text::FieldOf(definition, static_cast<int>(k) + 1, sep);
      kind.code = text::FieldOf(part, 1, ";");
      kind.pieces_per_step = NumberOrZero(text::FieldOf(part, 2, ";"));
      kind.units_per_step = NumberOrZero(text::FieldOf(part, 3, ";"));
      kind.fixed_price = NumberOrZero(text::FieldOf(part, 4, ";"));
      kind.discount_percent = NumberOrZero(text::FieldOf(part, 5, ";"));
      kind.group = text::FieldOf(part, 6, ";");
    } else {
      const int base = 3 * static_cast<int>(k);
      kind.code = text::FieldOf(definition, base - 1, sep);
      kind.pieces_per_step = NumberOrZero(text::FieldOf(definition, base, sep));
      kind.units_per_step = NumberOrZero(text::FieldOf(definition, base + 1, sep));
    }
    kinds.push_back(std::move(kind));
  }
  return kinds;
}

double PackagingQuantity(double item_quantity, const PackagingKind& kind) {
  // The negated comparison also turns a NaN step into no packaging.
  if (!(kind.pieces_per_step > 0)) return 0;
  // A quotient that is whole in decimal (0.3 / 0.1) may come out just below it in binary.
  const double steps = item_quantity / kind.pieces_per_step;
  // The quotient is pushed away from zero by a relative 1e-9 before truncation: 0.3 / 0.1 gives
  // 2.9999999999999996, plus 3e-9 truncates to 3, while 2.5 still truncates to 2. copysign makes
  // negative quotients truncate toward zero the same way.
  const double slack = std::copysign(1e-9 * std::max(1.0, std::fabs(steps)), steps);
  return std::trunc(steps + slack) * kind.units_per_step;
}

}  // namespace mirvo::order

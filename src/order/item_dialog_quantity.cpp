#include "order/item_dialog_quantity.h"

#include <cmath>

namespace mirvo::order {
namespace {

// Quantities carry at most three decimals; whole parts are counted on the value in thousandths,
// so that 0.3 of a 0.1 package is 3 packages and not 2 through binary error.
double Thousandths(double value) {
  return std::round(value * 1000.0);
}

double WholeTimes(double amount, double size) {
  return std::trunc(Thousandths(amount) / Thousandths(size));
}

// The rest after taking whole parts, kept to three decimals.
double Rest(double value) {
  return Thousandths(value) / 1000.0;
}

}  // namespace

std::string FilterQuantityInput(std::string_view typed, bool whole_numbers, bool allow_negative) {
  std::string out;
  bool separator = whole_numbers;
  for (char c : typed) {
    if (c >= '0' && c <= '9') {
      out.push_back(c);
    } else if ((c == ',' || c == '.') && !separator) {
      out.push_back(',');
      separator = true;
    } else if (c == '-' && allow_negative && out.empty()) {
      out.push_back(c);
    }
  }
  return out;
}

double UsableSize(double size) {
  return std::isfinite(size) && size > 0 ? size : 1;
}

QuantityParts SplitQuantity(double total, double package_size, double pallet_size,
                            bool with_pallets) {
  const double package = UsableSize(package_size);
  const double pallet = UsableSize(pallet_size);
  QuantityParts parts;
  double rest = total;
  if (with_pallets) {
    parts.pallets = WholeTimes(rest, pallet);
    rest = Rest(rest - parts.pallets * pallet);
  }
  parts.packages = WholeTimes(rest, package);
  parts.pieces = Rest(rest - parts.packages * package);
  return parts;
}

double JoinQuantity(const QuantityParts& parts, double package_size, double pallet_size,
                    bool with_pallets, bool with_pieces) {
  double total = parts.packages * UsableSize(package_size);
  if (with_pallets) total += parts.pallets * UsableSize(pallet_size);
  if (with_pieces) total += parts.pieces;
  return Rest(total);
}

}  // namespace mirvo::order

// The item dialog's quantity in its parts: pallets (with a third unit), packages and loose
// pieces, and back. Sizes of 0 or less count as 1, so that nothing divides by zero.
#pragma once

#include <string>
#include <string_view>

namespace mirvo::order {

struct QuantityParts {
  double pallets = 0;
  double packages = 0;
  double pieces = 0;
};

// The total split into whole pallets (only `with_pallets`), then whole packages, and the rest
// in pieces: 75 with packages of 6 and pallets of 60 is 1 pallet, 2 packages and 3 pieces.
QuantityParts SplitQuantity(double total, double package_size, double pallet_size,
                            bool with_pallets);

// The total of the parts; loose pieces count only while their field is shown.
double JoinQuantity(const QuantityParts& parts, double package_size, double pallet_size,
                    bool with_pallets, bool with_pieces);

// What typing leaves in a quantity field: digits, one decimal comma ("," or "."; none with
// `whole_numbers`) and a leading minus where negative quantities are allowed.
std::string FilterQuantityInput(std::string_view typed, bool whole_numbers, bool allow_negative);

// A package or pallet size as the split uses it: 0 or less (or not a number) is 1.
double UsableSize(double size);

}  // namespace mirvo::order

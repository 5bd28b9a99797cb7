// Packaging definitions (`Obal` of a price-list item): which packaging items follow an item into
// the order and how many of them. Two formats exist, chosen by the supplier key `VazPolNewFormat`:
//   "1" (new):  "N~kind 1~…~kind N", each kind "code;pieces per step;units per step;fixed unit
//               price (0 = the price list's);discount percent on the price list's price;group
//               code of the packaging item"; the packaging item is looked up by code and group;
//   otherwise:  "N;code 1;pieces 1;units 1;code 2;…": kind k in fields 3k-1, 3k and 3k+1; the
//               packaging item is looked up by code alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvo::order {

struct PackagingKind {
  std::string code;             // the packaging item's `EAN`
  double pieces_per_step = 0;   // item pieces per step
  double units_per_step = 0;    // packaging units per step
  double fixed_price = 0;       // new format: unit price (0 = take the price list's)
  double discount_percent = 0;  // new format: discount on the price list's price
  std::string group;            // new format: `Skupina` of the packaging item
};

// The kinds of a definition, at most as many as it has fields for (a count larger than the text
// holds is not taken at its word). Numbers read with a decimal comma or point, 0 when unreadable.
std::vector<PackagingKind> ParsePackagingDefinition(std::string_view definition, bool new_format);

// truncate(item quantity / pieces per step) × units per step. A step of 0 pieces (or fewer)
// divides nothing: no packaging.
double PackagingQuantity(double item_quantity, const PackagingKind& kind);

}  // namespace mirvo::order

// Fuzz target for the order's readers of price-list text: packaging definitions (`Obal`, both
// formats) and the price fields of the sales representative's tools. Checks that no more kinds
// come out than the text has fields for, and that a step of no pieces packs nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "order/dealer_price_tools.h"
#include "order/order_packaging.h"

namespace {

using mirvo::fuzz::Require;
namespace order = mirvo::order;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool new_format : {true, false}) {
    const auto kinds = order::ParsePackagingDefinition(text, new_format);
    const size_t fields =
        static_cast<size_t>(std::count(text.begin(), text.end(), new_format ? '~' : ';')) + 1;
    Require(kinds.size() <= (new_format ? fields - 1 : (fields - 1) / 3));
    for (const auto& kind : kinds) {
      // A step of no pieces packs nothing, whatever the quantity.
      for (double quantity : {0.0, 1.0, 7.5, -3.0, 1e300}) {
        const double q = order::PackagingQuantity(quantity, kind);
        if (!(kind.pieces_per_step > 0)) Require(q == 0);
      }
    }
  }
  if (const auto price = order::ParsePriceField(text)) (void)order::PriceFieldText(*price);
  (void)order::FilterPriceInput(text);
  return 0;
}

std::vector<std::string> MirvoFuzzSeeds() {
  return {
      "2~OBAL1;10;1;0;0;Obaly~PALETA;480;1;150,5;10;Palety",
      "2;OBAL1;10;1;PALETA;480.5;1",
      "9;A;1;1",
      "1~;0;;;;",
      "123,45",
      " 1 234.5 ",
  };
}

// Fuzz target for the configured price-list columns: field substitution and the column
// expression language. Any bytes are an expression text (the supplier's configuration). Checks:
//   - the result is empty for empty text, the text itself when it has no digit, "chyba", a
//     number written the program's way (it reads back and writes the same), or a number too large
//     or small for plain digits;
//   - splitting at top-level ";" loses nothing;
//   - substituted values are never scanned again: substituting each "%Name%" by itself gives the
//     text back.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/field_expression.h"
#include "fuzz_support.h"
#include "text/numbers.h"

namespace {

using mirvo::fuzz::Require;
namespace catalog = mirvo::catalog;

bool HasDigit(std::string_view s) {
  return s.find_first_of("0123456789") != std::string_view::npos;
}

void CheckResult(std::string_view input, const std::string& result) {
  if (input.empty()) return Require(result.empty());
  if (!HasDigit(input)) return Require(result == input);
  if (result == catalog::kExpressionError) return;
  if (result.find('E') != std::string::npos || result.ends_with("INF") || result == "NAN") return;
  const auto number = mirvo::text::ParseNumber(result);
  Require(number.has_value());
  Require(mirvo::text::FormatNumber(*number) == result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckResult(text, catalog::EvaluateFieldExpression(text));

  std::string joined;
  for (std::string_view part : catalog::SplitTopLevel(text)) {
    if (!joined.empty() || part.data() != text.data()) joined += ';';
    joined += part;
  }
  Require(joined == text);

  const auto echo = [](std::string_view name) -> std::optional<std::string> {
    return "%" + std::string(name) + "%";
  };
  const size_t percents = static_cast<size_t>(std::count(text.begin(), text.end(), '%'));
  if (percents % 2 == 0) Require(catalog::SubstituteFields(text, echo) == text);

  const auto lookup = [](std::string_view name) -> std::optional<std::string> {
    if (name == "Cena") return "12,5";
    if (name == "Sleva") return "%Cena%";  // must stay as it is
    if (name == "DPH") return "21";
    return std::nullopt;
  };
  (void)catalog::EvaluateComputedField({"Cena2", std::string(text)}, lookup);
  return 0;
}

std::vector<std::string> MirvoFuzzSeeds() {
  return {
      "%Cena%*(100-%Sleva%)/100",
      "ROUNDXDEC(%Cena%*1,21;3;2)",
      "IF(%Cena%>100;%Cena%*0,9;%Cena%);ROUNDXDEC;1;0",
      "IF(1&(2<3);-4,5|0;7)+(1=1)-3.25",
      "((12)",
      "5/0*2 abc",
      "bez čísel",
      "%Cena%*%DPH%/100+%Nezname",
  };
}

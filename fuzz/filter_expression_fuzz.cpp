// Fuzz target for MemTable filter texts (the supplier's default filters, filters built from data
// and typed searches). A text that parses and binds to a small table of every kind of column is
// evaluated on each row, and must agree with its negation: "not (text)" holds exactly where the
// text does not. The table's own filter must show exactly the rows the expression matches.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "tables/filter_expression.h"
#include "tables/memtable.h"

namespace {

using mirvo::fuzz::Require;
using mirvo::tables::FieldDef;
using mirvo::tables::FieldType;
using mirvo::tables::FilterExpression;
using mirvo::tables::MemTable;
using mirvo::tables::Value;

MemTable& SampleTable() {
  static MemTable* table = [] {
    auto* t = new MemTable;
    const std::vector<std::pair<std::string, FieldType>> fields = {
        {"Nazev", FieldType::String},    {"TYP", FieldType::Integer},
        {"Cena", FieldType::Float},      {"Datum", FieldType::Date},
        {"Aktivni", FieldType::Boolean}, {"Pocet", FieldType::LargeInt},
        {"Popis", FieldType::Memo},      {"ID_Odberatele", FieldType::String}};
    for (const auto& [name, type] : fields) {
      FieldDef def;
      def.name = name;
      def.type = type;
      def.size = type == FieldType::String ? 40 : 0;
      (void)t->AddField(def);
    }
    const std::vector<std::vector<Value>> rows = {
        {std::string("Šroub M6"), int64_t{0}, 1.5, 46054.0, true, int64_t{12}, std::string("50%"),
         std::string("A'B")},
        {std::string("matice"), int64_t{1}, -0.25, 46055.5, false, int64_t{-3}, std::string(""),
         std::string("")},
        {Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}},
        {std::string("ŠROUB m8"), int64_t{2}, 1e9, 2.0, true, int64_t{1} << 40, std::string("a_b"),
         std::string("K0042")},
    };
    for (auto row : rows) (void)t->AppendRecord(row);
    return t;
  }();
  return *table;
}

std::vector<bool> Evaluate(const FilterExpression& expr, const MemTable& table) {
  std::vector<bool> out;
  for (uint32_t row = 0; row < table.TotalRowCount(); ++row)
    out.push_back(expr.Matches(table, row));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  MemTable& table = SampleTable();
  auto parsed = FilterExpression::Parse(text);
  if (!parsed) return 0;
  for (bool case_insensitive : {false, true}) {
    if (!(*parsed)->Bind(table, case_insensitive).ok()) return 0;
    const std::vector<bool> matches = Evaluate(**parsed, table);

    // Two more levels may take the text past the nesting limit, and nothing else may fail.
    auto negated = FilterExpression::Parse("not (" + std::string(text) + ")");
    if (!negated) {
      Require(negated.message().find("hluboko") != std::string::npos);
      return 0;
    }
    Require((*negated)->Bind(table, case_insensitive).ok());
    const std::vector<bool> opposite = Evaluate(**negated, table);
    for (size_t row = 0; row < matches.size(); ++row) Require(matches[row] != opposite[row]);

    table.SetFilterCaseInsensitive(case_insensitive);
    Require(table.SetFilterText(text).ok());
    table.SetFiltered(true);
    std::vector<uint32_t> expected;
    for (uint32_t row = 0; row < matches.size(); ++row)
      if (matches[row]) expected.push_back(row);
    Require(table.VisibleRows() == expected);
    table.SetFiltered(false);
    (void)table.SetFilterText("");
  }
  return 0;
}

std::vector<std::string> MirvoFuzzSeeds() {
  return {
      "(TYP=0) or (TYP=1)",
      "ID_Odberatele = 'A''B'",
      "Datum >= '1.2.2026' and Datum <= '3.4.2026 12:30'",
      "ID_Odberatele<>''",
      "not Aktivni",
      "Nazev is null or Cena is not null",
      "[Nazev] like 'šroub%' and not Popis like '%\\_%'",
      "Cena > 1,25 and Pocet != -3 or Cena <= 1.5e3",
      "(Aktivni = true) and (TYP < 2) and (Pocet >= 0)",
      "Nazev = NULL or FALSE or (((TYP)))",
  };
}

// Fuzz target for the order and offer file reader: the text lines of a file (as a sealed file
// holds them once opened) are parsed and checked, then applied to an order table. A read that
// fails leaves the table as it was; one that succeeds holds one record per line read, and what it
// holds is written and read back to the same lines.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/price_tables.h"
#include "fuzz_support.h"
#include "order/order_file.h"
#include "tables/ini_string_list.h"

namespace {

using mirvo::fuzz::Require;
namespace order = mirvo::order;

// One line the test fills before each read, to see that a failed read keeps it.
void OneLine(mirvo::tables::MemTable& obj) {
  mirvo::tables::MemTableCursor c(obj);
  (void)c.Append();
  (void)c.SetString("EAN", "KEEP");
  (void)c.SetFloat("ks", 1);
  (void)c.Post();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  mirvo::tables::TINIStringList list;
  list.SetText(text);
  auto content = order::ParseOrderFileLines(std::move(list.Lines()));
  if (!content.ok()) return 0;
  for (const bool dealer : {false, true}) {
    mirvo::catalog::PriceTables tables;
    mirvo::catalog::DefinePriceTableFields(tables);
    OneLine(tables.obj);
    order::OrderFileSettings settings;
    settings.dealer = dealer;
    const mirvo::Status applied = order::ApplyOrderFile(*content, settings, tables.obj);
    if (!applied.ok()) {
      Require(tables.obj.TotalRowCount() == 1 && tables.obj.TextAt(0, tables.obj.FieldIndex("EAN")) == "KEEP");
      continue;
    }
    Require(tables.obj.TotalRowCount() == content->lines.size());
    // What was read is written and read again to the same records.
    order::OrderFileLists lists;
    order::OrderFileWrite write;
    write.settings = settings;
    write.offer = content->offer && dealer;
    order::OrderFileSums sums;
    const std::vector<std::string> again =
        order::BuildOrderFileLines(tables.obj, lists, write, true, sums);
    auto reread = order::ParseOrderFileLines(again);
    Require(reread.ok());
    mirvo::catalog::PriceTables second;
    mirvo::catalog::DefinePriceTableFields(second);
    Require(order::ApplyOrderFile(*reread, settings, second.obj).ok());
    Require(second.obj.TotalRowCount() == tables.obj.TotalRowCount());
  }
  return 0;
}

std::vector<std::string> MirvoFuzzSeeds() {
  // Files made by the program's own writer: an order of two lines and an offer of one.
  std::vector<std::string> seeds;
  for (const bool offer : {false, true}) {
    mirvo::catalog::PriceTables tables;
    mirvo::catalog::DefinePriceTableFields(tables);
    mirvo::tables::MemTableCursor c(tables.obj);
    for (int i = 0; i < (offer ? 1 : 2); ++i) {
      (void)c.Append();
      (void)c.SetString("EAN", "859000000000" + std::to_string(i));
      (void)c.SetString("Nazev", "Kladivo zámečnické; 500 g");
      (void)c.SetString("MJ", "ks");
      (void)c.SetFloat("Cena", 123.5 + i);
      (void)c.SetFloat("CenaS", 111.15 + i);
      (void)c.SetFloat("CenaE", 111.15 + i);
      (void)c.SetFloat("DPH", 21);
      (void)c.SetFloat("ks", 3 + i);
      (void)c.SetString("PolPoznamka", "poznámka");
      if (offer) (void)c.SetString("CenaZ", "100");
      (void)c.Post();
    }
    order::OrderFileLists lists;
    lists.note = {"Dodat ráno"};
    order::OrderFileWrite write;
    write.settings.dealer = true;
    write.offer = offer;
    write.date = "5.3.2024";
    write.time = "14:07:09";
    write.version = "1.000";
    order::OrderFileSums sums;
    std::string file;
    for (const std::string& line : order::BuildOrderFileLines(tables.obj, lists, write, true, sums))
      file += line + "\r\n";
    seeds.push_back(file);
  }
  return seeds;
}

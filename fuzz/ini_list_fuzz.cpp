// Fuzz target for the text lists that come inside containers: the supplier configuration, the
// customer profile, language files and lookup lists. Any bytes are a list's content (Windows-1250
// text); the target reads it the way the program does and checks what must hold for any list:
//   - splitting, joining and splitting again gives the same lines;
//   - every section named by ReadSections exists and name=value access agrees with the lines;
//   - after SortForLookup, FindValueSorted finds a value of every key in every compare mode;
//   - the configuration, profile, form and column-description readers take the list whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/customer_profile.h"
#include "config/forms_customisation.h"
#include "config/supplier_config.h"
#include "fuzz_support.h"
#include "securefile/securefile.h"
#include "tables/column_descriptions.h"
#include "tables/ini_string_list.h"
#include "tables/text_lookups.h"

namespace {

using mirvo::fuzz::Require;
using mirvo::tables::TINIStringList;
namespace tables = mirvo::tables;

void CheckNameValueAccess(const TINIStringList& list) {
  for (size_t i = 0; i < list.Count(); ++i) {
    const std::string name = list.Names(i);
    if (name.empty()) continue;
    Require(list[i] == name + "=" + list.ValueFromIndex(i));
    const auto first = list.IndexOfName(name);
    Require(first.has_value() && *first <= i);
    Require(list.Values(name) == list.ValueFromIndex(*first));
  }
  std::vector<std::string> sections;
  list.ReadSections(sections);
  for (const std::string& section : sections) Require(list.SectionExists(section));
}

// Every key of the sorted list is found, and what is found is the value of a line whose key
// compares equal to it.
void CheckSortedLookup(std::vector<std::string> lines, tables::CompareMode mode) {
  if (lines.size() > 64) lines.resize(64);  // the check is quadratic
  const tables::KeyComparator comparator(mode);
  tables::SortForLookup(lines, comparator);
  for (const std::string& line : lines) {
    const std::string_view key = tables::NameOfLine(line);
    const std::string found = tables::FindValueSorted(lines, key, comparator);
    bool matches = false;
    for (const std::string& other : lines) {
      if (comparator.Compare(tables::NameOfLine(other), key) == 0 &&
          tables::ValueOfLine(other) == found)
        matches = true;
    }
    Require(matches);
  }
}

void ReadAsConfiguration(const TINIStringList& list) {
  mirvo::config::SupplierConfig supplier;
  supplier.LoadFromList(list);
  mirvo::config::CustomerProfile profile;
  profile.LoadFromList(list);
  (void)supplier.LeafletNames();
  (void)mirvo::config::DecideProgramValues(supplier, profile, false);
  (void)mirvo::config::ParseFormCustomisation("TFormObjednavka", supplier.Section("Forms").Lines(),
                                              profile.All().Lines());
  (void)tables::ParseColumnDescriptions(list.Lines());
  std::vector<std::string> block;
  tables::ReadBlock(list.Lines(), "Ceny", block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = mirvo::securefile::TextToList(bytes);
  Require(mirvo::securefile::TextToList(mirvo::securefile::ListToText(lines)) == lines);
  TINIStringList list(lines);
  TINIStringList again;
  again.SetText(list.Text());
  Require(again.Lines() == list.Lines());

  CheckNameValueAccess(list);
  for (auto mode : {tables::CompareMode::Text, tables::CompareMode::LocaleIgnoreCase,
                    tables::CompareMode::Bytes, tables::CompareMode::DashAsB})
    CheckSortedLookup(lines, mode);
  ReadAsConfiguration(list);
  return 0;
}

std::vector<std::string> MirvoFuzzSeeds() {
  using mirvo::securefile::ListToText;
  TINIStringList config;
  config.WriteSection(
      "Klient", {"Dealer=0", "DealerMaxSleva=12,5", "BarvaPozadi=clWindow", "Font=Arial,10,0,0",
                 "MinDatumObjednani=1.2.2026", "AktualniVerze=3,12", "TypObrazku=jpg"});
  config.WriteSection("FTP", {"Server=127.0.0.1:8443", "FBUser=", "DB="});
  config.WriteSection("Forms", {"[TFormObjednavka]", "Tip=Objednávejte včas", "Panel1.Color=clRed",
                                "Create=TLabel,Label9,Panel1", "Label9.Caption=Dodávka zdarma"});
  config.WriteSection("*Jaro", {"Od=1.3.2026", "Do=31.5.2026"});
  config.WriteSection("Sloupce", {"FieldCount=3",
                                  "Field1=EAN\xC2\xB6"
                                  "EAN\xC2\xB6"
                                  "80\xC2\xB6"
                                  "1\xC2\xB6"
                                  "0",
                                  "Field2=Nazev\xC2\xB6Název\xC2\xB6"
                                  "200\xC2\xB6"
                                  "1\xC2\xB6"
                                  "1",
                                  "Field3=Cena\xC2\xB6"
                                  "Cena\xC2\xB6"
                                  "60"});
  std::vector<std::string> seeds;
  seeds.push_back(ListToText(config.Lines()));
  seeds.push_back(ListToText({"-Ceny-", "A=1", "b=2", "Č=3", "a-b=4", "-konec-", "x=y=z", "=bez"}));
  seeds.push_back(ListToText({"NewID=K0042", "Doprava=1", "[Doprava]", "PPL=120", "[SidloFirmy]",
                              "Nazev=Firma s.r.o.", "[Fakturace]"}));
  seeds.emplace_back("[A]\nx=1\r\n\r[B\r\n=\n[]\r\n");
  return seeds;
}

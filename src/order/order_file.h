// Order and offer files: the open order's lines with their order values, delivery header and
// notes as one INI-structured list, sealed in a plain container (`.obj`, `.nab`, the working
// `mirvo.ord`) or written as plain text for an export. WriteOrderFile builds and writes such a
// file from `Obj`; ReadOrderFile parses and checks a whole file before it touches `Obj`, so a
// file that does not read leaves the open order as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "order/order_totals.h"
#include "securefile/securefile.h"
#include "tables/ini_string_list.h"
#include "tables/memtable.h"
#include "text/result.h"

namespace mirvo::config {
class SupplierConfig;
class CustomerProfile;
}  // namespace mirvo::config

namespace mirvo::order {

namespace fs = std::filesystem;

// The configuration keys that shape the lines of an order file.
struct OrderFileSettings {
  bool dealer = false;  // set by the caller: a customer's file never opens as an offer
  bool price_after_discount = false;  // `CenaSlevaObj` = "1": field 6 is `CenaS`
  bool price_in_currency = false;     // `CenuEDoObj` = "1": field 6 is `CenaE`
  int price_into_note = 0;            // `CenaDoPoznamky`: 1 `CenaE`, 2 `CenaS` instead of the note
  bool batch_send = false;            // a batch send is running: the note is written as it is
  bool surcharges = false;            // `Prirazky`
  bool price_changes = false;         // the profile's `MenitCenuMinMax` 1 to 4
  bool price_increase = false;        // the profile's `NavysCenuX`
  bool margin_prices = false;         // `CenaMarzi`
  bool variants = false;              // variants are on: the reader takes `EAN_Hlavni`, `V1`, `V2`
  std::vector<std::string> extra_fields;  // `PridejDoObjFile`, split at "¶"
  std::string price_list_name;            // `NazevCeniku`
  std::string price_list_generated;       // `CasGenerovaniCeniku`
};

OrderFileSettings OrderFileSettingsFrom(const config::SupplierConfig& supplier,
                                        const config::CustomerProfile& profile);

// The totals of the last totals pass that the order values carry (all 0 before the first pass).
struct OrderFileTotals {
  double net_after_discount = 0;      // `CelkemPoSleveBezDPH`
  double gross_after_discount = 0;    // `CelkemPoSleveSDPH`
  double transport = 0;               // `Doprava`
  double vat = 0;                     // `DPH`
  double rounding = 0;                // `Zaokrouhleni`
  double total = 0;                   // `Celkem`
  double customer_discount = 0;       // `Sleva`
  double order_discount_percent = 0;  // `ObjSleva`
  double order_discount_amount = 0;   // `ObjSlevaCastka`
  double mena_kurz = 1;               // `MenaKurz`
  std::string points;                 // `PocetBodu`
};

// The order values a file carries, from the last totals pass (points come with their Part).
OrderFileTotals FileTotalsOf(const OrderTotals& totals);

// The lists that travel with the lines. Notes are kept as their text lines.
struct OrderFileLists {
  tables::TINIStringList values;   // `Objednavka` (filled by the writer, read back by the reader)
  tables::TINIStringList header;   // `OrderHeader`, the section `Doruceni`
  std::vector<std::string> note;   // `Poznamka`
  std::vector<std::string> note2;  // `Poznamka2`
  // The settings file's `Odberatel` lines for a sealed file; the reader gives the file's own.
  std::vector<std::string> customer;
};

// Everything a write needs besides `Obj`.
struct OrderFileWrite {
  OrderFileSettings settings;
  OrderFileTotals totals;
  bool offer = false;
  std::string date;     // of the write, "d.M.yyyy"
  std::string time;     // of the write, "h:mm:ss"
  std::string version;  // the program version, "0.000" with a point
};

// How a file's bytes reach the disk: replaced as a whole (the default is text::WriteFileAtomic).
using FileWriter = std::function<Status(const fs::path& file, std::string_view bytes)>;

// Sums over the written lines.
struct OrderFileSums {
  size_t lines = 0;
  double net = 0;    // Σ `Cena` × `ks`
  double vat = 0;    // Σ `Cena` × `ks` × `DPH` / 100
  double gross = 0;  // Σ `Cena` × `ks` × (1 + `DPH` / 100)
};

// The file's text lines (UTF-8). `lists.values` receives the order values written; `sealed`
// chooses the separator "¶" and the section `Odberatel`, otherwise ";" without it.
std::vector<std::string> BuildOrderFileLines(const tables::MemTable& obj, OrderFileLists& lists,
                                             const OrderFileWrite& write, bool sealed,
                                             OrderFileSums& sums);

// `WriteOrderFile`: builds the file and writes it, sealed or as plain Windows-1250 text. The
// plain copy beside a sealed file (path + "1") is written only when `plain_copy` asks for it (the
// diagnostic mode): outside it no unsealed copy of an order is left on the disk.
Result<OrderFileSums> WriteOrderFile(const tables::MemTable& obj, const fs::path& path, bool sealed,
                                     OrderFileLists& lists, const OrderFileWrite& write,
                                     const securefile::SecureFiles& files,
                                     const FileWriter& writer = {}, bool plain_copy = false);

// A file parsed and checked, not yet applied.
struct OrderFileContent {
  OrderFileLists lists;
  bool offer = false;                           // order value `Nabidka` = "1"
  double mena_kurz = 1;                         // order value `MenaKurz`; 0 or missing reads as 1
  double discount = 0;                          // order value `Sleva`: the customer's discount
  std::vector<std::vector<std::string>> lines;  // the fields of each non-empty line
};

// Loads and checks a sealed order file: a bad seal, a `Pocet` that is not a whole number, a line
// with fewer fields than the writer writes, or a numeric field that is not a number fails.
// Files in the legacy scrambled format are not read.
Result<OrderFileContent> ParseOrderFile(const securefile::SecureFiles& files, const fs::path& path);
Result<OrderFileContent> ParseOrderFileLines(std::vector<std::string> lines);

// Replaces the lines of `Obj` with the file's lines. Every record is built and checked first;
// on an error `Obj` is as it was.
Status ApplyOrderFile(const OrderFileContent& content, const OrderFileSettings& settings,
                      tables::MemTable& obj);

// `ReadOrderFile`: ParseOrderFile, then ApplyOrderFile; `lists` and `offer` receive the file's
// lists and mode only when the whole read succeeded.
Status ReadOrderFile(const securefile::SecureFiles& files, const fs::path& path,
                     const OrderFileSettings& settings, tables::MemTable& obj,
                     OrderFileLists& lists, bool& offer);

// A value as it may stand inside a line or a field: "¶", CR and LF become blanks; in plain text a
// field holding ";" or '"' is enclosed in '"' with '"' doubled.
std::string FieldText(std::string_view value, bool sealed);

}  // namespace mirvo::order

// LoadSideTables, LoadPriceList, RepriceFromBands and BuildCustomerPrices.
//
// Every lookup by item code during the walk goes through a hash map built once per load (stock,
// replacement codes, surcharges, customer prices, picture files), so loading stays linear in the
// number of lines.
#include "catalog/price_list_loader.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "catalog/round_by_mode.h"
#include "catalog/search_text.h"
#include "config/customer_profile.h"
#include "config/program_folder.h"
#include "config/supplier_config.h"
#include "config/values.h"
#include "tables/memtable_values.h"
#include "tables/table_file.h"
#include "text/ascii.h"
#include "text/fields.h"
#include "text/files.h"
#include "text/numbers.h"
#include "text/parallel.h"

namespace mirvo::catalog {
namespace {

using tables::MemTable;
using tables::Value;

constexpr int kColumns = 47;
constexpr int64_t kThreeHoursDos = 6144;

// The columns of one line as views, numbered from 1 (index 0 unused); missing ones are empty.
struct LineColumns {
  std::string_view col[kColumns + 1];
  explicit LineColumns(std::string_view line) {
    int n = 1;
    size_t start = 0;
    while (n <= kColumns) {
      const size_t sep = line.find(text::kPilcrow, start);
      if (sep == std::string_view::npos) {
        col[n] = line.substr(start);
        break;
      }
      col[n++] = line.substr(start, sep - start);
      start = sep + text::kPilcrow.size();
    }
  }
  std::string_view operator[](int n) const { return col[n]; }
};

// Thrown inside the walk only, caught by LoadPriceList: a strict column that does not convert.
struct BadNumber {
  int column;
  std::string text;
};

double Tolerant(std::string_view s) {
  return text::ParseNumber(s).value_or(0);
}

// Empty, or a number with the decimal comma (no point).
double Strict(std::string_view s, int column) {
  if (s.empty()) return 0;
  if (s.find('.') == std::string_view::npos) {
    if (auto v = text::ParseNumber(s)) return *v;
  }
  throw BadNumber{column, std::string(s)};
}

int64_t StrictInt(std::string_view s, int column) {
  if (s.empty()) return 0;
  if (auto v = text::ParseInteger(s)) return *v;
  throw BadNumber{column, std::string(s)};
}

// At most `size` characters (UTF-8 code points), as a text(n) field holds.
std::string Clip(std::string_view s, int32_t size) {
  if (size <= 0 || s.size() <= static_cast<size_t>(size)) return std::string(s);
  int32_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == size) {
      return std::string(s.substr(0, i));
    }
  }
  return std::string(s);
}

std::optional<double> DayOf(std::chrono::year_month_day d) {
  if (!d.ok()) return std::nullopt;
  return tables::EncodeDate(static_cast<int>(d.year()), static_cast<int>(unsigned(d.month())),
                            static_cast<int>(unsigned(d.day())));
}

std::string Lookup(const PriceListContext& c, std::string_view key, std::string_view czech) {
  return c.messages.LookupText(key, czech);
}

fs::path DataFile(const PriceListContext& c, std::string_view name) {
  return c.folder.ResolveOrEmpty(std::string("Data/") + std::string(name));
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

// A table file into a table; a missing file leaves it empty and is not an error.
bool LoadIfExists(const PriceListContext& c, const fs::path& file, MemTable& table) {
  if (!Exists(file)) return false;
  return LoadTableFromZipSecureFile(c.files, file, table).ok();
}

void ShowError(const PriceListContext& c, std::string_view key, std::string_view czech) {
  c.prompts.ShowTyped(c.messages.LookupText(key, czech), text::MessageType::Error);
}

// "File %s not found"-like errors of the side tables, with the file's path put in.
void ShowFileError(const PriceListContext& c, std::string_view key, std::string_view czech,
                   const fs::path& file) {
  c.prompts.ShowTyped(config::FillPercentS(Lookup(c, key, czech), {file.string()}),
                      text::MessageType::Error);
}

// A side table of LoadSideTables: emptied first; a missing file is not an error, a file that
// exists but does not open gives "ErrorData" and leaves the table empty. True when it loaded.
bool LoadSideTable(const PriceListContext& c, const fs::path& file, MemTable& table) {
  table.SetFiltered(false);
  table.EmptyTable();
  if (!Exists(file)) return false;
  if (LoadTableFromZipSecureFile(c.files, file, table).ok()) return true;
  ShowError(c, "ErrorData", "Chyba při otevírání dat.");
  return false;
}

// Text values of a record of a file-defined table, by field name (-1 field -> empty).
std::string TextOf(const MemTable& t, uint32_t row, int field) {
  return field < 0 ? std::string() : t.TextAt(row, field);
}

// The band price text of line i: Dealer column PriceBand of the band line (empty without one);
// Klient the whole band line, or column 6 of the price line without one.
struct BandPrice {
  std::string_view text;
  bool from_price_line = false;
};
BandPrice BandPriceOf(const PriceListSettings& s, const std::vector<std::string>& bands, size_t i,
                      const LineColumns& cols, std::string& scratch) {
  if (s.role == config::Role::Dealer) {
    if (i >= bands.size()) return {};
    scratch = text::FieldOf(bands[i], s.price_band);
    return {scratch, false};
  }
  if (i < bands.size()) return {bands[i], false};
  return {cols[6], true};
}

double BandValue(const BandPrice& b) {
  return b.from_price_line ? Strict(b.text, 6) : Tolerant(b.text);
}

// Hash maps keyed by text that can be searched with a view of the line, without a copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// Everything the walk looks up by item code, built once per load. Where a table holds an item
// twice, the first record wins, as a locate finds it.
struct Lookups {
  TextMap<double> stock;
  TextMap<std::string> new_id;
  TextMap<double> surcharge;                 // for the current customer
  TextMap<std::string_view> customer_price;  // views into PriceListState::customer_prices
  TextMap<int64_t> picture_time;
};

void BuildLookups(const PriceListSettings& s, const PriceTables& t, const PriceListState& st,
                  bool customer_prices_read, Lookups& out) {
  if (st.stock_from_file) {
    const MemTable& m = t.mnozstvi_data;
    const int key = m.FieldIndex("ID_ZBOZI");
    const int qty = m.FieldIndex("Mnozstvi");
    if (key >= 0 && qty >= 0) {
      out.stock.reserve(m.TotalRowCount());
      for (uint32_t r = 0; r < m.TotalRowCount(); ++r) {
        out.stock.emplace(m.TextAt(r, key), m.NumberAt(r, qty));
      }
    }
  }
  {
    const MemTable& v = t.vazba_data;
    const int key = v.FieldIndex("ID_Zbozi");
    const int val = v.FieldIndex("NewID");
    if (key >= 0 && val >= 0) {
      for (uint32_t r = 0; r < v.TotalRowCount(); ++r) {
        out.new_id.emplace(v.TextAt(r, key), v.TextAt(r, val));
      }
    }
  }
  if (s.surcharges) {
    const MemTable& p = t.prirazky_data;
    const int cust = p.FieldIndex("ID_Odberatele");
    const int key = p.FieldIndex("ID_Zbozi");
    const int val = p.FieldIndex("Prirazka");
    if (cust >= 0 && key >= 0 && val >= 0) {
      for (uint32_t r = 0; r < p.TotalRowCount(); ++r) {
        if (p.TextAt(r, cust) == s.customer_id)
          out.surcharge.emplace(p.TextAt(r, key), p.NumberAt(r, val));
      }
    }
  }
  if (customer_prices_read) {
    out.customer_price.reserve(st.customer_prices.size());
    for (const std::string& line : st.customer_prices) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      out.customer_price.emplace(line.substr(0, eq), std::string_view(line).substr(eq + 1));
    }
  }
  for (const std::string& line : st.picture_file_index) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    out.picture_time.emplace(line.substr(0, eq),
                             text::IntegerOrZero(std::string_view(line).substr(eq + 1)));
  }
}

}  // namespace

std::string PictureFileName(int64_t parovani_obrazku, std::string_view extension,
                            std::string_view code, bool reward, std::string_view obr_name) {
  std::string name;
  if (parovani_obrazku == 0) {
    std::string_view base = code;
    if (reward) {
      if (!base.empty() && base.front() == '[') base.remove_prefix(1);
      if (!base.empty() && base.back() == ']') base.remove_suffix(1);
    }
    if (base.empty()) return {};
    name = std::string(base) + std::string(extension);
  } else {
    name = std::string(obr_name);
  }
  for (char& c : name) c = text::AsciiLowerChar(c);
  return name;
}

std::string PictureFileNameOf(const PriceListSettings& settings, const tables::MemTable& data,
                              uint32_t row) {
  return PictureFileName(settings.parovani_obrazku, settings.picture_extension,
                         data.RawTextAt(row, kEAN), data.NumberAt(row, kOdmena) == 1,
                         data.RawTextAt(row, kObrName));
}

namespace {

// Picture state of a line: 0 none, -1 not here, -2 older than the server's, -3 current.
int PictureState(const PriceListSettings& s, const Lookups& l, const LineColumns& cols,
                 std::string_view code, bool reward) {
  const std::string_view server = cols[16];
  if (server.empty() || server == "0" || s.pictures_off) return 0;
  const std::string name =
      PictureFileName(s.parovani_obrazku, s.picture_extension, code, reward, cols[12]);
  const auto found = l.picture_time.find(name);
  if (found == l.picture_time.end()) return -1;
  return found->second + kThreeHoursDos >= text::IntegerOrZero(server) ? -3 : -2;
}

// Prices that loading and repricing share: CenaS, CenaE.
void DerivedPrices(const PriceListSettings& s, double cena, int64_t ne_sleva, double& cena_s,
                   double& cena_e) {
  const double kurz = s.mena_kurz == 0 ? 1 : s.mena_kurz;
  cena_s = cena * (1 - (1 - static_cast<double>(ne_sleva)) * s.customer_discount / 100);
  cena_e = cena_s / kurz;
}

double Kurz(const PriceListSettings& s) {
  return s.mena_kurz == 0 ? 1 : s.mena_kurz;
}

// SDPH, the price with VAT in the display currency: a reward item's discounted price as it is,
// any other item's net price with VAT, rounded by the supplier's rule for prices with VAT.
double PriceWithVat(const PriceListSettings& s, double cena_s, double cena_e, double dph,
                    int64_t odmena) {
  if (odmena == 1) return cena_s / Kurz(s);
  return RoundByMode(s.sdph_round_type, s.sdph_round_places, cena_e * (dph / 100 + 1));
}

// A record being built: one value per `Data` field.
struct Record {
  std::vector<Value> v = std::vector<Value>(kDataFieldCount);
  void Reset() {
    for (Value& value : v) value = Value{};
  }
  void Text(int f, std::string_view s) {
    const int32_t size = DataFieldDefs()[static_cast<size_t>(f)].size;
    if (s.empty()) {
      v[static_cast<size_t>(f)] = Value{};
    } else {
      v[static_cast<size_t>(f)] = Value{Clip(s, size)};
    }
  }
  void Int(int f, int64_t n) { v[static_cast<size_t>(f)] = Value{n}; }
  void Num(int f, double n) { v[static_cast<size_t>(f)] = Value{n}; }
  // A value set by Num or Int; 0 when the field holds another kind.
  double Number(int f) const {
    const auto* n = std::get_if<double>(&v[static_cast<size_t>(f)]);
    return n != nullptr ? *n : 0;
  }
  int64_t Integer(int f) const {
    const auto* n = std::get_if<int64_t>(&v[static_cast<size_t>(f)]);
    return n != nullptr ? *n : 0;
  }
  std::string AsText(int f) const {
    return tables::ValueToText(v[static_cast<size_t>(f)],
                               DataFieldDefs()[static_cast<size_t>(f)].type);
  }
};

int DataFieldIndex(std::string_view name) {
  static const auto index = [] {
    std::unordered_map<std::string, int> m;
    const auto& defs = DataFieldDefs();
    for (size_t i = 0; i < defs.size(); ++i)
      m.emplace(text::AsciiUpper(defs[i].name), static_cast<int>(i));
    return m;
  }();
  const auto it = index.find(text::AsciiUpper(name));
  return it == index.end() ? -1 : it->second;
}

// Stores a computed text into a field; a value the field cannot take leaves it empty.
void StoreText(Record& rec, int f, const std::string& value) {
  const auto& def = DataFieldDefs()[static_cast<size_t>(f)];
  if (value.empty()) {
    rec.v[static_cast<size_t>(f)] = Value{};
    return;
  }
  auto converted = tables::ConvertForField(Value{value}, def.type, def.name);
  rec.v[static_cast<size_t>(f)] = converted ? std::move(*converted) : Value{};
  if (const auto* t = std::get_if<std::string>(&rec.v[static_cast<size_t>(f)])) {
    rec.v[static_cast<size_t>(f)] = Value{Clip(*t, def.size)};
  }
}

void ApplyComputedFields(const PriceListSettings& s, Record& rec) {
  if (s.computed_fields.empty()) return;
  const FieldValueLookup lookup = [&rec](std::string_view name) -> std::optional<std::string> {
    const int f = DataFieldIndex(name);
    if (f < 0) return std::nullopt;
    return rec.AsText(f);
  };
  for (const ComputedField& cf : s.computed_fields) {
    const int target = DataFieldIndex(cf.target);
    if (target < 0) continue;
    StoreText(rec, target, EvaluateComputedField(cf, lookup));
  }
}

bool HiddenVariant(const PriceListSettings& s, const Record& rec) {
  if (!s.prava_variant || text::TrimSpacesAndTabs(s.hidden_variants).empty()) return false;
  const int f = DataFieldIndex(s.prava_variant_field);
  if (f < 0) return false;
  const std::string value(text::TrimSpacesAndTabs(rec.AsText(f)));
  std::string_view list = s.hidden_variants;
  while (true) {
    const size_t semi = list.find(';');
    if (text::TrimSpacesAndTabs(list.substr(0, semi)) == value) return true;
    if (semi == std::string_view::npos) return false;
    list.remove_prefix(semi + 1);
  }
}

// The record's values go into `Data` (and are moved out of it); false when one is refused.
bool PostRecord(MemTable& data, Record& rec) {
  return data.AppendRecord(rec.v).ok();
}

// False when the file exists and does not open (a missing file is an empty list).
bool ReadList(const PriceListContext& c, const fs::path& file, std::vector<std::string>& out) {
  out.clear();
  if (!Exists(file)) return true;
  auto lines = c.files.LoadListFromZipSecureFile(file);
  if (!lines) return false;
  if (c.dump_list) c.dump_list(file, *lines);
  out = std::move(*lines);
  return true;
}

}  // namespace

// --- Settings ----------------------------------------------------------------------------------

int KlientPriceBand(const config::SupplierConfig& supplier, std::string_view cenik) {
  int n = 1;
  for (;; ++n) {
    const std::string name = supplier.Value("NazvyCeniku", "Cenik" + std::to_string(n));
    if (name.empty()) break;
    if (text::EqualsIgnoringAsciiCase(name + ".cen", cenik)) return n;
  }
  return n;  // the number of names tried plus one
}

std::vector<ComputedField> ComputedFieldsFromConfig(const config::SupplierConfig& supplier,
                                                    config::Role role, bool vat_applies) {
  std::vector<ComputedField> out;
  const int64_t count = supplier.Integer("Fields", "FieldCount", 0);
  for (int64_t i = 1; i <= count && i <= 10000; ++i) {
    const std::string entry = supplier.Value("Fields", "Field" + std::to_string(i));
    const std::string first = text::FieldOf(entry, 1);
    const size_t eq = first.find('=');
    if (eq == std::string::npos) continue;
    ComputedField cf{std::string(text::TrimSpacesAndTabs(std::string_view(first).substr(0, eq))),
                     first.substr(eq + 1)};
    const std::string upper = text::AsciiUpper(cf.target);
    const bool hidden_vat = !vat_applies && (upper == "SDPH" || upper == "DPH");
    const bool shown =
        !hidden_vat && ((role == config::Role::Klient && text::FieldOf(entry, 4) == "1") ||
                        (role == config::Role::Dealer && text::FieldOf(entry, 5) == "1") ||
                        text::FieldOf(entry, 6) == "1");
    if (shown && !cf.target.empty()) out.push_back(std::move(cf));
  }
  return out;
}

namespace {

// The supplier's `Klient` value, or `fallback` when it is empty.
std::string KlientOr(const config::SupplierConfig& supplier, std::string_view key,
                     std::string fallback) {
  std::string value = supplier.Klient(key);
  return value.empty() ? fallback : value;
}

}  // namespace

PriceListSettings KlientPriceListSettings(const config::SupplierConfig& supplier,
                                          const config::CustomerProfile& profile) {
  PriceListSettings s;
  s.role = config::Role::Klient;
  s.vat_applies = supplier.Klient("MenaDPH") != "0";
  s.customer_discount = profile.Sleva();
  s.mena_kurz =
      text::ParseNumber(config::EffectiveKlientValue("MenaKurz", supplier, profile)).value_or(1);
  if (s.mena_kurz == 0) s.mena_kurz = 1;
  s.sdph_round_type = static_cast<int>(
      text::IntegerOrZero(config::EffectiveKlientValue("CenaSDPHZaokrSmer", supplier, profile)));
  const std::string places = config::EffectiveKlientValue("CenaSDPHZaokrMist", supplier, profile);
  s.sdph_round_places = places.empty() ? 2 : static_cast<int>(text::IntegerOrZero(places));
  s.price_band = KlientPriceBand(supplier, profile.Cenik());
  s.customer_prices = profile.Flag("CenyVDB");
  s.parovani_obrazku = supplier.KlientInteger("ParovaniObrazku");
  s.picture_extension = ("." + KlientOr(supplier, "TypObrazku", "jpg")).substr(0, 5);
  s.surcharges = supplier.KlientFlag("Prirazky");
  s.min_column = supplier.KlientFlag("MinOdberOdbZvlast");
  s.min_column_file = supplier.Klient("MinOdberOdbSoubor");
  s.min_column_customer = profile.Value("MinOdberOdbID");
  s.min_column_field = KlientOr(supplier, "MinOdberOdbField", s.min_column_field);
  s.prava_variant = supplier.KlientFlag("PravaVariant");
  s.prava_variant_field = KlientOr(supplier, "PravaVariantFieldID", s.prava_variant_field);
  s.hidden_variants = profile.Value("SchovatVarianty");
  if (s.hidden_variants.empty()) s.hidden_variants = supplier.Klient("SchovatVarianty");
  s.varianty = supplier.KlientFlag("Varianty");
  s.mnozstevni_slevy = supplier.KlientFlag("MnozstevniSlevy");
  s.dlouhe_popisky = supplier.KlientFlag("DlouhePopisky");
  s.computed_fields = ComputedFieldsFromConfig(supplier, s.role, s.vat_applies);
  s.visibility_codes = profile.Value("ZobrazitPolozkyOdberateli");
  s.prilohy = supplier.KlientFlag("Prilohy");
  s.rozvozy = supplier.KlientFlag("Rozvozy");
  s.online_delivery_lines = supplier.KlientFlag("OnLineZavozoveLinky");
  s.vyber_adresy_okno = supplier.KlientFlag("VyberAdresyOkno");
  s.vyber_trasy_rozvozu = supplier.KlientFlag("VyberTrasyRozvozu");
  s.min_prices = supplier.KlientFlag("KontrolaMinCenyOdb");
  s.order_history =
      supplier.KlientFlag("HistorieObjednavek") && !profile.Flag("ZakazatHistoriiObjednavek");
  s.extra_zu = supplier.KlientFlag("ExtraZUKlient");
  s.zu_from_profile = supplier.KlientFlag("ZUzCenikuKlient");
  s.extra_zu_codes = profile.Value("ExtraZUKod");
  s.extra_zu_texts = profile.Value("ExtraZUText");
  s.extra_zu_order = KlientOr(supplier, "ExtraZUOrder", s.extra_zu_order);
  return s;
}

PriceListSettings DealerPriceListSettings(const config::SupplierConfig& supplier,
                                          const config::CustomerProfile& profile,
                                          const tables::MemTable& odb_data,
                                          std::string_view customer_id, int price_band) {
  PriceListSettings s = KlientPriceListSettings(supplier, profile);
  s.role = config::Role::Dealer;
  s.price_band = price_band > 0 ? price_band : 1;
  s.customer_id = std::string(customer_id);
  s.current_customer_id = std::string(customer_id);
  s.zu_from_profile = false;  // profile payment methods are a Klient's
  // The customer's record; its values are read as text, so that a file with other field types
  // reads the same.
  std::optional<uint32_t> row;
  const int id_field = odb_data.FieldIndex("ID_Odberatele");
  if (id_field >= 0 && !customer_id.empty()) {
    for (uint32_t r = 0; r < odb_data.TotalRowCount(); ++r) {
      if (odb_data.TextAt(r, id_field) == customer_id) {
        row = r;
        break;
      }
    }
  }
  auto field = [&](std::string_view name) -> std::string {
    const int f = odb_data.FieldIndex(name);
    return row && f >= 0 ? std::string(text::TrimSpacesAndTabs(odb_data.TextAt(*row, f)))
                         : std::string();
  };
  s.customer_discount = text::ParseNumber(field("Sleva")).value_or(0);
  s.vat_applies = supplier.Klient("MenaDPH") != "0" && field("DPH") != "0";
  s.customer_prices =
      supplier.Klient("Dealer_OnlineCeny") == "1" || text::IntegerOrZero(field("CenyVDB")) == 1;
  s.min_column_customer = field("MinOdberOdbID");
  s.visibility_codes =
      supplier.KlientFlag("SkrytPolozkyOdberateli") ? field("ZobrazitPolozkyOdberateli") : "";
  s.computed_fields = ComputedFieldsFromConfig(supplier, s.role, s.vat_applies);
  return s;
}

// --- Validity ----------------------------------------------------------------------------------

namespace {

// Validity from the columns already split, against today's day count.
LineValidity ValidityOf(const LineColumns& cols, std::optional<double> day) {
  for (int n : {10, 11}) {
    const std::string_view text = text::TrimSpacesAndTabs(cols[n]);
    if (text.empty()) continue;
    const auto date = tables::ParseDateTimeText(text);
    if (!date || !day) return LineValidity::BadDate;
    const double d = std::floor(*date);
    if (n == 10 && *day < d) return LineValidity::Expired;
    if (n == 11 && *day > d) return LineValidity::Expired;
  }
  return LineValidity::Valid;
}

}  // namespace

LineValidity IsLineValid(std::string_view line, std::chrono::year_month_day today) {
  return ValidityOf(LineColumns(line), DayOf(today));
}

// --- CreatePriceTables, LoadSideTables ---------------------------------------------------------

void CreatePriceTables(const PriceListContext& c, PriceTables& t) {
  DefinePriceTableFields(t);
  // Both files replace the program's field set with their own when they load; without a file
  // (or when it does not load) the program's empty definition stays.
  const fs::path rel = c.folder.ResolveOrEmpty("mirvo.rel");
  if (Exists(rel) && !LoadTableFromZipSecureFile(c.files, rel, t.vazba_data)) {
    DefineVazbaFields(t.vazba_data);
  }
  const fs::path priraz = c.folder.ResolveOrEmpty(kSurchargeFile);
  if (Exists(priraz) && !LoadTableFromZipSecureFile(c.files, priraz, t.prirazky_data)) {
    DefinePrirazkyFields(t.prirazky_data);
  }
}

namespace {

// Numbers the attachments of each item in index order: the n-th of a run of records with the
// same EAN gets Prvni "1" for n = 1, Posledni "1" when n equals its Pocet, and Poradi "n/Pocet".
// The numbering is written only when the table has a field Poradi; the per-item rows are kept
// for the two views either way.
void NumberAttachments(MemTable& prilohy, PriceListState& st) {
  const int ean = prilohy.FieldIndex("EAN");
  if (ean < 0) return;
  const int poradi = prilohy.FieldIndex("Poradi");
  const int prvni = prilohy.FieldIndex("Prvni");
  const int posledni = prilohy.FieldIndex("Posledni");
  const int pocet = prilohy.FieldIndex("Pocet");
  const std::vector<uint32_t> rows = prilohy.OrderedRows();
  for (uint32_t row : rows) st.attachment_rows[prilohy.TextAt(row, ean)].push_back(row);
  if (poradi < 0) return;
  prilohy.BeginUpdate();
  std::string previous;
  int64_t n = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    const uint32_t row = rows[k];
    std::string code = prilohy.TextAt(row, ean);
    n = (k > 0 && code == previous) ? n + 1 : 1;
    previous = std::move(code);
    const std::string count = pocet >= 0
                                  ? std::string(text::TrimSpacesAndTabs(prilohy.TextAt(row, pocet)))
                                  : std::string();
    if (!prilohy.GotoRow(row) || !prilohy.Edit()) continue;
    bool ok = prilohy.SetValue(poradi, Value{std::to_string(n) + "/" + count}).ok();
    if (ok && prvni >= 0) ok = prilohy.SetValue(prvni, Value{std::string(n == 1 ? "1" : "0")}).ok();
    if (ok && posledni >= 0) {
      const bool last = text::IntegerOrZero(count) == n;
      ok = prilohy.SetValue(posledni, Value{std::string(last ? "1" : "0")}).ok();
    }
    if (!ok || !prilohy.Post()) prilohy.Cancel();
  }
  prilohy.EndUpdate();
}

// ";"-separated entries, each trimmed.
std::vector<std::string> SplitSemicolons(std::string_view list) {
  std::vector<std::string> out;
  if (text::TrimSpacesAndTabs(list).empty()) return out;
  while (true) {
    const size_t semi = list.find(';');
    out.emplace_back(text::TrimSpacesAndTabs(list.substr(0, semi)));
    if (semi == std::string_view::npos) return out;
    list.remove_prefix(semi + 1);
  }
}

// A Klient's payment methods from the profile: the ";"-separated codes and texts, read in
// parallel, as records of the current customer.
void PaymentMethodsFromProfile(const PriceListSettings& s, MemTable& zu) {
  zu.ClearFields();
  std::vector<tables::FieldDef> defs(3);
  const char* names[] = {"id_odberatele", "id_zu", "nazev_zu"};
  for (size_t f = 0; f < defs.size(); ++f) {
    defs[f].name = names[f];
    defs[f].size = 60;
  }
  (void)zu.AddFields(std::move(defs));
  const std::vector<std::string> codes = SplitSemicolons(s.extra_zu_codes);
  const std::vector<std::string> texts = SplitSemicolons(s.extra_zu_texts);
  zu.BeginUpdate();
  for (size_t k = 0; k < codes.size(); ++k) {
    if (!zu.Append()) break;
    const std::string name = k < texts.size() ? texts[k] : std::string();
    if (!zu.SetValue(0, Value{Clip(s.current_customer_id, 60)}) ||
        !zu.SetValue(1, Value{Clip(codes[k], 60)}) || !zu.SetValue(2, Value{Clip(name, 60)}) ||
        !zu.Post()) {
      zu.Cancel();
    }
  }
  zu.EndUpdate();
}

// Data/ZpUhrady.dez into ZUData; false, with the error shown, when it is missing or does not
// load.
bool PaymentMethodsFromFile(const PriceListContext& c, MemTable& zu) {
  const fs::path file = DataFile(c, "ZpUhrady.dez");
  if (!Exists(file)) {
    ShowFileError(c, "HistoryFileNotFound", "Soubor se způsobů úhrady %s nebyl nalezen.", file);
    return false;
  }
  if (!LoadTableFromZipSecureFile(c.files, file, zu)) {
    ShowError(c, "OdbFileError", "Chyba při načítání souboru způsobů úhrady.");
    return false;
  }
  return true;
}

// 10. `ZUData`: from the profile for a Klient whose supplier says so, else Data/ZpUhrady.dez;
// only the current customer's records are visible, sorted by `ExtraZUOrder`.
void LoadPaymentMethods(const PriceListContext& c, PriceTables& t) {
  const PriceListSettings& s = c.settings;
  MemTable& zu = t.zu_data;
  zu.SetFiltered(false);
  zu.SetFilterPredicate(nullptr);
  zu.ClearSort();
  zu.EmptyTable();
  if (!s.extra_zu) return;
  if (s.role == config::Role::Klient && s.zu_from_profile) {
    PaymentMethodsFromProfile(s, zu);
  } else if (!PaymentMethodsFromFile(c, zu)) {
    return;
  }
  // The sort fields come from the supplier; names the table does not have leave it unsorted.
  (void)zu.SortOn(s.extra_zu_order);
  const int customer = zu.FieldIndex("id_odberatele");
  const std::string id = s.current_customer_id;
  zu.SetFilterPredicate([customer, id](const tables::RowView& row) {
    return customer >= 0 && row.AsString(customer) == id;
  });
  zu.SetFiltered(true);
}

// 1. Price lines: the language's own file when there is one. The code becomes part of a file
// name, so only a plain name is accepted.
void ReadPriceLines(const PriceListContext& c, PriceListState& st) {
  const PriceListSettings& s = c.settings;
  fs::path z = DataFile(c, "z.dez");
  if (!s.language_code.empty() && !text::EqualsIgnoringAsciiCase(s.language_code, "CZ")) {
    const std::string name = "z_" + s.language_code + ".dez";
    if (text::IsPlainName(name)) {
      const fs::path localized = DataFile(c, name);
      if (Exists(localized)) z = localized;
    }
  }
  st.price_list_file = z;
  st.price_list_unreadable = !ReadList(c, z, st.price_lines);
}

// 3. The picture index: every file of the picture folder, "lower-case name=DOS time", by name.
void IndexPictures(const PriceListSettings& s, PriceListState& st) {
  st.picture_file_index.clear();
  std::error_code ec;
  if (s.picture_folder.empty() || !fs::is_directory(s.picture_folder, ec)) return;
  for (fs::directory_iterator it(s.picture_folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    const auto time = it->last_write_time(fec);
    if (fec) continue;
    st.picture_file_index.push_back(text::AsciiLower(it->path().filename().string()) + "=" +
                                    std::to_string(text::ToDosDateTime(time)));
  }
  std::sort(st.picture_file_index.begin(), st.picture_file_index.end());
}

// 4. Variants.
void LoadVariants(const PriceListContext& c, PriceTables& t) {
  t.var_data.EmptyTable();
  if (!c.settings.varianty) return;
  const fs::path file = DataFile(c, "Varianty.dez");
  if (!Exists(file)) {
    ShowError(c, "LoadFileVariantNotExists", "Soubor Varianty.dez neexistuje.");
  } else if (!LoadTableFromZipSecureFile(c.files, file, t.var_data)) {
    ShowError(c, "LoadFileVariant", "Soubor Varianty.dez je poškozen.");
  }
}

// 5. Quantity discounts; the file goes when they are off.
void LoadQuantityDiscounts(const PriceListContext& c, PriceTables& t, PriceListState& st) {
  const fs::path slevy = DataFile(c, "mnslevy.dez");
  if (c.settings.mnozstevni_slevy) {
    LoadSideTable(c, slevy, t.sleva_data);
  } else {
    t.sleva_data.EmptyTable();
    std::error_code ec;
    if (Exists(slevy)) fs::remove(slevy, ec);
  }
  st.quantity_discounts_present = t.sleva_data.TotalRowCount() > 0;
}

// 6. Attachments and their numbering.
void LoadAttachments(const PriceListContext& c, PriceTables& t, PriceListState& st) {
  st.attachment_rows.clear();
  t.prilohy_data.SetFiltered(false);
  t.prilohy_data.EmptyTable();
  if (c.settings.prilohy) {
    LoadSideTable(c, DataFile(c, "prilohy.dez"), t.prilohy_data);
    NumberAttachments(t.prilohy_data, st);
  }
  st.attachments_present = t.prilohy_data.TotalRowCount() > 0;
}

// 7. Run conditions, then the delivery lines that a dealer chooses from.
void LoadRunsAndDeliveryLines(const PriceListContext& c, PriceTables& t, PriceListState& st) {
  const PriceListSettings& s = c.settings;
  t.rozvozy_data.SetFiltered(false);
  t.rozvozy_data.EmptyTable();
  if (!s.online_delivery_lines && s.rozvozy) {
    LoadSideTable(c, DataFile(c, "Rozvozy.dez"), t.rozvozy_data);
  }
  st.runs_present = t.rozvozy_data.TotalRowCount() > 0;
  st.delivery_lines_present = false;
  if (s.role == config::Role::Dealer &&
      (s.vyber_adresy_okno || st.runs_present || s.vyber_trasy_rozvozu)) {
    LoadSideTable(c, DataFile(c, "Linky.dez"), t.linky_data);
    st.delivery_lines_present = t.linky_data.TotalRowCount() > 0;
  }
}

// 8. Minimum prices: without their file the check is switched off, and the log says why.
void LoadMinimumPrices(const PriceListContext& c, PriceTables& t, PriceListState& st) {
  st.min_prices_checked = false;
  t.min_ceny_data.SetFiltered(false);
  t.min_ceny_data.EmptyTable();
  if (!c.settings.min_prices) return;
  const fs::path file = DataFile(c, "MinCeny.dez");
  if (Exists(file)) {
    st.min_prices_checked = LoadSideTable(c, file, t.min_ceny_data);
  } else if (c.error_log) {
    c.error_log(
        "Jsou povoleny minimální ceny definované odběrateli zvlášť ale neexistuje potřebný "
        "soubor: Data\\MinCeny.dez");
  }
}

// The current customer's record in OdbData becomes the current one and takes the delivery
// address the order has: the customer's file only knows the default one, and the choice must
// survive the reload. Its address is the order's from now on.
void SelectCurrentCustomer(const PriceListSettings& s, MemTable& odb, PriceListState& st) {
  const int id = odb.FieldIndex("ID_Odberatele");
  const int address = odb.FieldIndex("ID_Adresy");
  for (uint32_t r = 0; id >= 0 && r < odb.TotalRowCount(); ++r) {
    if (odb.TextAt(r, id) != s.current_customer_id) continue;
    (void)odb.GotoRow(r);
    if (address >= 0 && !s.current_address_id.empty()) {
      if (!odb.Edit() || !odb.SetValue(address, Value{s.current_address_id}) || !odb.Post()) {
        odb.Cancel();
      }
    }
    if (address >= 0) st.order_address_id = odb.TextAt(r, address);
    return;
  }
}

// 9. The dealer's customers.
void LoadDealerCustomers(const PriceListContext& c, PriceTables& t, PriceListState& st) {
  const PriceListSettings& s = c.settings;
  st.customer_panel_visible = true;
  st.order_address_id.clear();
  if (s.role != config::Role::Dealer) return;
  const fs::path odb = DataFile(c, "odb.dez");
  t.odb_data.SetFiltered(false);
  t.odb_data.EmptyTable();
  if (!Exists(odb)) {
    ShowFileError(c, "OdbFileNotFound", "Soubor s odběrateli %s nebyl nalezen.", odb);
  } else if (!LoadTableFromZipSecureFile(c.files, odb, t.odb_data)) {
    ShowError(c, "OdbFileError", "Chyba při načítání souboru s odběrateli.");
    st.customer_panel_visible = false;
  } else if (!s.current_customer_id.empty()) {
    SelectCurrentCustomer(s, t.odb_data, st);
  }
}

// 10. Long descriptions.
void LoadLongDescriptions(const PriceListContext& c, PriceTables& t) {
  t.poznamky_table.EmptyTable();
  if (!c.settings.dlouhe_popisky) return;
  const fs::path dp = DataFile(c, "dp.dez");
  if (!Exists(dp) || !LoadTableFromZipSecureFile(c.files, dp, t.poznamky_table)) {
    ShowFileError(c, "PopisekPoznDezFileError", "Chyba při načítání souboru %s s popisky ke zboží.",
                  dp);
  }
}

}  // namespace

void LoadSideTables(const PriceListContext& c, PriceTables& t, PriceListState& st) {
  const PriceListSettings& s = c.settings;
  // The two large lists are read and decoded at once, each into its own part of the state.
  text::RunTogether([&] { ReadPriceLines(c, st); },
                    [&] { (void)ReadList(c, DataFile(c, "p.dez"), st.band_lines); });  // 2. Bands.
  IndexPictures(s, st);
  LoadVariants(c, t);
  LoadQuantityDiscounts(c, t, st);
  LoadAttachments(c, t, st);
  LoadRunsAndDeliveryLines(c, t, st);
  LoadMinimumPrices(c, t, st);
  LoadOrderHistory(c, t, st);
  LoadDealerCustomers(c, t, st);
  LoadPaymentMethods(c, t);
  LoadLongDescriptions(c, t);
  // 11. The per-customer column file: a plain name inside Data/ only.
  st.min_column_enabled = s.min_column && !s.min_column_file.empty() &&
                          text::IsPlainName(s.min_column_file) &&
                          Exists(DataFile(c, s.min_column_file));
}

std::vector<uint32_t> AttachmentRows(const PriceTables& t, const PriceListState& st,
                                     std::string_view ean, AttachmentKind kind) {
  std::vector<uint32_t> out;
  const auto found = st.attachment_rows.find(std::string(ean));
  const int typ = t.prilohy_data.FieldIndex("TYP");
  if (found == st.attachment_rows.end() || typ < 0) return out;
  for (uint32_t row : found->second) {
    if (row >= t.prilohy_data.TotalRowCount()) continue;
    const int64_t value =
        text::IntegerOrZero(text::TrimSpacesAndTabs(t.prilohy_data.TextAt(row, typ)));
    const bool picture = value == 0 || value == 1;
    if (kind == AttachmentKind::Pictures ? picture : value == 2) out.push_back(row);
  }
  return out;
}

// --- Order history -----------------------------------------------------------------------------

void LoadOrderHistory(const PriceListContext& c, PriceTables& t, PriceListState& st) {
  const PriceListSettings& s = c.settings;
  if (!s.order_history) return;
  const fs::path file = DataFile(c, "pol.dez");
  if (!Exists(file)) return;
  t.pol_vse_data.SetFiltered(false);
  if (s.role == config::Role::Dealer) {
    if (LoadSideTable(c, file, t.pol_vse_data)) FilterHistoryForCustomer(c, t, st);
  } else {
    t.pol_data.SetFiltered(false);
    LoadSideTable(c, file, t.pol_data);
    st.history_sums_valid = false;
  }
}

bool FilterHistoryForCustomer(const PriceListContext& c, PriceTables& t, PriceListState& st) {
  MemTable& all = t.pol_vse_data;
  all.SetFiltered(false);
  if (all.TotalRowCount() == 0) return false;
  auto fail = [&] {
    c.prompts.ShowTyped(c.messages.LookupWord("Chyba při filtrování záznamů historie."),
                        text::MessageType::Error);
    return false;
  };
  const int id = all.FieldIndex("ID_Odberatele");
  if (id < 0) return fail();
  // A typed comparison, not a filter text: the id comes from data and must not change what the
  // filter does.
  const std::string customer = c.settings.current_customer_id;
  all.SetFilterPredicate(
      [id, customer](const tables::RowView& row) { return row.AsString(id) == customer; });
  all.SetFiltered(true);
  MemTable& pol = t.pol_data;
  pol.SetFiltered(false);
  pol.ClearFields();
  if (!pol.AddFields(all.Fields())) return fail();
  pol.BeginUpdate();
  bool ok = true;
  for (uint32_t row : all.VisibleRows()) {
    if (!pol.Append()) {
      ok = false;
      break;
    }
    for (int f = 0; f < all.FieldCount() && ok; ++f) {
      if (all.Field(f).kind != tables::FieldKind::Data || all.IsNullAt(row, f)) continue;
      ok = pol.SetValue(f, all.ValueAt(row, f)).ok();
    }
    if (!ok || !pol.Post()) {
      pol.Cancel();
      ok = false;
      break;
    }
  }
  pol.EndUpdate();
  st.history_sums_valid = false;
  return ok ? true : fail();
}

void InstallDataAfterPost(PriceTables& t, const PriceListState& st, HistoryEntryHandler on_entry) {
  if (!on_entry) {
    t.data.SetAfterPost(nullptr);
    return;
  }
  t.data.SetAfterPost([&st, on_entry = std::move(on_entry)](tables::MemTableCursor& cursor) {
    if (!st.data_loaded || cursor.table().Updating()) return;
    on_entry(cursor.AsString(kEAN), cursor.AsString(kSkupina), cursor.AsString(kHObjednat));
  });
}

// --- LoadPriceList -----------------------------------------------------------------------------

namespace {

// How a column of a price-list line becomes its `Data` value.
enum class Conversion : uint8_t {
  Text,            // as it stands, clipped to the field; empty is null
  TextWithBreaks,  // Text with "~" standing for a line break
  Strict,          // empty (0) or a number with the decimal comma; anything else stops the load
  StrictInteger,   // empty (0) or a decimal integer; anything else stops the load
  Tolerant,        // a number with a comma or a point; 0 when unreadable
  TolerantInRate,  // Tolerant, divided by `MenaKurz`
  Integer,         // a decimal integer; 0 when unreadable
  NegatedInteger,  // Integer with its sign turned
  // The columns with a step of their own in LineConverter:
  VatRate,      // Tolerant; 0 when VAT does not apply
  Price,        // the price and its colour (column 14): customer, band or base price
  Stock,        // Strict, or the stock file's quantity when that file is newer
  PictureName,  // Text; empty when pictures are off
  Keywords,     // folded to upper case without diacritics; with the name also NAZEV_KW
};

struct ColumnRule {
  int column;  // of the line, from 1
  int field;   // of `Data`
  Conversion conversion;
};

// The columns of a line of Data/z.dez. Columns 10 and 11 (valid from, valid to: "d.M.yyyy",
// empty = open) decide whether the line is loaded at all, 16 (the picture's time on the server,
// a DOS date-time) gives OBR, 43 is not read. The rows stand in the order the columns are
// converted, which is column order but for the price block (6 with 14, then 26 and 7) right
// after 5: of two columns that do not convert, the first converted is the one reported.
constexpr ColumnRule kColumnRules[] = {
    {1, kEAN, Conversion::Text},
    {2, kNazev, Conversion::Text},
    {3, kSkupina, Conversion::Text},
    {4, kBaleni, Conversion::Strict},
    {5, kDPH, Conversion::VatRate},
    {6, kCena, Conversion::Price},
    {26, kNeSleva, Conversion::StrictInteger},
    {7, kKs, Conversion::Stock},
    {8, kID, Conversion::Text},
    {9, kMJ, Conversion::Text},
    {12, kObrName, Conversion::PictureName},
    {13, kBarvaTextu, Conversion::Text},
    {15, kPriorita, Conversion::NegatedInteger},
    {17, kPoznamka, Conversion::TextWithBreaks},
    {18, kBody, Conversion::Strict},
    {19, kObal, Conversion::Text},
    {20, kOdmena, Conversion::Integer},
    {21, kPuvCena, Conversion::TolerantInRate},
    {22, kKW, Conversion::Keywords},
    {23, kFiltr, Conversion::Text},
    {24, kFiltr2, Conversion::Text},
    {25, kDuplicita, Conversion::Integer},
    {27, kNCena, Conversion::Strict},
    {28, kJeObal, Conversion::Integer},
    {29, kPocetVariant, Conversion::Integer},
    {30, kZvlastniSoucet, Conversion::Integer},
    {31, kNeobjednat, Conversion::Integer},
    {32, kRozbalit, Conversion::Integer},
    {33, kNeslevit, Conversion::Integer},
    {34, kText1, Conversion::Text},
    {35, kText2, Conversion::Text},
    {36, kText3, Conversion::Text},
    {37, kINT1, Conversion::StrictInteger},
    {38, kINT2, Conversion::StrictInteger},
    {39, kFLOAT1, Conversion::Strict},
    {40, kFLOAT2, Conversion::Strict},
    {41, kID_Rozvozu, Conversion::Text},
    {42, kMinObjMnozstvi, Conversion::Strict},
    {44, kPaleta, Conversion::Strict},
    {45, kMinimalniCena, Conversion::Tolerant},
    {46, kMaximalniCena, Conversion::Tolerant},
    {47, kVidetPolozkuOdb, Conversion::Text},
};

// Turns a valid price-list line into a `Data` record: the column table first, then the values
// that follow from several columns and from the side lists, then the configured columns.
class LineConverter {
 public:
  LineConverter(const PriceListSettings& s, const PriceListState& st, const Lookups& lookups,
                bool customer_prices_read, int min_field)
      : s_(s),
        st_(st),
        lookups_(lookups),
        customer_prices_read_(customer_prices_read),
        min_field_(min_field),
        kurz_(Kurz(s)) {}

  // `read`: the line's position in the lists as they were read; `index`: its position among the
  // lines kept. Returns the picture state (OBR). Throws BadNumber.
  int Convert(const LineColumns& cols, size_t read, size_t index, Record& rec) {
    rec.Reset();
    ApplyColumnRules(std::make_index_sequence<std::size(kColumnRules)>(), cols, read, rec);
    PricesFromCena(rec);
    const bool reward = rec.Integer(kOdmena) == 1;
    SideListValues(cols[1], read, index, rec);
    const int state = PictureState(s_, lookups_, cols, cols[1], reward);
    rec.Int(kOBR, state);
    ApplyComputedFields(s_, rec);
    return state;
  }

 private:
  // Every rule of the table in its order. The rules are unrolled at compile time, so that each
  // line is converted by straight code, as fast as if the conversions were written out.
  template <size_t... Rule>
  void ApplyColumnRules(std::index_sequence<Rule...>, const LineColumns& cols, size_t read,
                        Record& rec) {
    (Apply<kColumnRules[Rule]>(cols, read, rec), ...);
  }

  template <ColumnRule rule>
  void Apply(const LineColumns& cols, size_t read, Record& rec) {
    const std::string_view text = cols[rule.column];
    switch (rule.conversion) {
      case Conversion::Text:
        return rec.Text(rule.field, text);
      case Conversion::TextWithBreaks:
        return rec.Text(rule.field, text::TildeToLineBreaks(text));
      case Conversion::Strict:
        return rec.Num(rule.field, Strict(text, rule.column));
      case Conversion::StrictInteger:
        return rec.Int(rule.field, StrictInt(text, rule.column));
      case Conversion::Tolerant:
        return rec.Num(rule.field, Tolerant(text));
      case Conversion::TolerantInRate:
        return rec.Num(rule.field, Tolerant(text) / kurz_);
      case Conversion::Integer:
        return rec.Int(rule.field, text::IntegerOrZero(text));
      case Conversion::NegatedInteger:
        return rec.Int(rule.field, -text::IntegerOrZero(text));
      case Conversion::VatRate:
        return rec.Num(rule.field, s_.vat_applies ? Tolerant(text) : 0);
      case Conversion::Price:
        return PriceAndColour(cols, read, rec);
      case Conversion::Stock:
        return Stock(cols, rec);
      case Conversion::PictureName:
        return rec.Text(rule.field, s_.pictures_off ? std::string_view() : text);
      case Conversion::Keywords:
        return SearchText(cols, rec);
    }
  }

  // The band price, or 0 when it is not above 0.
  double PositiveBandPrice(const LineColumns& cols, size_t read) {
    const double band = BandValue(BandPriceOf(s_, st_.band_lines, read, cols, scratch_));
    return band > 0 ? band : 0;
  }

  // Cena and BarvaPozadi: the customer's own price and colour when customer prices were read
  // (never for a reward item), else the band price and column 14. With the offline fallback an
  // item without a price takes the band price and column 14 after all.
  void PriceAndColour(const LineColumns& cols, size_t read, Record& rec) {
    double cena = 0;
    std::string_view colour;
    if (customer_prices_read_ && text::IntegerOrZero(cols[20]) != 1) {
      const auto found = lookups_.customer_price.find(cols[1]);
      if (found != lookups_.customer_price.end()) {
        const std::string_view value = found->second;
        const size_t semi = value.find(';');
        cena = Tolerant(value.substr(0, semi));
        if (semi != std::string_view::npos) colour = value.substr(semi + 1);
      }
    } else {
      cena = PositiveBandPrice(cols, read);
    }
    if (colour.empty()) colour = cols[14];
    if (s_.offline_fallback && cena == 0) {
      cena = PositiveBandPrice(cols, read);
      colour = cols[14];
    }
    rec.Num(kCena, cena);
    rec.Text(kBarvaPozadi, colour);
  }

  void Stock(const LineColumns& cols, Record& rec) {
    if (st_.stock_from_file) {
      const auto found = lookups_.stock.find(cols[1]);
      rec.Num(kKs, found == lookups_.stock.end() ? 0 : found->second);
    } else {
      rec.Num(kKs, Strict(cols[7], 7));
    }
  }

  // KW, and NAZEV_KW (the precomputed search text: name and keywords, both in full).
  void SearchText(const LineColumns& cols, Record& rec) {
    // The same folding and upper case as the search box gives its text, for every letter.
    std::string kw = FoldUpper(cols[22]);
    std::string name_kw = FoldUpper(cols[2]);
    name_kw += ' ';
    name_kw += kw;
    rec.Text(kKW, kw);
    rec.Text(kNAZEV_KW, name_kw);
  }

  // CenaS, CenaE and SDPH from the price, NeSleva, Odmena and the VAT rate of the record.
  void PricesFromCena(Record& rec) {
    double cena_s = 0, cena_e = 0;
    DerivedPrices(s_, rec.Number(kCena), rec.Integer(kNeSleva), cena_s, cena_e);
    rec.Num(kCenaS, cena_s);
    rec.Num(kCenaE, cena_e);
    rec.Num(kSDPH, PriceWithVat(s_, cena_s, cena_e, rec.Number(kDPH), rec.Integer(kOdmena)));
  }

  // What the line's item gets from outside the line: its position, the replacement code, the
  // surcharge and the per-customer column (empty there means 1).
  void SideListValues(std::string_view code, size_t read, size_t index, Record& rec) {
    rec.Int(kIndex, static_cast<int64_t>(index));
    if (const auto found = lookups_.new_id.find(code); found != lookups_.new_id.end()) {
      rec.Text(kNewID, found->second);
    }
    rec.Text(kPicLoaded, "0");
    if (s_.surcharges) {
      const auto found = lookups_.surcharge.find(code);
      rec.Num(kPrirazka, found == lookups_.surcharge.end() ? 0 : found->second);
    }
    if (min_field_ >= 0) {
      const std::string value =
          read < st_.min_quantity_column.size() ? st_.min_quantity_column[read] : std::string();
      StoreText(rec, min_field_, value.empty() ? std::string("1") : value);
    }
  }

  const PriceListSettings& s_;
  const PriceListState& st_;
  const Lookups& lookups_;
  const bool customer_prices_read_;
  const int min_field_;
  const double kurz_;
  std::string scratch_;  // a dealer's band price, cut out of its band line
};

// The lists kept in step with the price lines (the band lines and the per-customer column) lose
// an expired line's entry with it, so that the following items keep their own band prices and
// per-customer values. Expired lines are dropped by compacting the lists in place as the walk
// goes (`read` reads, each list's count of kept entries writes), which keeps the walk linear
// however many lines expire.
class LineLists {
 public:
  LineLists(PriceListState& st, bool with_min_column)
      : st_(st), with_min_column_(with_min_column) {}

  bool Done() const { return read_ >= st_.price_lines.size(); }
  const std::string& Line() const { return st_.price_lines[read_]; }
  size_t read() const { return read_; }
  size_t kept() const { return kept_; }

  void Drop() { ++read_; }
  void Keep() {
    Move(st_.price_lines, kept_);
    Move(st_.band_lines, band_kept_);
    if (with_min_column_) Move(st_.min_quantity_column, min_kept_);
    ++read_;
  }
  // The lines from the one the walk stopped at stay, after the kept ones.
  void Finish() {
    KeepRest(st_.price_lines, kept_);
    KeepRest(st_.band_lines, band_kept_);
    if (with_min_column_) KeepRest(st_.min_quantity_column, min_kept_);
  }

 private:
  void Move(std::vector<std::string>& v, size_t& kept) const {
    if (read_ >= v.size()) return;
    if (kept != read_) v[kept] = std::move(v[read_]);
    ++kept;
  }
  void KeepRest(std::vector<std::string>& v, size_t kept) const {
    for (size_t k = read_; k < v.size(); ++k, ++kept) {
      if (kept != k) v[kept] = std::move(v[k]);
    }
    v.resize(std::min(kept, v.size()));
  }

  PriceListState& st_;
  const bool with_min_column_;
  size_t read_ = 0;
  size_t kept_ = 0;
  size_t band_kept_ = 0;
  size_t min_kept_ = 0;
};

// The first part of a load fault's message: the line's number among the lines kept and the line.
std::string LineFault(const PriceListContext& c, size_t index, std::string_view line) {
  return c.messages.LookupWord("Chyba ceníku na řádku:") + std::to_string(index) + "\r\n" +
         std::string(line);
}

// A record hidden by the variant rights, or one that does not post, is left out; the picture
// list keeps one entry per record of `Data`.
void PostLine(const PriceListSettings& s, PriceTables& t, PriceListState& st, Record& rec,
              const LineColumns& cols, int picture_state) {
  if (HiddenVariant(s, rec) || !PostRecord(t.data, rec)) return;
  st.picture_states.push_back(std::to_string(picture_state) + std::string(text::kPilcrow));
  if (text::IntegerOrZero(cols[25]) == 0 && (picture_state == -2 || picture_state == -3)) {
    ++st.local_picture_count;
  }
}

// Every price line into `Data`, up to the first line that does not convert. An expired line is
// left out together with its entries in the lists kept in step.
LoadResult WalkLines(const PriceListContext& c, PriceTables& t, PriceListState& st,
                     LineConverter& converter, bool min_column_built) {
  LoadResult result;
  const auto today = DayOf(c.settings.today);
  LineLists lists(st, min_column_built);
  t.data.Reserve(st.price_lines.size());
  Record rec;
  try {
    while (!lists.Done()) {
      const std::string& line = lists.Line();
      const LineColumns cols(line);
      const LineValidity validity = today ? ValidityOf(cols, today) : LineValidity::Valid;
      if (validity == LineValidity::BadDate) {
        result.outcome = LoadOutcome::BadDate;
        result.message = LineFault(c, lists.kept(), line);
        break;
      }
      if (validity == LineValidity::Expired) {
        lists.Drop();
        continue;
      }
      const int picture_state = converter.Convert(cols, lists.read(), lists.kept(), rec);
      PostLine(c.settings, t, st, rec, cols, picture_state);
      lists.Keep();
    }
  } catch (const BadNumber& bad) {
    t.data.Cancel();
    result.outcome = LoadOutcome::BadNumber;
    result.message = LineFault(c, lists.kept(), lists.Line()) + "\r\n'" + bad.text +
                     "' není platná hodnota (sloupec " + std::to_string(bad.column) + ").";
  }
  lists.Finish();
  return result;
}

// 1. `Data` emptied inside one update batch. The first load sorts by name; a reload keeps the
// grid's column and direction. Set on the empty table, the order is built once when the batch
// ends.
void BeginLoad(PriceTables& t, PriceListState& st) {
  st.data_loaded = false;
  st.picture_states.clear();
  st.local_picture_count = 0;
  st.record_count = 0;
  t.data.BeginUpdate();
  t.data.SetFiltered(false);
  t.data.EmptyTable();
  if (!t.data.Sorted()) (void)t.data.SortOn("NAZEV");
}

// 2. Stock from stavy.dez when it is newer than z.dez.
void ReadStockFile(const PriceListContext& c, PriceTables& t, PriceListState& st) {
  st.stock_from_file = false;
  t.mnozstvi_data.EmptyTable();
  const fs::path stavy = DataFile(c, "stavy.dez");
  const fs::path z = DataFile(c, "z.dez");
  std::error_code e1, e2;
  if (Exists(stavy) && Exists(z) && fs::last_write_time(stavy, e1) > fs::last_write_time(z, e2) &&
      !e1 && !e2) {
    st.stock_from_file = LoadTableFromZipSecureFile(c.files, stavy, t.mnozstvi_data).ok();
  }
}

// 3. The per-customer column: the current customer's column of the per-customer file, one
// entry per price line. True when it was built.
bool ReadMinQuantityColumn(const PriceListContext& c, PriceTables& t, PriceListState& st) {
  const PriceListSettings& s = c.settings;
  st.min_quantity_column.clear();
  if (!st.min_column_enabled || s.min_column_customer.empty()) return false;
  t.min_odb_data.EmptyTable();
  if (!LoadIfExists(c, DataFile(c, s.min_column_file), t.min_odb_data)) return false;
  const int col = t.min_odb_data.FieldIndex(s.min_column_customer);
  if (col < 0) return false;
  for (uint32_t r = 0; r < t.min_odb_data.TotalRowCount(); ++r) {
    st.min_quantity_column.push_back(t.min_odb_data.TextAt(r, col));
  }
  return true;
}

// 4. Customer prices, when they are on. True when Data/cenyL.dez was read.
bool ReadCustomerPrices(const PriceListContext& c, PriceListState& st) {
  st.customer_prices.clear();
  if (!c.settings.customer_prices) return false;
  const fs::path ceny = DataFile(c, "cenyL.dez");
  if (!Exists(ceny)) return false;
  auto lines = c.files.LoadListFromZipSecureFile(ceny);
  if (!lines) return false;
  if (c.dump_list) c.dump_list(ceny, *lines);
  st.customer_prices = std::move(*lines);
  return true;
}

// The end of a load, also after a fault: the batch ends (the index and filter see the records),
// and the user learns that the list is incomplete; the catalogue shows what was read.
void FinishLoad(const PriceListContext& c, PriceTables& t, PriceListState& st,
                const std::string& status, bool was_filtered, LoadResult& result) {
  t.data.EndUpdate();
  t.data.First();
  const auto lines = static_cast<int64_t>(st.price_lines.size());
  if (c.progress) c.progress(status, lines, lines);
  result.records = t.data.TotalRowCount();
  st.record_count = result.records;
  if (result.outcome == LoadOutcome::Loaded) {
    if (c.progress) c.progress(Lookup(c, "DataLoaded", "Data načtena."), 0, 0);
  } else {
    c.prompts.ShowTyped(result.message, result.outcome == LoadOutcome::BadDate
                                            ? text::MessageType::Info
                                            : text::MessageType::Error);
  }
  st.data_loaded = true;
  t.data.SetFiltered(was_filtered);
}

}  // namespace

LoadResult LoadPriceList(const PriceListContext& c, PriceTables& t, PriceListState& st) {
  const PriceListSettings& s = c.settings;
  const bool was_filtered = t.data.Filtered();
  BeginLoad(t, st);
  ReadStockFile(c, t, st);
  const bool min_column_built = ReadMinQuantityColumn(c, t, st);
  const bool customer_prices_read = ReadCustomerPrices(c, st);
  const std::string status = Lookup(c, "LoadingData", "Načítání dat...");
  if (c.progress) c.progress(status, 0, static_cast<int64_t>(st.price_lines.size()));

  Lookups lookups;
  BuildLookups(s, t, st, customer_prices_read, lookups);
  LineConverter converter(s, st, lookups, customer_prices_read,
                          min_column_built ? DataFieldIndex(s.min_column_field) : -1);
  LoadResult result = WalkLines(c, t, st, converter, min_column_built);
  FinishLoad(c, t, st, status, was_filtered, result);
  return result;
}

// --- RepriceFromBands --------------------------------------------------------------------------

void RepriceFromBands(const PriceListContext& c, PriceTables& t, const PriceListState& st) {
  const PriceListSettings& s = c.settings;
  const std::string status = Lookup(c, "PriceListLoading", "Načítání ceníku...");
  const bool was_filtered = t.data.Filtered();
  const bool had_record = t.data.CurrentRow().has_value();
  const uint32_t bookmark = had_record ? t.data.Bookmark() : 0;
  t.data.SetFiltered(false);
  t.data.BeginUpdate();
  const int64_t total = t.data.TotalRowCount();
  int64_t position = 0;
  for (uint32_t row = 0; row < t.data.TotalRowCount(); ++row, ++position) {
    if (c.progress) c.progress(status, position, total);
    const int64_t index = static_cast<int64_t>(t.data.NumberAt(row, kIndex));
    if (index < 0 || index >= static_cast<int64_t>(st.band_lines.size())) continue;
    const std::string& band = st.band_lines[static_cast<size_t>(index)];
    const double price = s.role == config::Role::Dealer
                             ? Tolerant(text::FieldOf(band, s.price_band))
                             : Tolerant(band);
    if (!t.data.GotoRow(row)) continue;
    Record rec;
    for (int f = 0; f < kDataFieldCount; ++f)
      rec.v[static_cast<size_t>(f)] = t.data.ValueAt(row, f);
    const int64_t ne_sleva = t.data.AsInteger(kNeSleva);
    double cena_s = 0, cena_e = 0;
    DerivedPrices(s, price, ne_sleva, cena_s, cena_e);
    const double dph = t.data.AsFloat(kDPH);
    rec.Num(kCena, price);
    rec.Num(kCenaS, cena_s);
    rec.Num(kCenaE, cena_e);
    // Rounded as loading rounds it: a new price band must not show other gross prices than a
    // fresh load of the same band would.
    rec.Num(kSDPH, PriceWithVat(s, cena_s, cena_e, dph, t.data.AsInteger(kOdmena)));
    ApplyComputedFields(s, rec);
    if (!t.data.Edit()) continue;
    bool ok = true;
    for (int f = 0; f < kDataFieldCount && ok; ++f) {
      if (DataFieldDefs()[static_cast<size_t>(f)].type == tables::FieldType::Graphic) continue;
      ok = t.data.SetValue(f, rec.v[static_cast<size_t>(f)]).ok();
    }
    if (!ok || !t.data.Post()) t.data.Cancel();
  }
  t.data.EndUpdate();
  t.data.SetFiltered(was_filtered);
  // The grid stays on the record it showed.
  if (!had_record || !t.data.GotoBookmark(bookmark)) t.data.First();
}

// --- BuildCustomerPrices -----------------------------------------------------------------------

bool BuildCustomerPrices(const PriceListContext& c, PriceTables& t, const fs::path& file,
                         bool filtered, std::vector<std::string>& list) {
  if (!Exists(file)) {
    c.prompts.ShowInfo(config::FillPercentS(
        Lookup(c, "CenyOzOffLine",
               "Soubor potřebný pro načtení cen \"%s\" neexistuje, stáhněte nový ceník, pokud to "
               "nepomůže kontaktujte pracovníky Mirvo."),
        {file.filename().string()}));
    return false;
  }
  if (!LoadTableFromZipSecureFile(c.files, file, t.ceny_data)) {
    ShowError(c, "ErrorData", "Chyba při otevírání dat.");
    return false;
  }
  const MemTable& ceny = t.ceny_data;
  const int id = ceny.FieldIndex("ID_Zbozi");
  const int price = ceny.FieldIndex("Cena");
  const int colour = ceny.FieldIndex("Barva_pozadi");
  const int customer = ceny.FieldIndex("id_odberatele");
  // Positions of the keys already in the list, so that each record costs one hash lookup.
  std::unordered_map<std::string, size_t> position;
  position.reserve(list.size() + ceny.TotalRowCount());
  for (size_t k = 0; k < list.size(); ++k) {
    const size_t eq = list[k].find('=');
    position.emplace(list[k].substr(0, eq == std::string::npos ? list[k].size() : eq), k);
  }
  const int64_t total = ceny.TotalRowCount();
  const std::string status = Lookup(c, "PriceListLoading", "Načítání ceníku...");
  for (uint32_t r = 0; r < ceny.TotalRowCount(); ++r) {
    if (c.progress) c.progress(status, r, total);
    if (filtered && (customer < 0 || ceny.TextAt(r, customer) != c.settings.customer_id)) continue;
    const std::string key = TextOf(ceny, r, id);
    std::string value = TextOf(ceny, r, price);
    if (colour >= 0) value += ";" + ceny.TextAt(r, colour);
    const auto [it, added] = position.emplace(key, list.size());
    if (added) {
      list.push_back(key + "=" + value);
    } else {
      list[it->second] = key + "=" + value;
    }
  }
  return true;
}

}  // namespace mirvo::catalog

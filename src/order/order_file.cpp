/*
 * Writes the order table as an INI-style list of sections and reads such a list back into the
 * table. On writing, each row becomes a numbered `Polozky` line of fields joined by ";" or, when
 * sealed, by the pilcrow, and `Objednavka` is refilled from the given totals plus the sums
 * gathered over those lines. On reading, SecureFiles loads the list, ParseOrderFileLines splits
 * the sections and lines into OrderFileContent, and ApplyOrderFile converts every line in a
 * staging table before it replaces the rows of `Obj`. The reader splits lines on the pilcrow only.
 * OrderFileSettingsFrom supplies the layout choices, so the writer and the reader agree only when
 * both get the same settings.
 */
#include "order/order_file.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "catalog/round_by_mode.h"
#include "config/customer_profile.h"
#include "config/supplier_config.h"
#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/files.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

constexpr std::string_view kPilcrow = "\xC2\xB6";  // "¶", the separator of sealed files

// Fields of an order line and of an offer line that the writer writes, before the extra fields.
constexpr size_t kOrderFields = 19;
// Order: 8 shared fields, then 5, one empty field, the surcharge, 3 more and the difference, for
// 19. Offer: 8, then 9, one empty field, the surcharge, 3 and the difference, for 23. The reader
// rejects a line with fewer fields than this.
constexpr size_t kOfferFields = 23;

std::string Fixed2(double value) {
  return text::FormatFixed(value, 2);
}

// Used both to write field 6 and to compare prices in SetPrices, so a written price and a
// recomputed one match exactly when they round alike.
std::string RoundedPrice(double value) {
  return text::FormatNumber(catalog::RoundByMode(0, 2, value));
}

// The text of field `name` of a row; empty when the table has no such field.
std::string TextOf(const tables::MemTable& obj, uint32_t row, std::string_view name) {
  const int field = obj.FieldIndex(name);
  return field < 0 ? std::string() : obj.TextAt(row, field);
}

// 0 when the table has no such field.
double NumberOf(const tables::MemTable& obj, uint32_t row, std::string_view name) {
  const int field = obj.FieldIndex(name);
  return field < 0 ? 0.0 : obj.NumberAt(row, field);
}

// One line's fields, in the order of the file.
std::vector<std::string> LineFields(const tables::MemTable& obj, uint32_t row,
                                    const OrderFileSettings& s, bool offer) {
  auto text = [&](std::string_view name) { return TextOf(obj, row, name); };
  // The discounted price takes precedence over the display-currency price, and `Cena` is the
  // fallback.
  const double price = s.price_after_discount ? NumberOf(obj, row, "CenaS")
                       : s.price_in_currency  ? NumberOf(obj, row, "CenaE")
                                              : NumberOf(obj, row, "Cena");
  // Fields that are switched off still take their place as empty text, so the positions of the
  // fields after them do not move.
  const std::string surcharge = s.surcharges ? text("Prirazka") : std::string();
  const std::string difference =
      s.price_changes || s.margin_prices ? text("RozdilCeny") : std::string();
  std::vector<std::string> f = {text("EAN"), text("Nazev"),       text("Skupina"), text("Baleni"),
                                text("DPH"), RoundedPrice(price), text("ks"),      text("MJ")};
  if (offer) {
    for (std::string_view name : {"CenaZ", "Sleva", "PlatnostOd", "PlatnostDo", "PolPoznamka",
                                  "ID_Obalu", "EAN_Hlavni", "V1", "V2"})
      f.push_back(text(name));
    // An empty placeholder that the writer never fills. It keeps the surcharge at field 19 for
    // offers and at field 15 for orders.
    f.emplace_back();
    f.push_back(surcharge);
    for (std::string_view name : {"Neaktualizovat", "Cena", "UUID_DOKLAD_X_ZBOZI"})
      f.push_back(text(name));
    f.push_back(difference);
  } else {
    f.push_back(text("ID_Obalu"));
    // With `CenaDoPoznamky` set to 1 (`CenaE`) or 2 (`CenaS`) and no batch send, the rounded price
    // takes the note's place. ReadLayout then reads no note from field 10.
    if (!s.batch_send && (s.price_into_note == 1 || s.price_into_note == 2))
      f.push_back(RoundedPrice(NumberOf(obj, row, s.price_into_note == 1 ? "CenaE" : "CenaS")));
    else
      f.push_back(text("PolPoznamka"));
    for (std::string_view name : {"EAN_Hlavni", "V1", "V2"}) f.push_back(text(name));
    f.emplace_back();
    f.push_back(surcharge);
    for (std::string_view name : {"Neaktualizovat", "Cena", "UUID_DOKLAD_X_ZBOZI"})
      f.push_back(text(name));
    f.push_back(difference);
  }
  // Extra fields follow the fixed ones, in the configured order. A name missing from the table is
  // skipped, which moves every later extra field forward; the reader never takes these fields
  // back.
  for (const std::string& name : s.extra_fields)
    if (obj.HasField(name)) f.push_back(text(name));
  return f;
}

std::vector<std::string> NoteSection(const std::vector<std::string>& note) {
  std::vector<std::string> lines;
  if (note.empty()) return lines;
  // `Pocet` comes first, then the lines numbered from 1. An empty note produces no lines at all,
  // not even `Pocet=0`.
  lines.push_back("Pocet=" + std::to_string(note.size()));
  for (size_t i = 0; i < note.size(); ++i)
    lines.push_back(std::to_string(i + 1) + "=" + FieldText(note[i], true));
  return lines;
}

std::vector<std::string> NoteFromSection(const tables::TINIStringList& section) {
  std::vector<std::string> note;
  // A missing or non-numeric `Pocet` yields an empty note. Otherwise the count is also capped at
  // the section's entry count, which includes `Pocet` itself.
  const auto count = text::ParseInteger(section.Values("Pocet"));
  for (int64_t i = 1; count && i <= *count && i <= static_cast<int64_t>(section.Count()); ++i)
    note.push_back(section.Values(std::to_string(i)));
  return note;
}

// Keys of the settings file's `Odberatel` section that stay out of order files.
bool IsSecretKey(std::string_view name) {
  // Matches any key that ends in "Heslo", in any ASCII case.
  return text::EndsWithIgnoringAsciiCase(name, "Heslo");
}

void FillOrderValues(tables::TINIStringList& v, const OrderFileWrite& w,
                     const OrderFileSums& sums) {
  const OrderFileTotals& t = w.totals;
  // Cleared so that keys from an earlier write or from a file that was read, `IdentFld` among
  // them, are not written again.
  v.Clear();
  v.SetValues("Datum", w.date);
  v.SetValues("Cas", w.time);
  v.SetValues("CelkemPoSleveBezDPH", Fixed2(t.net_after_discount));
  v.SetValues("CelkemPoSleveSDPH", Fixed2(t.gross_after_discount));
  // The one total taken from the lines themselves, the undiscounted net sum; the other amounts
  // come from the given totals.
  v.SetValues("CelkemBezDPH", Fixed2(sums.net));
  v.SetValues("Doprava", Fixed2(t.transport));
  v.SetValues("DPH", Fixed2(t.vat));
  v.SetValues("Zaokrouhleni", Fixed2(t.rounding));
  v.SetValues("Celkem", Fixed2(t.total));
  v.SetValues("Sleva", Fixed2(t.customer_discount));
  v.SetValues("ObjSleva", Fixed2(t.order_discount_percent));
  v.SetValues("ObjSlevaCastka", Fixed2(t.order_discount_amount));
  v.SetValues("MenaKurz", text::FormatFixed(t.mena_kurz, 3));
  v.SetValues("Verze", w.version);
  v.SetValues("NazevCeniku", FieldText(w.settings.price_list_name, true));
  v.SetValues("CenikVytvoren", FieldText(w.settings.price_list_generated, true));
  v.SetValues("Nabidka", w.offer ? "1" : "0");
  v.SetValues("PocetBodu", w.totals.points);
}

std::vector<std::string> SplitFields(std::string_view value, std::string_view separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Each field the writer emits ends with a separator, so the last separator closes the last field
  // instead of opening an empty one. For example, "a¶¶" splits into "a" and "".
  while (start < value.size()) {
    const size_t end = value.find(separator, start);
    if (end == std::string_view::npos) {
      fields.emplace_back(value.substr(start));
      break;
    }
    fields.emplace_back(value.substr(start, end - start));
    start = end + separator.size();
  }
  return fields;
}

std::vector<std::string> SectionLines(const tables::TINIStringList& list, std::string_view name) {
  std::vector<std::string> lines;
  list.ReadSectionValues(name, lines);
  // WriteSection ends a section with one empty line.
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A field's text from a line; empty past its end.
const std::string& FieldAt(const std::vector<std::string>& fields, size_t number) {
  static const std::string kEmpty;
  // Field numbers start at 1. A number past the end returns a shared empty string, so a short line
  // reads as empty fields.
  return number >= 1 && number <= fields.size() ? fields[number - 1] : kEmpty;
}

// The (field name, file field) pairs of one line as the reader takes them.
std::vector<std::pair<std::string_view, size_t>> ReadLayout(const OrderFileSettings& s,
                                                            bool offer) {
  // Field 6 and the undiscounted price (17, offers 21) are left to SetPrices. FillRecord skips
  // `EAN` here because it reads the code from field 1 or 10.
  std::vector<std::pair<std::string_view, size_t>> l = {
      {"EAN", 1}, {"Nazev", 2}, {"Skupina", 3}, {"Baleni", 4}, {"DPH", 5}, {"ks", 7}, {"MJ", 8}};
  const bool difference = s.price_changes || s.margin_prices;
  if (offer) {
    l.insert(l.end(), {{"CenaZ", 9},
                       {"Sleva", 10},
                       {"PlatnostOd", 11},
                       {"PlatnostDo", 12},
                       {"PolPoznamka", 13},
                       {"ID_Obalu", 14},
                       {"Neaktualizovat", 20},
                       {"UUID_DOKLAD_X_ZBOZI", 22}});
    if (s.variants) l.insert(l.end(), {{"EAN_Hlavni", 15}, {"V1", 16}, {"V2", 17}});
    if (s.surcharges) l.emplace_back("Prirazka", 19);
    if (difference) l.emplace_back("RozdilCeny", 23);
    if (s.price_changes && s.price_increase) l.emplace_back("TypZmenyCeny", 24);
  } else {
    l.insert(l.end(), {{"ID_Obalu", 9}, {"Neaktualizovat", 16}, {"UUID_DOKLAD_X_ZBOZI", 18}});
    // With the price in place of the note, the file holds no note.
    if (s.price_into_note != 1 && s.price_into_note != 2) l.emplace_back("PolPoznamka", 10);
    if (s.variants) l.insert(l.end(), {{"EAN_Hlavni", 11}, {"V1", 12}, {"V2", 13}});
    if (s.surcharges) l.emplace_back("Prirazka", 15);
    if (difference) l.emplace_back("RozdilCeny", 19);
    if (s.price_changes && s.price_increase) l.emplace_back("TypZmenyCeny", 20);
  }
  return l;
}

// A field the table lacks counts as success, so a file can carry fields the table does not have.
Status SetText(tables::MemTableCursor& c, std::string_view name, std::string_view value) {
  if (!c.table().HasField(name)) return Status::Ok();
  return c.SetString(name, value);
}

// The prices of a line. `Cena` comes from the field that always holds it undiscounted and in full
// (17, offers 21), so that opening a saved order never applies its discount a second time. Field
// 6 holds the discounted price (`CenaSlevaObj`) or the price in the display currency
// (`CenuEDoObj`) rounded to cents: when it is `Cena` after the file's customer discount (or
// without it, for a line that is not discounted), rounded, the exact price is taken, so that a
// line keeps its prices to the last digit over any number of saves and opens; any other value is
// taken as it stands. A file that carries no discounted price at all gets `Cena` after the
// file's customer discount; opening an order checks every line against the price list after.
Status SetPrices(tables::MemTableCursor& c, const std::vector<std::string>& f,
                 const OrderFileSettings& s, bool offer, double mena_kurz, double discount) {
  const std::string& shown_text = FieldAt(f, 6);
  const std::string& base = FieldAt(f, offer ? 21 : 17);
  // When the file has nothing in the undiscounted-price field, field 6 serves as `Cena`.
  const std::string& price = base.empty() ? shown_text : base;
  if (auto st = SetText(c, "Cena", price); !st.ok()) return st;
  const std::optional<double> cena = text::ParseNumber(price);
  const std::optional<double> shown = text::ParseNumber(shown_text);
  if (!cena) {
    // Nothing to compute with: the fields as they stand.
    if (auto st = SetText(c, "CenaS", s.price_after_discount ? shown_text : price); !st.ok())
      return st;
    return SetText(c, "CenaE", s.price_after_discount || s.price_in_currency ? shown_text : price);
  }
  // Example: with `Cena` 100 and a file discount of 10, the discounted price is 90. If field 6
  // reads "90", `CenaS` becomes 90. If it reads "100" (a line without the discount), `CenaS`
  // becomes 100. If it reads "95", `CenaS` becomes 95 times the unit.
  const double discounted = *cena * (1 - discount / 100);
  const bool field_6_known = shown && (s.price_after_discount || s.price_in_currency);
  // With `CenaSlevaObj`, field 6 is `CenaS` itself. With `CenuEDoObj`, it is `CenaS` divided by
  // the rate, so a rate of 25 and a field 6 of "4" give a `CenaS` of 100.
  const double unit = s.price_after_discount ? 1 : mena_kurz;  // field 6 = CenaS / unit
  auto rounds_to_field_6 = [&](double cena_s) {
    return RoundedPrice(cena_s / unit) == RoundedPrice(*shown);
  };
  double cena_s = discounted;
  if (field_6_known) {
    if (rounds_to_field_6(discounted)) {
      cena_s = discounted;
    } else if (rounds_to_field_6(*cena)) {
      cena_s = *cena;
    } else {
      cena_s = *shown * unit;
    }
  }
  if (auto st = c.SetFloat("CenaS", cena_s); !st.ok()) return st;
  // `mena_kurz` comes from ParseOrderFileLines, which never lets it be 0.
  return c.SetFloat("CenaE", cena_s / mena_kurz);
}

// Fills one new record of `c` from a line's fields.
Status FillRecord(tables::MemTableCursor& c, const std::vector<std::string>& f,
                  const OrderFileSettings& s, bool offer, double mena_kurz, double discount,
                  bool code_in_10) {
  // Each step stops at the first failure with the record still appended and unposted;
  // ApplyOrderFile then cancels it.
  if (auto st = c.Append(); !st.ok()) return st;
  // When the file's totals carry `IdentFld`, the item code is taken from field 10 instead of field
  // 1.
  if (auto st = SetText(c, "EAN", FieldAt(f, code_in_10 ? 10 : 1)); !st.ok()) return st;
  for (const auto& [name, number] : ReadLayout(s, offer)) {
    if (name == "EAN") continue;
    if (auto st = SetText(c, name, FieldAt(f, number)); !st.ok()) return st;
  }
  if (auto st = SetPrices(c, f, s, offer, mena_kurz, discount); !st.ok()) return st;
  return c.Post();
}

}  // namespace

OrderFileSettings OrderFileSettingsFrom(const config::SupplierConfig& supplier,
                                        const config::CustomerProfile& profile) {
  // A non-empty value from the customer profile wins over the supplier's `Klient` value.
  auto profile_first = [&](std::string_view key) {
    std::string value = profile.Value(key);
    return value.empty() ? supplier.Klient(key) : value;
  };
  OrderFileSettings s;
  s.price_after_discount = supplier.Klient("CenaSlevaObj") == "1";
  s.price_in_currency = supplier.Klient("CenuEDoObj") == "1";
  // A missing or non-numeric value gives 0, which leaves the note in its field.
  s.price_into_note = static_cast<int>(text::IntegerOrZero(supplier.Klient("CenaDoPoznamky")));
  s.surcharges = profile.Surcharges() || supplier.KlientFlag("Prirazky");
  const int64_t changes = text::IntegerOrZero(profile_first("MenitCenuMinMax"));
  // Only the values 1 to 4 turn price changes on.
  s.price_changes = changes >= 1 && changes <= 4;
  s.price_increase = profile_first("NavysCenuX") == "1";
  s.margin_prices = supplier.KlientFlag("CenaMarzi");
  s.variants = supplier.KlientFlag("Varianty");
  // Extra field names are separated by the pilcrow, and empty names are dropped.
  for (std::string& name : SplitFields(supplier.Klient("PridejDoObjFile"), kPilcrow))
    if (!name.empty()) s.extra_fields.push_back(std::move(name));
  s.price_list_name = supplier.Klient("NazevCeniku");
  s.price_list_generated = supplier.Klient("CasGenerovaniCeniku");
  return s;
}

// Pilcrows, CRs and LFs become spaces, so a value can split neither a line nor a field. In the ";"
// form, a value that contains ";" or a quote is wrapped in quotes with each inner quote doubled.
// For example, a;"b becomes "a;""b". Sealed text is never quoted.
std::string FieldText(std::string_view value, bool sealed) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value.substr(i, kPilcrow.size()) == kPilcrow) {
      out += ' ';
      i += kPilcrow.size() - 1;
    } else if (value[i] == '\r' || value[i] == '\n') {
      out += ' ';
    } else {
      out += value[i];
    }
  }
  if (sealed || out.find_first_of(";\"") == std::string::npos) return out;
  std::string quoted = "\"";
  for (char c : out) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::vector<std::string> BuildOrderFileLines(const tables::MemTable& obj, OrderFileLists& lists,
                                             const OrderFileWrite& write, bool sealed,
                                             OrderFileSums& sums) {
  const std::string_view separator = sealed ? kPilcrow : std::string_view(";");
  // The sums start from zero, and lines are numbered from 1 in the table's order.
  sums = {};
  std::vector<std::string> items;
  for (uint32_t row : obj.OrderedRows()) {
    std::string line = std::to_string(sums.lines + 1) + "=";
    for (const std::string& field : LineFields(obj, row, write.settings, write.offer)) {
      line += FieldText(field, sealed);
      line += separator;
    }
    items.push_back(std::move(line));
    ++sums.lines;
    // The sums use the undiscounted `Cena` times `ks`. For example, 10 × 3 at 21% VAT adds 30 net,
    // 6.3 VAT and 36.3 gross.
    const double value = NumberOf(obj, row, "Cena") * NumberOf(obj, row, "ks");
    const double vat = NumberOf(obj, row, "DPH");
    sums.net += value;
    sums.vat += value * vat / 100;
    sums.gross += value * (1 + vat / 100);
  }
  // `Pocet` goes in front only once the count is known.
  items.insert(items.begin(), "Pocet=" + std::to_string(sums.lines));
  FillOrderValues(lists.values, write, sums);

  tables::TINIStringList file;
  // Only sealed files carry the customer section, and they leave out any key that ends in "Heslo".
  if (sealed) {
    std::vector<std::string> customer;
    for (const std::string& line : lists.customer) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos && IsSecretKey(line.substr(0, eq))) continue;
      customer.push_back(FieldText(line, true));
    }
    file.WriteSection("Odberatel", customer);
  }
  file.WriteSection("Objednavka", lists.values.Lines());
  file.WriteSection("Polozky", items);
  std::vector<std::string> header;
  for (const std::string& line : lists.header.Lines()) header.push_back(FieldText(line, true));
  file.WriteSection("Doruceni", header);
  file.WriteSection("Poznamka", NoteSection(lists.note));
  file.WriteSection("Poznamka2", NoteSection(lists.note2));
  return std::move(file.Lines());
}

Result<OrderFileSums> WriteOrderFile(const tables::MemTable& obj, const fs::path& path, bool sealed,
                                     OrderFileLists& lists, const OrderFileWrite& write,
                                     const securefile::SecureFiles& files, const FileWriter& writer,
                                     bool plain_copy) {
  // Without a writer from the caller, the file is written with text::WriteFileAtomic.
  const FileWriter& put =
      writer ? writer : FileWriter([](const fs::path& file, std::string_view bytes) {
        return text::WriteFileAtomic(file, bytes);
      });
  OrderFileSums sums;
  const std::vector<std::string> lines = BuildOrderFileLines(obj, lists, write, sealed, sums);
  const std::string plain = securefile::ListToText(lines);
  // The plain copy is the path with "1" appended, for example "obj.dez" becomes "obj.dez1". It is
  // written first and never sealed, and if it fails, the main file is not written.
  if (plain_copy) {
    fs::path copy = path;
    copy += "1";
    if (auto st = put(copy, plain); !st.ok()) return st;
  }
  if (auto st = put(path, sealed ? files.Seal(plain) : plain); !st.ok()) return st;
  return sums;
}

Result<OrderFileContent> ParseOrderFileLines(std::vector<std::string> lines) {
  tables::TINIStringList file(std::move(lines));
  OrderFileContent c;
  c.lists.values = tables::TINIStringList(SectionLines(file, "Objednavka"));
  c.lists.header = tables::TINIStringList(SectionLines(file, "Doruceni"));
  c.lists.note = NoteFromSection(tables::TINIStringList(SectionLines(file, "Poznamka")));
  c.lists.note2 = NoteFromSection(tables::TINIStringList(SectionLines(file, "Poznamka2")));
  c.lists.customer = SectionLines(file, "Odberatel");
  c.offer = c.lists.values.Values("Nabidka") == "1";
  const double rate = text::ParseNumber(c.lists.values.Values("MenaKurz")).value_or(1);
  // A missing or zero rate becomes 1, so the prices divided by it stay finite.
  c.mena_kurz = rate == 0 ? 1 : rate;
  c.discount = text::ParseNumber(c.lists.values.Values("Sleva")).value_or(0);

  const tables::TINIStringList items(SectionLines(file, "Polozky"));
  const std::string count_text = items.Values("Pocet");
  const auto count = text::ParseInteger(count_text);
  // A missing or negative `Pocet` rejects the whole file. A count of 0 gives an order with no
  // lines.
  if (!count || *count < 0)
    return Status::Error("'" + count_text + "' není platné celé číslo (Pocet)");
  const size_t needed = c.offer ? kOfferFields : kOrderFields;
  // Line n is the line named "n" (the first of that name). Only as many lines as the section
  // holds can be there, whatever `Pocet` claims.
  std::unordered_map<std::string, std::string> by_name;
  // emplace keeps the first line of each name, so a later duplicate is ignored.
  for (auto& [name, value] : items.NameValuePairs()) by_name.emplace(name, std::move(value));
  const int64_t last = std::min<int64_t>(*count, static_cast<int64_t>(items.Count()));
  for (int64_t n = 1; n <= last; ++n) {
    const auto found = by_name.find(std::to_string(n));
    // A number that is missing or has an empty value is skipped, not treated as an error.
    if (found == by_name.end()) continue;
    const std::string& value = found->second;
    if (value.empty()) continue;
    std::vector<std::string> fields = SplitFields(value, kPilcrow);
    // One short line rejects the whole file.
    if (fields.size() < needed)
      return Status::Error("Položka " + std::to_string(n) + " má jen " +
                           std::to_string(fields.size()) + " polí.");
    c.lines.push_back(std::move(fields));
  }
  return c;
}

OrderFileTotals FileTotalsOf(const OrderTotals& t) {
  OrderFileTotals f;
  // A positive discount interval selects the discounted display totals; otherwise the totals of
  // all lines are used.
  const bool discounted = t.discount_interval > 0;
  f.net_after_discount = discounted ? t.display_net : t.all_net;
  f.gross_after_discount = discounted ? t.discounted_gross : t.all_gross;
  f.transport = t.transport_price;
  f.vat = t.display_vat;
  f.rounding = t.base_gross_rounding;
  f.total = t.to_pay;
  f.customer_discount = t.discount_percent_used;
  f.order_discount_percent = t.discount_percent;
  f.order_discount_amount = t.discount_amount;
  return f;
}

Result<OrderFileContent> ParseOrderFile(const securefile::SecureFiles& files,
                                        const fs::path& path) {
  auto lines = files.LoadListFromSecureFile(path);
  if (!lines) return lines.status();
  return ParseOrderFileLines(std::move(lines).value());
}

Status ApplyOrderFile(const OrderFileContent& content, const OrderFileSettings& settings,
                      tables::MemTable& obj) {
  // A non-empty `IdentFld` in the totals moves the item code to field 10.
  const bool code_in_10 = !content.lists.values.Values("IdentFld").empty();
  // Every record is built in a table of the same fields first, so that a line that does not
  // convert leaves `Obj` untouched.
  tables::MemTable staged;
  std::vector<tables::FieldDef> defs;
  // Calculated fields are left out of the staging table because it stores only data.
  for (const tables::FieldDef& def : obj.Fields())
    if (def.kind != tables::FieldKind::Calculated) defs.push_back(def);
  // An order with price changes or margin prices carries the line's price difference (and the
  // kind of change); a table without those fields gets them with the file's lines.
  std::vector<tables::FieldDef> added;
  auto need = [&](const char* name) {
    if (obj.HasField(name)) return;
    tables::FieldDef def;
    def.name = name;
    def.type = tables::FieldType::Float;
    added.push_back(def);
    defs.push_back(std::move(def));
  };
  if (settings.price_changes || settings.margin_prices) need("RozdilCeny");
  if (settings.price_changes) need("TypZmenyCeny");
  if (auto st = staged.AddFields(defs); !st.ok()) return st;
  {
    tables::MemTableCursor cursor(staged);
    for (const std::vector<std::string>& fields : content.lines) {
      if (auto st =
              FillRecord(cursor, fields, settings, content.offer, content.mena_kurz,
                         content.discount, code_in_10);
          !st.ok()) {
        cursor.Cancel();
        return st;
      }
    }
  }
  // The missing fields are added to `Obj` only after every line has converted.
  for (tables::FieldDef& def : added)
    if (auto st = obj.AddField(std::move(def)); !st.ok()) return st;
  // The rows are emptied and refilled inside one update bracket. If an append fails, the loop
  // stops there and its status is returned.
  obj.BeginUpdate();
  obj.EmptyTable();
  Status result = Status::Ok();
  for (uint32_t row : staged.OrderedRows()) {
    std::vector<tables::Value> values(static_cast<size_t>(obj.FieldCount()));
    for (int f = 0; f < staged.FieldCount(); ++f)
      values[static_cast<size_t>(obj.FieldIndex(staged.Field(f).name))] = staged.ValueAt(row, f);
    if (auto st = obj.AppendRecord(values); !st.ok()) {
      result = st;
      break;
    }
  }
  obj.EndUpdate();
  return result;
}

// `lists` and `offer` change only after the lines have been applied.
Status ReadOrderFile(const securefile::SecureFiles& files, const fs::path& path,
                     const OrderFileSettings& settings, tables::MemTable& obj,
                     OrderFileLists& lists, bool& offer) {
  auto content = ParseOrderFile(files, path);
  if (!content) return content.status();
  if (auto st = ApplyOrderFile(*content, settings, obj); !st.ok()) return st;
  lists = std::move(content->lists);
  // A file marked as an offer opens as an offer only for a dealer.
  offer = content->offer && settings.dealer;
  return Status::Ok();
}

}  // namespace mirvo::order

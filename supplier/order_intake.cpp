// The intake of order files and batch packs that arrive in the orders folder.
#include "supplier/order_intake.h"

#include <stdlib.h>

#include <cstdio>
#include <variant>

#include "order/order_file.h"
#include "supplier/access_rules.h"
#include "text/ascii.h"
#include "text/numbers.h"

namespace mirvo::supplier {
namespace {

constexpr auto Text = &BoundValue::Text;
constexpr auto Integer = &BoundValue::Integer;

constexpr size_t kMaxId = 40;

// The remote name's components ("/Obj/x.obj" -> {"Obj", "x.obj"}); "\" is read as "/".
std::vector<std::string> Components(std::string_view name) {
  std::vector<std::string> out;
  std::string current;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      // Empty components are dropped, so "/a//b/" gives {"a", "b"}.
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

bool EndsWithIgnoringCase(std::string_view s, std::string_view suffix) {
  // Both sides are lowered in ASCII, so "X.OBJ" ends with ".obj".
  return s.size() >= suffix.size() &&
         text::AsciiLower(s.substr(s.size() - suffix.size())) == text::AsciiLower(suffix);
}

std::string Stem(std::string_view file_name) {
  // The last dot counts: "a.b.obj" gives "a.b", and a name without a dot is kept whole.
  const size_t dot = file_name.rfind('.');
  return std::string(dot == std::string_view::npos ? file_name : file_name.substr(0, dot));
}

// The value of `name` among name=value lines (the first one; names in any case).
std::string ValueOf(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    // Lines without "=" are skipped, and the value is everything after the first "=", so "x=a=b"
    // gives "a=b". No match and an empty value both give empty text.
    const size_t eq = line.find('=');
    if (eq != std::string::npos && text::AsciiLower(line.substr(0, eq)) == text::AsciiLower(name))
      return line.substr(eq + 1);
  }
  return {};
}

// At most `n` characters of UTF-8 text, cut between characters (the columns count characters).
std::string Clip(std::string_view s, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Continuation bytes (10xxxxxx) are not counted, so the cut falls before the lead byte of
    // character n+1. For example, "čau" (C4 8D 61 75) with n = 2 counts č and a and returns the
    // first three bytes, "ča".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (chars == n) return std::string(s.substr(0, i));
    ++chars;
  }
  return std::string(s);
}

std::string NumberText(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// "d.M.yyyy" -> "yyyy-mm-dd"; empty when the text is no such date.
std::string IsoDate(std::string_view date) {
  int d = 0, m = 0, y = 0;
  char rest = 0;
  const std::string text(date);
  // The trailing %c turns any text after the year into a fourth field, so "1.2.2024x" is refused
  // while "1.2.2024" fills exactly three.
  if (std::sscanf(text.c_str(), "%d.%d.%d%c", &d, &m, &y, &rest) != 3) return {};
  // Day and month are range-checked only, so "31.2.2024" becomes "2024-02-31"; "5.3.2024" becomes
  // "2024-03-05".
  if (d < 1 || d > 31 || m < 1 || m > 12 || y < 1900 || y > 9999) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// "h:mm:ss" as it stands when it is such a time, else empty.
std::string TimeOfDay(std::string_view time) {
  int h = 0, m = 0, s = 0;
  char rest = 0;
  const std::string text(time);
  // This uses the same trailing check as IsoDate. The result is zero-padded, so "7:05:09" becomes
  // "07:05:09".
  if (std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &rest) != 3) return {};
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
  return buf;
}

}  // namespace

Result<IntakeOrder> ReadIntakeOrder(const securefile::SecureFiles& files, const fs::path& file,
                                    std::string_view file_name) {
  using R = Result<IntakeOrder>;
  auto content = order::ParseOrderFile(files, file);
  if (!content) return R::Error("the file does not read as an order: " + content.message());
  if (content->offer) return R::Error("the file is a price offer, not an order");
  const auto& lists = content->lists;
  IntakeOrder o;
  // A customer's order names its document in the delivery header, a sales representative's in
  // its customer section.
  o.id = lists.header.Values("UUID_Doklad");
  // ValueOf matches names in any case, so "UUID_DOKLAD" also finds "UUID_Doklad" in the customer
  // lines.
  if (o.id.empty()) o.id = ValueOf(lists.customer, "UUID_DOKLAD");
  if (o.id.empty()) {
    // When no document is named anywhere, "x.obj" gets the identity "x", and the flag makes
    // Store's log line say so.
    o.id = Stem(file_name);
    o.id_from_file_name = true;
  }
  // The length is counted in bytes and checked here, so an overlong identity refuses the order
  // before anything is stored.
  if (o.id.size() > kMaxId)
    return R::Error("the order's identity is longer than " + std::to_string(kMaxId) +
                    " characters");
  // A sales representative's file names the customer it orders for (OdbID) besides its own ID.
  const std::string own_id = ValueOf(lists.customer, "ID");
  const std::string for_customer = ValueOf(lists.customer, "OdbID");
  // ID=D7 with OdbID=C12 gives customer C12 and dealer D7; ID=C12 alone gives customer C12 and no
  // dealer. Both are clipped to 30 characters.
  o.customer = Clip(for_customer.empty() ? own_id : for_customer, 30);
  if (!for_customer.empty()) o.dealer = Clip(own_id, 30);
  o.address = Clip(lists.header.Values("IDAdresy"), 30);
  o.date = IsoDate(lists.values.Values("Datum"));
  o.time = TimeOfDay(lists.values.Values("Cas"));
  // The total stays empty when Celkem does not parse as a number; otherwise it is written with two
  // decimals.
  if (auto total = text::ParseNumber(lists.values.Values("Celkem")))
    o.total = NumberText(*total, 2);
  o.name = Clip(lists.header.Values("Jmeno"), 60);
  std::string firm = lists.header.Values("Firma");
  if (firm.empty()) firm = ValueOf(lists.customer, "OdbNazev");
  o.firm = Clip(firm, 100);
  o.city = Clip(lists.header.Values("Mesto"), 60);
  std::string note;
  // Note lines are joined with newlines before the 1000-character clip.
  for (const std::string& line : lists.note) note += (note.empty() ? "" : "\n") + line;
  o.note = Clip(note, 1000);
  // The item code is field 10 when the order values say so (IdentFld), else field 1.
  const bool code_in_10 = !lists.values.Values("IdentFld").empty();
  for (const auto& fields : content->lines) {
    IntakeOrder::Line line;
    line.item = fields[code_in_10 ? 9 : 0];
    if (line.item.empty() || line.item.size() > 30)
      return R::Error("line " + std::to_string(o.lines.size() + 1) +
                      " has no item code of at most 30 characters");
    // Price is field 6 and quantity is field 7 (indices 5 and 6), written with two and three
    // decimals, so quantity 2 becomes "2.000".
    const auto price = text::ParseNumber(fields[5]);
    const auto quantity = text::ParseNumber(fields[6]);
    // One bad line refuses the whole order; the line number in the message counts from 1.
    if (!price || !quantity)
      return R::Error("line " + std::to_string(o.lines.size() + 1) + " has no price or quantity");
    line.price = NumberText(*price, 2);
    line.quantity = NumberText(*quantity, 3);
    o.lines.push_back(std::move(line));
  }
  return o;
}

// When FolderKey gives no value, folder_ is empty and InFolder refuses every name, so the intake
// takes nothing.
OrderIntake::OrderIntake(FileArea& area, Database* database, std::string_view folder,
                         std::string passphrase, fs::path staging)
    : area_(area),
      database_(database),
      folder_(FolderKey(folder).value_or(std::vector<std::string>{})),
      files_(std::move(passphrase)),
      staging_(std::move(staging)) {}

bool OrderIntake::InFolder(std::string_view remote_name) const {
  std::vector<std::string> parts = Components(remote_name);
  if (parts.empty() || folder_.empty()) return false;
  // The last component is the file name. The rest must match folder_ component by component after
  // lowering, so with folder_ {"obj"}, "/Obj/x.obj" matches and "/Obj/sub/x.obj" does not.
  parts.pop_back();
  if (parts.size() != folder_.size()) return false;
  for (size_t i = 0; i < parts.size(); ++i)
    if (text::AsciiLower(parts[i]) != folder_[i]) return false;
  return true;
}

bool OrderIntake::Takes(std::string_view remote_name) const {
  return InFolder(remote_name) &&
         (EndsWithIgnoringCase(remote_name, ".obj") || EndsWithIgnoringCase(remote_name, ".des"));
}

std::string OrderIntake::Take(std::string_view remote_name, const std::string& bound_customer) {
  // Names outside the intake give empty text, which no other branch of Take returns.
  if (!Takes(remote_name)) return {};
  auto path = area_.Resolve(remote_name);
  if (!path) return "order not taken: " + path.message();
  const std::string file_name = Components(remote_name).back();
  if (EndsWithIgnoringCase(file_name, ".des")) return TakePack(*path, file_name, bound_customer);
  return TakeOrderFile(*path, file_name, bound_customer);
}

std::string OrderIntake::TakeOrderFile(const fs::path& file, std::string_view file_name,
                                       const std::string& bound_customer) {
  auto order = ReadIntakeOrder(files_, file, file_name);
  if (!order) return "order " + std::string(file_name) + " not taken: " + order.message();
  // A customer's account may not place orders in another customer's name.
  if (!bound_customer.empty() && order->customer != bound_customer)
    return "order " + std::string(file_name) + " not taken: it is for customer " + order->customer +
           ", the account acts for " + bound_customer + " only";
  return Store(*order, file_name);
}

std::string OrderIntake::TakePack(const fs::path& file, std::string_view file_name,
                                  const std::string& bound_customer) {
  const std::string pack(file_name);
  std::error_code ec;
  fs::create_directories(staging_, ec);
  // mkdtemp replaces XXXXXX with a unique suffix and creates the folder, so two packs with the
  // same name get separate folders.
  std::string pattern = (staging_ / (Stem(file_name) + "-XXXXXX")).string();
  if (ec || mkdtemp(pattern.data()) == nullptr)
    return "batch " + pack + " not taken: no staging folder in " + staging_.string();
  const fs::path folder(pattern);
  std::string log;
  // The pack is checked whole before anything is written: a member that is not a plain file
  // name refuses the pack.
  if (auto s = files_.UnpackFilesFromSecureFile(file, folder); !s) {
    log = "batch " + pack + " not taken: " + s.message();
  } else {
    // If the listing fails, the loop runs over no names and the line reports 0 order files.
    auto names = files_.ListPackMembers(file);
    size_t orders = 0;
    for (const std::string& name : names ? *names : std::vector<std::string>{}) {
      if (!EndsWithIgnoringCase(name, ".obj")) {
        log += "; " + name + " skipped: not an order file";
        continue;
      }
      ++orders;
      // Each member goes through the same checks as a single order file, including the bound
      // customer. One refused member does not stop the others.
      log += "; " + TakeOrderFile(folder / name, name, bound_customer);
    }
    // The count goes in front of the per-member notes, as in "batch b.des: 2 order file(s); order
    // ...; x.txt skipped: not an order file".
    log = "batch " + pack + ": " + std::to_string(orders) + " order file(s)" + log;
  }
  // This is reached on both branches, so the unpacked folder is removed even when unpacking
  // failed.
  fs::remove_all(folder, ec);
  return log;
}

Result<bool> OrderIntake::Exists(const std::string& id) {
  auto rows =
      database_->Select("select count(*) as N from OBJEDNAVKA where ID_OBJEDNAVKY = ?", {Text(id)});
  if (!rows) return rows.status();
  if (rows->records.empty() || rows->records.front().values.empty()) return false;
  const auto& v = rows->records.front().values.front();
  // The count may come back as an integer or as a floating value; no row, or any other type, reads
  // as absent.
  if (const auto* n = std::get_if<int64_t>(&v)) return *n > 0;
  if (const auto* d = std::get_if<double>(&v)) return *d > 0;
  return false;
}

std::string OrderIntake::Store(const IntakeOrder& o, std::string_view file_name) {
  const std::string what =
      "order " + o.id + " from " + std::string(file_name) +
      (o.id_from_file_name ? " (no UUID_DOKLAD: identified by its file name)" : "");
  if (database_ == nullptr) return what + " not taken: no database";
  auto exists = Exists(o.id);
  if (!exists) return what + " not taken: " + exists.message();
  // Checking first makes a repeated document a no-op rather than a failed insert.
  if (*exists) return what + ": taken before, nothing changed";
  // The header step comes first, and each line follows with POZICE counting from 1; ExecuteAll
  // runs them all.
  std::vector<Database::Step> steps;
  steps.push_back(
      {"insert into OBJEDNAVKA (ID_OBJEDNAVKY, ID_ODBERATELE, ID_ADRESY, DEALER, "
       "DATUM, CAS, CELKEM, JMENO, NAZEV, MESTO, POZNAMKA, SOUBOR) values "
       "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       {Text(o.id), Text(o.customer), Text(o.address), Text(o.dealer), Text(o.date), Text(o.time),
        Text(o.total), Text(o.name), Text(o.firm), Text(o.city), Text(o.note),
        Text(Clip(file_name, 255))}});
  for (size_t i = 0; i < o.lines.size(); ++i)
    steps.push_back(
        {"insert into OBJEDNAVKA_POLOZKY (ID_OBJEDNAVKY, POZICE, ID_ZBOZI, KS, CENA) "
         "values (?, ?, ?, ?, ?)",
         {Text(o.id), Integer(static_cast<int64_t>(i + 1)), Text(o.lines[i].item),
          Text(o.lines[i].quantity), Text(o.lines[i].price)}});
  if (auto s = database_->ExecuteAll(steps); !s) {
    // Another instance may have taken the same order at the same moment.
    if (auto again = Exists(o.id); again && *again) return what + ": taken before, nothing changed";
    return what + " not taken: " + s.message();
  }
  return what + ": taken, " + std::to_string(o.lines.size()) + " line(s)";
}

}  // namespace mirvo::supplier

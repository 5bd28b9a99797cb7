// Listing the orders of the database as JSON lines.
#include "supplier/order_list.h"

#include <cstdio>
#include <map>
#include <variant>

#include "text/cp1250.h"
#include "text/numbers.h"

namespace mirvo::supplier {
namespace {

// A value of the answer as UTF-8 text; nullopt for null.
std::optional<std::string> TextOf(const tables::StreamValue& v) {
  // Strings are read as CP1250 and converted to UTF-8. Integers, doubles and booleans become text,
  // and any other alternative, such as null, gives nullopt.
  if (const auto* s = std::get_if<std::string>(&v)) return text::Cp1250ToUtf8(*s);
  if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(&v)) {
    char buf[64];
    // %.15g keeps fifteen significant digits and drops trailing zeros, so 2.5 prints "2.5".
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return std::string(buf);
  }
  if (const auto* b = std::get_if<bool>(&v)) return std::string(*b ? "true" : "false");
  return std::nullopt;
}

std::string JsonText(const tables::StreamValue& v) {
  const auto t = TextOf(v);
  return t ? JsonString(*t) : "null";
}

// Numbers come as text with a decimal point (cast in the statement); anything else is null.
std::string JsonNumber(const tables::StreamValue& v) {
  auto t = TextOf(v);
  if (!t) return "null";
  // Spaces around the text are trimmed; text made only of spaces gives null.
  const size_t first = t->find_first_not_of(' ');
  if (first == std::string::npos) return "null";
  *t = t->substr(first, t->find_last_not_of(' ') - first + 1);
  // A comma, or text that ParseNumber refuses, gives null, since JSON numbers take only a decimal
  // point.
  if (!text::ParseNumber(*t) || t->find(',') != std::string::npos) return "null";
  // JSON allows no bare leading point, so ".5" becomes "0.5" and "-.5" becomes "-0.5".
  if (t->front() == '.') *t = "0" + *t;
  if (t->starts_with("-.")) *t = "-0" + t->substr(1);
  return *t;
}

}  // namespace

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          out += buf;
        } else {
          out.push_back(c);
        }
    }
  }
  out += "\"";
  return out;
}

Result<std::vector<std::string>> ListOrders(Database& database) {
  using R = Result<std::vector<std::string>>;
  // Lines are read first and grouped by order identity in POZICE order. The numbers are cast to
  // text so that JsonNumber gets them with a decimal point.
  auto lines = database.Select(
      "select ID_OBJEDNAVKY, ID_ZBOZI, cast(KS as varchar(24)) as KS, "
      "cast(CENA as varchar(24)) as CENA from OBJEDNAVKA_POLOZKY order by ID_OBJEDNAVKY, POZICE",
      {});
  if (!lines) return R::Error(lines.message());
  std::map<std::string, std::vector<std::string>> by_order;
  for (const auto& rec : lines->records) {
    // Records with fewer values than were selected are skipped, here and in the order loop below.
    if (rec.values.size() < 4) continue;
    by_order[TextOf(rec.values[0]).value_or("")].push_back(
        "{\"ID_ZBOZI\":" + JsonText(rec.values[1]) + ",\"KS\":" + JsonNumber(rec.values[2]) +
        ",\"CENA\":" + JsonNumber(rec.values[3]) + "}");
  }
  // CAS is cut to the first eight characters of the cast time, which drops any fraction after
  // hh:mm:ss.
  auto orders = database.Select(
      "select ID_OBJEDNAVKY, ID_ODBERATELE, DEALER, cast(DATUM as varchar(10)) as DATUM, "
      "substring(cast(CAS as varchar(13)) from 1 for 8) as CAS, "
      "cast(CELKEM as varchar(24)) as CELKEM, SOUBOR "
      "from OBJEDNAVKA order by DATUM, CAS, ID_OBJEDNAVKY",
      {});
  if (!orders) return R::Error(orders.message());
  std::vector<std::string> out;
  for (const auto& rec : orders->records) {
    if (rec.values.size() < 7) continue;
    // operator[] yields an empty list for an order without lines, giving POLOZEK 0 and an empty
    // POLOZKY.
    const auto& order_lines = by_order[TextOf(rec.values[0]).value_or("")];
    std::string line =
        "{\"UUID_DOKLAD\":" + JsonText(rec.values[0]) +
        ",\"ID_ODBERATELE\":" + JsonText(rec.values[1]) + ",\"DEALER\":" + JsonText(rec.values[2]) +
        ",\"DATUM\":" + JsonText(rec.values[3]) + ",\"CAS\":" + JsonText(rec.values[4]) +
        ",\"CELKEM\":" + JsonNumber(rec.values[5]) + ",\"SOUBOR\":" + JsonText(rec.values[6]) +
        ",\"POLOZEK\":" + std::to_string(order_lines.size()) + ",\"POLOZKY\":[";
    for (size_t i = 0; i < order_lines.size(); ++i) line += (i ? "," : "") + order_lines[i];
    line += "]}";
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace mirvo::supplier

/*
 * Reads the supplier's numbered transport methods through a key lookup, narrows them to the
 * customer's type code, picks a default or restored method, and passes the chosen method's price,
 * limit and VAT into the totals settings. OrderTransport keeps only the current method number
 * beside an environment of callbacks. Each call reads the methods again, so the configuration in
 * force at that moment decides. Choose and ChooseDefault write the choice into the order header,
 * and RestoreFromHeader reads it back from there. A method's code is its 1-based position, so code
 * N is methods[N-1], and ApplyTo falls back to the default transport lines when no listed method
 * is current.
 */
#include "order/order_transport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "config/customer_profile.h"
#include "config/supplier_config.h"
#include "text/ascii.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

// Methods beyond this are a broken configuration, not a list anyone picks from.
constexpr int kMaxTransportMethods = 1000;

// Example: code 3 with suffix "Cena" gives the key "ZpusobyDopravy3Cena".
std::string MethodKey(int code, std::string_view suffix) {
  return "ZpusobyDopravy" + std::to_string(code) + std::string(suffix);
}

}  // namespace

bool TransportTypeMatches(std::string_view method_type, std::string_view customer) {
  if (customer.empty()) return false;
  // The whole text is compared first, so a method type that itself contains ";" can still match
  // exactly.
  if (method_type == customer) return true;
  // A customer may be given several codes, separated by ";".
  size_t start = 0;
  // Using `<=` lets a segment after a trailing ";" be looked at; it trims to empty and is skipped.
  // When no ";" is left, find gives npos, min clamps end to the size, and start passes the size,
  // which ends the loop.
  while (start <= customer.size()) {
    const size_t end = std::min(customer.find(';', start), customer.size());
    const std::string_view code = text::TrimAsciiBlanks(customer.substr(start, end - start));
    // Example: method type "PPL" and customer "OSOBNE; PPL": the first segment is "OSOBNE", then
    // start is 7 and " PPL" trims to "PPL", which matches.
    if (!code.empty() && code == method_type) return true;
    start = end + 1;
  }
  return false;
}

double ReadTransportNumber(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Blanks are removed rather than ended on, so "1 200,50" is parsed as "1200,50".
    if (text::IsAsciiBlank(c)) continue;
    // A no-break space (UTF-8 C2 A0), as spreadsheets write thousands separators.
    if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) == 0xA0) {
      // Skips the A0 byte as well, so the pair leaves nothing behind.
      ++i;
      continue;
    }
    compact += c;
  }
  const std::optional<double> number = text::ParseNumber(compact);
  // Unreadable, NaN and infinite values all become 0, so callers only ever get finite numbers.
  if (!number || !std::isfinite(*number)) return 0;
  return *number;
}

int TransportMethodCount(const KlientLookup& klient) {
  const std::optional<int64_t> count =
      text::ParseInteger(klient ? klient("ZpusobyDopravyPocet") : std::string());
  // Zero, negative and unparsable counts all mean no methods.
  if (!count || *count < 1) return 0;
  // Example: "5000" gives 1000 methods.
  return static_cast<int>(std::min<int64_t>(*count, kMaxTransportMethods));
}

// Calls the lookup without checking it; Methods() only calls this when a lookup is set.
std::vector<TransportMethod> ReadTransportMethods(const KlientLookup& klient) {
  std::vector<TransportMethod> out;
  const int count = TransportMethodCount(klient);
  out.reserve(static_cast<size_t>(count));
  for (int n = 1; n <= count; ++n) {
    TransportMethod m;
    // The code is the position in the list, which the index arithmetic in OrderTransport relies
    // on.
    m.code = n;
    m.name = klient(MethodKey(n, "Nazev"));
    m.customer_type = klient(MethodKey(n, "Typodb"));
    m.price = ReadTransportNumber(klient(MethodKey(n, "Cena")));
    m.limit = ReadTransportNumber(klient(MethodKey(n, "Limit")));
    m.vat = ReadTransportNumber(klient(MethodKey(n, "DPH")));
    m.note = klient(MethodKey(n, "Poznamka"));
    std::replace(m.note.begin(), m.note.end(), '~', '\n');
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<TransportMethod> OfferedTransportMethods(const std::vector<TransportMethod>& methods,
                                                     std::string_view customer_code) {
  // An empty code offers every method. A non-empty code that matches nothing gives an empty list.
  if (customer_code.empty()) return methods;
  std::vector<TransportMethod> out;
  for (const TransportMethod& m : methods) {
    if (TransportTypeMatches(m.customer_type, customer_code)) out.push_back(m);
  }
  return out;
}

int DefaultTransportMethod(const std::vector<TransportMethod>& methods,
                           std::string_view customer_type, int current) {
  // No methods: the previous choice, possibly kNoTransportMethod, is kept.
  if (methods.empty()) return current;
  if (customer_type.empty()) return 1;
  for (const TransportMethod& m : methods) {
    // Example: methods of type "PPL" and "OSOBNE" with customer type "OSOBNE" give 2. The first
    // match wins when several match.
    if (TransportTypeMatches(m.customer_type, customer_type)) return m.code;
  }
  return current;
}

int TransportMethodFromCode(std::string_view doprava_kod, int count) {
  // Example with count 5: "3" gives 3; "0", "7", "abc" and "" give 1.
  if (count < 1) return kNoTransportMethod;
  const std::optional<int64_t> code = text::ParseInteger(doprava_kod);
  if (code && *code >= 1 && *code <= count) return static_cast<int>(*code);
  return 1;
}

TransportInputs DefaultTransportInputs(const std::vector<std::string>& transport_lines,
                                       const KlientLookup& klient) {
  const tables::TINIStringList lines(transport_lines);
  auto value = [&](std::string_view key) {
    // A key that IndexOfName reports in the transport lines takes its value from there; otherwise
    // it comes from Klient, or "" without a lookup.
    if (lines.IndexOfName(key)) return lines.Values(key);
    return klient ? klient(key) : std::string();
  };
  TransportInputs in;
  in.price = ReadTransportNumber(value("DopravaCena"));
  in.limit = ReadTransportNumber(value("DopravaLimit"));
  in.vat = ReadTransportNumber(value("DopravaDPH"));
  return in;
}

OrderTransport::OrderTransport(TransportEnvironment environment) : env_(std::move(environment)) {}

std::vector<TransportMethod> OrderTransport::Methods() const {
  // Without a lookup there are no methods, so Choose and ApplyTo then use the default transport.
  return env_.klient ? ReadTransportMethods(env_.klient) : std::vector<TransportMethod>{};
}

std::vector<TransportMethod> OrderTransport::OfferedMethods() const {
  // Without a customer-type callback the code is "", which offers every method.
  return OfferedTransportMethods(Methods(), env_.customer_type ? env_.customer_type() : "");
}

void OrderTransport::WriteHeader(const TransportMethod& method) {
  // Without a header callback the choice is kept only in current_.
  if (!env_.header) return;
  tables::TINIStringList& header = env_.header();
  const std::string code = std::to_string(method.code);
  header.SetValues("ZpusobDopravy", code);
  // Carries the same code as ZpusobDopravy; RestoreFromHeader reads this key.
  header.SetValues("DopravaKod", code);
  header.SetValues("DopravaNazev", method.name);
  header.SetValues("DopravaDPH", text::FormatNumber(method.vat));
}

void OrderTransport::Choose(int code) {
  const std::vector<TransportMethod> methods = Methods();
  // This covers kNoTransportMethod (-1) and codes beyond the methods now configured. The header is
  // left untouched.
  if (code < 1 || code > static_cast<int>(methods.size())) {
    current_ = kNoTransportMethod;
    return;
  }
  current_ = code;
  WriteHeader(methods[static_cast<size_t>(code - 1)]);
}

void OrderTransport::ChooseDefault() {
  const std::vector<TransportMethod> methods = Methods();
  const std::string type = env_.customer_type ? env_.customer_type() : std::string();
  // current_ is passed as the fallback, so when no type matches, the earlier choice stays.
  current_ = DefaultTransportMethod(methods, type, current_);
  // The header is written only when the result names a listed method; a kept kNoTransportMethod
  // writes nothing.
  if (current_ >= 1 && current_ <= static_cast<int>(methods.size()))
    WriteHeader(methods[static_cast<size_t>(current_ - 1)]);
}

void OrderTransport::RestoreFromHeader() {
  const std::string code = env_.header ? env_.header().Values("DopravaKod") : std::string();
  // Only the number is restored, and the header is not rewritten. Without a header callback the
  // code is "", which gives method 1 whenever methods exist.
  current_ = TransportMethodFromCode(code, env_.klient ? TransportMethodCount(env_.klient) : 0);
}

void OrderTransport::ApplyTo(TotalsSettings& settings) const {
  const std::vector<TransportMethod> methods = Methods();
  // A current code beyond the list read now, for example after the method count fell, is treated
  // like no choice.
  if (current_ >= 1 && current_ <= static_cast<int>(methods.size())) {
    const TransportMethod& m = methods[static_cast<size_t>(current_ - 1)];
    settings.transport_price = m.price;
    settings.transport_limit = m.limit;
    settings.transport_vat = m.vat;
    return;
  }
  // The default lines and Klient are each read at this call.
  const TransportInputs in = DefaultTransportInputs(
      env_.default_lines ? env_.default_lines() : std::vector<std::string>{}, env_.klient);
  settings.transport_price = in.price;
  settings.transport_limit = in.limit;
  settings.transport_vat = in.vat;
}

TransportEnvironment TransportEnvironmentFrom(const config::SupplierConfig& supplier,
                                              const config::CustomerProfile& profile,
                                              std::function<tables::TINIStringList&()> header) {
  TransportEnvironment env;
  // The lambdas hold references to supplier and profile, so the environment must not outlive
  // either of them.
  env.klient = [&supplier](std::string_view key) { return supplier.Klient(key); };
  env.customer_type = [&profile] { return profile.Value("ZpusobyDopravyKod"); };
  env.default_lines = [&supplier, &profile] { return config::TransportLines(supplier, profile); };
  env.header = std::move(header);
  return env;
}

}  // namespace mirvo::order

/*
 * Turns the settings file and the supplier and customer profiles into the send dialog's lists,
 * each with an index to preselect. FillOrderHeader then takes indexes into those same lists back
 * through SendChoices and writes the chosen values into the order header.
 */
#include "send/send_header.h"

#include "config/customer_profile.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "text/numbers.h"

namespace mirvo::send {

namespace {

constexpr std::string_view kAdresy = "Adresy";

}  // namespace

DeliveryAddresses ReadDeliveryAddresses(const config::SettingsFile& settings, bool by_id,
                                        const std::string& order_address,
                                        const std::string& default_suffix) {
  DeliveryAddresses out;
  const int64_t count = settings.ReadInteger(kAdresy, "Pocet", 0);
  const std::string vychozi = settings.ReadString(kAdresy, "Vychozi");
  // The count is capped at 10000 addresses.
  for (int64_t n = 1; n <= count && n <= 10000; ++n) {
    const std::string s = std::to_string(n);
    auto value = [&](std::string_view key) {
      return settings.ReadString(kAdresy, std::string(key) + s);
    };
    DeliveryAddress a;
    a.number = static_cast<int>(n);
    a.firma = value("Firma");
    a.jmeno = value("Jmeno");
    a.ulice = value("Ulice");
    a.ulice_b = value("UliceB");
    a.psc = value("PSC");
    a.mesto = value("Mesto");
    a.tel = value("Tel");
    a.oteviraci_doba = value("OteviraciDoba");
    a.id = value("ID");
    a.id_adresy = value("IDADRESY");
    // The all-capitals key wins; the mixed-case spelling is read only when it is empty.
    if (a.id_adresy.empty()) a.id_adresy = value("IDAdresy");
    a.caption = a.ulice + ", " + a.mesto;
    // By ID, an address with no ID never matches, and an empty order address compares against
    // `Vychozi`. By number, `Vychozi` "2" marks the second address.
    const bool is_default =
        by_id ? (!a.id_adresy.empty() && a.id_adresy == (order_address.empty() ? vychozi
                                                                                : order_address))
              : vychozi == s;
    // Only the first match becomes the default and gets the suffix.
    if (is_default && out.default_index < 0) {
      a.caption += default_suffix;
      out.default_index = static_cast<int>(out.items.size());
    }
    out.items.push_back(std::move(a));
  }
  return out;
}

PaymentChoices ReadPaymentChoices(const config::SupplierConfig& supplier,
                                  const config::CustomerProfile& profile, bool dealer) {
  PaymentChoices out;
  // One reader serves both sources through a key-to-value function. An unparsable count reads as
  // 0, and the count is capped at 1000.
  auto read = [&](auto&& value) {
    const int64_t count = text::ParseInteger(value("PocetZpusobuUhrady")).value_or(0);
    std::vector<std::string> items;
    for (int64_t n = 1; n <= count && n <= 1000; ++n)
      items.push_back(value("Zpusobuhrady" + std::to_string(n)));
    return items;
  };
  out.items = read([&](const std::string& key) { return profile.Value(key); });
  out.from_profile = !out.items.empty();
  if (!out.from_profile)
    out.items = read([&](const std::string& key) { return supplier.Klient(key); });
  // With no methods anywhere, `selected` stays -1.
  if (out.items.empty()) return out;
  out.selected = 0;
  if (!dealer && supplier.KlientFlag("ZpusobUhradyFiltrovatTypy")) {
    // `ZU` is 1-based, so "3" preselects index 2. A missing value, 0, or a value past the list
    // falls back to the first method.
    const int64_t zu = text::ParseInteger(profile.Value("ZU")).value_or(0) - 1;
    out.selected = zu >= 0 && zu < static_cast<int64_t>(out.items.size()) ? static_cast<int>(zu) : 0;
  }
  return out;
}

void FillOrderHeader(const SendChoices& c, const DeliveryAddresses& addresses,
                     const std::string& order_id, tables::TINIStringList& header,
                     std::vector<std::string>& note) {
  header.Clear();
  auto set = [&](std::string_view name, const std::string& value) {
    header.SetValues(name, value);
  };
  if (!order_id.empty()) set("UUID_Doklad", order_id);
  // An index outside the list writes no address keys; the second street line goes under both
  // `Ulice2` and `UliceB`.
  if (c.address >= 0 && c.address < static_cast<int>(addresses.items.size())) {
    const DeliveryAddress& a = addresses.items[static_cast<size_t>(c.address)];
    set("IDAdresy", a.id_adresy);
    set("KodAdresy", a.id);
    set("Firma", a.firma);
    set("Jmeno", a.jmeno);
    set("Ulice", a.ulice);
    set("Ulice2", a.ulice_b);
    set("UliceB", a.ulice_b);
    set("PSC", a.psc);
    set("Mesto", a.mesto);
    set("Tel", a.tel);
  }
  // Without a code, `Platba` gets the index as text: index 1 gives "1".
  if (c.payment >= 0) {
    set("ZpusobUhrady", c.payment_text);
    set("Platba", c.payment_code.empty() ? std::to_string(c.payment) : c.payment_code);
  }
  if (!c.order_code.empty()) set("KodObjednavky", c.order_code);
  if (!c.transport_code.empty()) {
    set("DopravaKod", c.transport_code);
    set("DopravaNazev", c.transport_name);
    set("DopravaDPH", c.transport_vat);
  }
  if (!c.delivery_line.empty()) set("UUID_L_PLAN", c.delivery_line);
  // An ASAP order carries no `Datum` or `Cas`.
  if (c.asap) {
    set("ASAP", "1");
  } else {
    set("Datum", c.date);
    set("Cas", c.time);
  }
  note = c.note;
}

}  // namespace mirvo::send

/*
 * Turns the supplier configuration, the customer profile and the run's modes into one plain
 * OrderSettings value. Most fields are the supplier's `Klient` values or flags read as they are.
 * Keys that a customer may also set go through EffectiveKlientValue, or through ProfileFirst,
 * where the profile's value wins over the supplier's. Numeric text is parsed with fallbacks, so an
 * empty or bad value leaves a usable default rather than an error.
 */
#include "order/order_settings.h"

#include "catalog/price_list_loader.h"
#include "config/customer_profile.h"
#include "config/modes.h"
#include "config/supplier_config.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

// Returns the supplier's value of `key`, or `fallback` when that value is empty; an unset
// `MinOdberField` thus gives "INT1".
std::string KlientOr(const config::SupplierConfig& supplier, std::string_view key,
                     std::string fallback) {
  std::string value = supplier.Klient(key);
  return value.empty() ? fallback : value;
}

// A profile key that the supplier may also set for everybody: the profile's value wins.
std::string ProfileFirst(const config::SupplierConfig& supplier,
                         const config::CustomerProfile& profile, std::string_view key) {
  std::string value = profile.Value(key);
  return value.empty() ? supplier.Klient(key) : value;
}

}  // namespace

OrderSettings OrderSettingsFrom(const config::SupplierConfig& supplier,
                                const config::CustomerProfile& profile,
                                const config::RunModes& modes) {
  OrderSettings s;
  s.dealer = modes.IsDealer();
  s.online = modes.online;
  s.hybrid_dealer = modes.hybrid_dealer;
  s.read_only_data = modes.browse_only;
  s.online_delivery_lines = supplier.KlientFlag("OnLineZavozoveLinky");
  s.multi_select = supplier.KlientFlag("MultiSelect");
  // The key is chosen by the dealer flag just set, so `dealer` must be filled before this line.
  s.stock_only =
      supplier.KlientFlag(s.dealer ? "ObjednatJenSklademDealer" : "ObjednatJenSklademKlient");
  s.not_orderable_text = supplier.Klient("HlaseniNelzeObjednat");
  s.no_stock_text = supplier.Klient("NeniSklademHlaseni");
  s.zero_price_text = supplier.Klient("NulCenaHlaska");
  s.forbid_duplicates = supplier.KlientFlag("ZakazatDuplikaciPolozky");
  s.variants_by_pictures = supplier.KlientFlag("PridatKObjednavceObrazky");
  s.move_after_add = supplier.KlientFlag("PosunPoPridani");
  s.minimum.active = config::EffectiveKlientValue("MinOdberNasobek", supplier, profile) == "1";
  s.minimum.minimum_field = KlientOr(supplier, "MinOdberField", "INT1");
  s.minimum.multiple_field = KlientOr(supplier, "NasobekField", "INT1");
  s.whole_packages_mode = profile.Integer("CelaBaleni");
  s.packaging_new_format = supplier.KlientFlag("VazPolNewFormat");
  s.fixed_packaging = supplier.KlientFlag("ObalyNaPevno");
  s.mena_kurz =
      text::ParseNumber(config::EffectiveKlientValue("MenaKurz", supplier, profile)).value_or(1);
  // An unparseable `MenaKurz` already gives 1, and a parsed 0 becomes 1 here, so the division by
  // `mena_kurz` for `CenaE` never divides by zero.
  if (s.mena_kurz == 0) s.mena_kurz = 1;
  s.customer_discount = s.dealer ? 0 : profile.Sleva();
  s.sdph_round_type = static_cast<int>(
      text::IntegerOrZero(config::EffectiveKlientValue("CenaSDPHZaokrSmer", supplier, profile)));
  const std::string places = config::EffectiveKlientValue("CenaSDPHZaokrMist", supplier, profile);
  // Only an empty value gives 2 places; a non-numeric text gives 0 places through IntegerOrZero.
  s.sdph_round_places = places.empty() ? 2 : static_cast<int>(text::IntegerOrZero(places));
  const int64_t price_change =
      text::IntegerOrZero(ProfileFirst(supplier, profile, "MenitCenuMinMax"));
  // Only the values 1 to 4 turn price changes on; for example 0 or 5 both leave them off.
  s.price_changes = price_change >= 1 && price_change <= 4;
  s.price_increase = ProfileFirst(supplier, profile, "NavysCenuX") == "1";
  s.margin_prices = supplier.KlientFlag("CenaMarzi");
  s.surcharges = profile.Surcharges() || supplier.KlientFlag("Prirazky");
  s.payment_discount = !profile.Value("SlevaZaZpusobUhrady").empty();
  s.note_length = supplier.KlientInteger("PoznPolDelka");
  // A dealer starts in band 1; until the order header sets a customer, no band is looked up for a
  // dealer.
  s.price_band = s.dealer ? 1 : catalog::KlientPriceBand(supplier, profile.Cenik());
  // Any `MenaDPH` other than "0", an empty one included, counts as prices with VAT.
  const bool vat = supplier.Klient("MenaDPH") != "0";
  s.computed_fields = catalog::ComputedFieldsFromConfig(supplier, modes.role, vat);
  return s;
}

}  // namespace mirvo::order

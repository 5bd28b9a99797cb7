/*
 * Builds the item dialog's settings once from the supplier's `Klient` section and the customer
 * profile. Four readers each fill one group of fields, in the order currency, quantity, labels and
 * extras, then the dealer tools. Some keys read the supplier alone, some the profile alone, and
 * some the effective value of both. Fields not read here, such as the online mode and the customer
 * discount, keep their struct defaults. ApplyPriceListState later overwrites the two settings that
 * depend on the loaded price list.
 */
#include "order/item_dialog_settings.h"

#include <algorithm>

#include "catalog/price_list_loader.h"
#include "config/customer_profile.h"
#include "config/supplier_config.h"
#include "config/values.h"
#include "tables/column_descriptions.h"
#include "text/ascii.h"

namespace mirvo::order {
namespace {

// An order line keeps at most this many characters of its note (`PolPoznamka`).
constexpr int kLineNoteSize = 100;

// Narrows the parsed integer to int, with `fallback` for values that do not parse.
int IntegerOf(const std::string& value, int fallback) {
  return static_cast<int>(config::ParseIntegerOr(value, fallback));
}

// Whether the price-list grid shows the stock column for the role.
bool GridShowsStock(const config::SupplierConfig& supplier, config::Role role) {
  const auto rule =
      role == config::Role::Dealer ? tables::ShowRule::Dealer : tables::ShowRule::Klient;
  const auto columns = tables::ShownColumns(
      tables::ParseColumnDescriptions(supplier.Section("Fields").Lines()), rule);
  return std::any_of(columns.begin(), columns.end(), [](const tables::GridColumn& c) {
    // A column description may carry "=" and more. Only the part before it, trimmed and compared
    // without case, must equal "ks": "KS = Stock" matches. Without "=", `find` gives npos and the
    // whole text is used.
    const std::string_view name = std::string_view(c.field).substr(0, c.field.find('='));
    return text::EqualsIgnoringAsciiCase(text::TrimAsciiBlanks(name), "ks");
  });
}

void ReadCurrency(const config::SupplierConfig& s, const config::CustomerProfile& p,
                  ItemDialogSettings& out) {
  auto effective = [&](std::string_view key) { return config::EffectiveKlientValue(key, s, p); };
  out.mena_kurz = config::ParseDecimalOr(effective("MenaKurz"), 1);
  // A zero rate is replaced by 1, since prices are divided by `mena_kurz` elsewhere in the dialog.
  if (out.mena_kurz == 0) out.mena_kurz = 1;
  out.mena_round_type = IntegerOf(effective("MenaZaokrSmer"), 0);
  out.mena_round_places = IntegerOf(effective("MenaZaokrMist"), 0);
  out.sdph_round_type = IntegerOf(effective("CenaSDPHZaokrSmer"), 0);
  out.sdph_round_places = IntegerOf(effective("CenaSDPHZaokrMist"), 2);
  // Empty values keep the struct defaults.
  if (std::string f = effective("MenaFormat"); !f.empty()) out.mena_format = f;
  if (std::string sym = effective("MenaSymbol"); !sym.empty()) out.mena_symbol = sym;
  out.mena_dph = config::ParseFlagOffOnlyZero(effective("MenaDPH"));
  out.prices_with_vat = s.KlientFlag("VychoziCena");
}

void ReadQuantity(const config::SupplierConfig& s, const config::CustomerProfile& p,
                  ItemDialogSettings& out) {
  // Reads `out.role` through IsDealer, so the role must be set before this reader runs.
  out.stock_only =
      s.KlientFlag(out.IsDealer() ? "ObjednatJenSklademDealer" : "ObjednatJenSklademKlient");
  out.stock_column = GridShowsStock(s, out.role);
  out.stock_message = s.Klient("NeniSklademHlaseni");
  out.minimum_message = s.Klient("MinMnozstviHlaseni");
  out.offer_one_piece = s.KlientFlag("Nabizet1Ks");
  out.offer_zero = s.KlientFlag("NabizetVseNa0");
  out.no_negative = s.KlientFlag("ZakazatMinusovaMnozstvi");
  out.whole_numbers = s.KlientFlag("MnozstviInt");
  // Only the exact text "1" turns this on, not any value a flag would accept.
  out.compact = s.Klient("PridatKObjednavce") == "1";
  out.third_unit = s.Klient("TretiJednotka");
  // Unlike its neighbours, this one takes the effective value of the supplier and the profile.
  out.min_and_multiple = config::ParseFlag(config::EffectiveKlientValue("MinOdberNasobek", s, p));
  if (std::string f = s.Klient("MinOdberField"); !f.empty()) out.min_field = f;
  if (std::string f = s.Klient("NasobekField"); !f.empty()) out.multiple_field = f;
  out.multiple_text_field = s.Klient("NasobekFieldStr");
  out.unit_after_minimum = s.KlientFlag("MJzaMOMaBaleni");
  out.offer_minimum = s.KlientFlag("NabizejMinOdber");
  out.discounts_by_code_only = s.KlientFlag("MnozstevniSlevyBezSkupiny");
  out.interval_minimum = s.KlientFlag("ZvlastniSoucetMinMnozstvi");
}

void ReadLabelsAndExtras(const config::SupplierConfig& s, const config::CustomerProfile& p,
                         ItemDialogSettings& out) {
  out.note_visible = s.KlientFlag("PoznamkaNaPolozku");
  const int limit = IntegerOf(s.Klient("PoznPolDelka"), 0);
  // A limit is capped at the line's 100 characters: 250 gives 100 and 40 gives 40. Zero, negative
  // or unparsable values give 100.
  out.note_limit = limit > 0 ? std::min(limit, kLineNoteSize) : kLineNoteSize;
  out.show_original_price = s.KlientFlag("ZobrazitPuvodniCenu");
  out.show_stock_price = IntegerOf(config::EffectiveKlientValue("ZobrazSkladCenu", s, p), 0);
  std::string caption = s.Klient("ZobrazSkladCenuCap");
  // The supplier's caption comes first, then the profile's; when both are empty the default stays.
  if (caption.empty()) caption = p.Value("ZobrazSkladCenuCap");
  if (!caption.empty()) out.stock_price_caption = caption;
  out.purchase_capped_by_offer = s.KlientFlag("ZmenaNCCenyZaklad");
  out.surcharges = p.Surcharges();
  out.guard_surcharges = p.Flag("HlidatPrirazky");
  out.surcharge_exempt_field = s.Klient("NeHlidatPrirazky");
  // On when the profile value is present and not "0".
  out.payment_discount =
      !p.Value("SlevaZaZpusobUhrady").empty() && p.Value("SlevaZaZpusobUhrady") != "0";
  out.tablet = p.Flag("StylTablet");
  out.tablet_keypad = p.Flag("StylTabletKlavesnice");
  out.tablet_plus_minus = p.Flag("StylTabletPlusMinutBut");
  out.calculator_value = s.Klient("UdajDoKalkulacky");
}

void ReadDealer(const config::SupplierConfig& s, const config::CustomerProfile& p,
                DealerPriceSettings& d) {
  d.max_discount = config::ParseDecimalOr(config::EffectiveKlientValue("DealerMaxSleva", s, p), 0);
  d.percent_field = s.KlientFlag("DealerSlevaVProcentech");
  d.min_price_check = s.KlientFlag("KontrolaMinCeny");
  if (std::string f = s.Klient("KontrolaMinCenyFN"); !f.empty()) d.min_price_field = f;
  d.min_price_own_field = s.KlientFlag("KontrolaMinCenyVl");
  d.cap_min_to_purchase = s.KlientFlag("VetsiMinCenaNaNC");
  d.raise_min_to_purchase = s.KlientFlag("MensiMinCenaNaNC");
  d.table_step = config::ParseDecimalOr(s.Klient("TabulkaSlev"), 0);
  d.table_rows = IntegerOf(s.Klient("TabulkaSlevPocet"), 0);
  d.table_type = IntegerOf(s.Klient("TabulkaSlevTyp"), 0);
  d.limited_change = IntegerOf(p.Value("MenitCenuMinMax"), 0);
  d.limited_change_confirm = p.Flag("MenitCenuMinMaxTrue");
  d.price_increase = p.Flag("NavysCenuX");
  d.profit = s.KlientFlag("ZobrazitZiskDealer");
  // The share is taken from the profile, then from the supplier, then 30. A value of 0 or less
  // falls through to the next source: profile 0 and supplier 25 give 25.
  double share = p.Decimal("ZobrazitZiskDealerProcent", 0);
  if (share <= 0) share = s.KlientDecimal("ZobrazitZiskDealerProcent", 0);
  d.profit_share = share > 0 ? share : 30;
  const int type = IntegerOf(s.Klient("TypVypoctuZiskDealer"), 1);
  // 0 or less becomes type 1.
  d.profit_type = type <= 0 ? 1 : type;
  d.profit_deduction = s.KlientDecimal("ZobrazitZiskDealerOdpocetPred", 0);
  d.profit_places = IntegerOf(s.Klient("PocetMistVysledkuZiskDealer"), 2);
  if (std::string f = s.Klient("FormatVysledkuZiskDealer"); !f.empty()) d.profit_format = f;
  d.profit_purchase_panel = s.KlientFlag("ZobrazitZiskDealerNC");
  d.profit_hidden = s.KlientFlag("SchovejZiskNC");
  d.margin_mode = s.KlientFlag("CenaMarzi");
}

}  // namespace

ItemDialogSettings ItemDialogSettingsFrom(const config::SupplierConfig& supplier,
                                          const config::CustomerProfile& profile,
                                          config::Role role) {
  ItemDialogSettings out;
  // The role is set before the readers because ReadQuantity depends on it.
  out.role = role;
  ReadCurrency(supplier, profile, out);
  ReadQuantity(supplier, profile, out);
  ReadLabelsAndExtras(supplier, profile, out);
  ReadDealer(supplier, profile, out.dealer);
  return out;
}

void ApplyPriceListState(const catalog::PriceListState& state, ItemDialogSettings& settings) {
  // Overwrites just these two fields, whatever they held before; everything else is left as it
  // was.
  settings.quantity_discounts = state.quantity_discounts_present;
  settings.dealer.customer_min_prices = state.min_prices_checked;
}

}  // namespace mirvo::order

// What the item dialog and the sales representative's price tools read from the supplier's
// configuration (section `Klient`) and the customer profile, decided once per dialog. Tests fill
// the struct directly; the program reads it with ItemDialogSettingsFrom.
#pragma once

#include <string>

#include "config/modes.h"

namespace mirvo::config {
class SupplierConfig;
class CustomerProfile;
}  // namespace mirvo::config

namespace mirvo::catalog {
struct PriceListState;
}  // namespace mirvo::catalog

namespace mirvo::order {

// The sales representative's price tools (dealer panel, minimum prices, tables, limited price
// change, profit).
struct DealerPriceSettings {
  double max_discount = 0;                // profile `DealerMaxSleva` (the panel needs it above 0)
  bool percent_field = false;             // `DealerSlevaVProcentech`
  bool min_price_check = false;           // `KontrolaMinCeny`
  std::string min_price_field = "NCena";  // `KontrolaMinCenyFN`
  bool min_price_own_field = false;       // `KontrolaMinCenyVl`
  bool customer_min_prices = false;       // `KontrolaMinCenyOdb` and Data/MinCeny.dez loaded
  bool cap_min_to_purchase = false;       // `VetsiMinCenaNaNC`
  bool raise_min_to_purchase = false;     // `MensiMinCenaNaNC`
  // Discount and margin tables: step a (`TabulkaSlev`), rows n (`TabulkaSlevPocet`), type
  // (`TabulkaSlevTyp`: 0 margins, 1 discounts).
  double table_step = 0;
  int table_rows = 0;
  int table_type = 0;
  // Limited price change: profile `MenitCenuMinMax` (1-4), `MenitCenuMinMaxTrue`, `NavysCenuX`.
  int limited_change = 0;
  bool limited_change_confirm = false;
  bool price_increase = false;
  // Profit display.
  bool profit = false;          // `ZobrazitZiskDealer`
  double profit_share = 30;     // `ZobrazitZiskDealerProcent` (profile, else `Klient`, else 30)
  int profit_type = 1;          // `TypVypoctuZiskDealer` (≤ 0 counts as 1)
  double profit_deduction = 0;  // `ZobrazitZiskDealerOdpocetPred`
  int profit_places = 2;        // `PocetMistVysledkuZiskDealer`
  std::string profit_format = "%s";    // `FormatVysledkuZiskDealer`
  bool profit_purchase_panel = false;  // `ZobrazitZiskDealerNC`
  bool profit_hidden = false;          // `SchovejZiskNC`
  bool margin_mode = false;            // `CenaMarzi`
};

struct ItemDialogSettings {
  config::Role role = config::Role::Klient;
  bool online = false;
  // Currency: the price list's prices divided by `MenaKurz` are what the user sees; converted
  // prices are rounded by `MenaZaokrSmer` / `MenaZaokrMist`, prices with VAT by
  // `CenaSDPHZaokrSmer` / `CenaSDPHZaokrMist`.
  double mena_kurz = 1;
  int mena_round_type = 0;
  int mena_round_places = 0;
  int sdph_round_type = 0;
  int sdph_round_places = 2;
  std::string mena_format = ",0.00;-,0.00";  // `MenaFormat`
  std::string mena_symbol = "Kc";            // `MenaSymbol`
  bool mena_dph = true;                      // `MenaDPH` (off only when "0")
  bool prices_with_vat = false;              // `VychoziCena`: prices are typed and shown with VAT
  double customer_discount = 0;              // the customer's general discount in percent
  // Stock.
  bool stock_only = false;      // `ObjednatJenSklademDealer` / `ObjednatJenSklademKlient`
  bool stock_column = false;    // the price-list grid shows the `ks` column
  std::string stock_message;    // `NeniSklademHlaseni`
  std::string minimum_message;  // `MinMnozstviHlaseni`
  // Quantity.
  bool offer_one_piece = false;         // `Nabizet1Ks`
  bool offer_zero = false;              // `NabizetVseNa0`
  bool no_negative = false;             // `ZakazatMinusovaMnozstvi`
  bool whole_numbers = false;           // `MnozstviInt`
  bool compact = false;                 // `PridatKObjednavce` = "1"
  std::string third_unit;               // `TretiJednotka`
  bool min_and_multiple = false;        // `MinOdberNasobek`
  std::string min_field = "INT1";       // `MinOdberField`
  std::string multiple_field = "INT1";  // `NasobekField`
  std::string multiple_text_field;      // `NasobekFieldStr`
  bool unit_after_minimum = false;      // `MJzaMOMaBaleni`
  bool offer_minimum = false;           // `NabizejMinOdber`
  // Quantity discounts: `SlevaData` loaded with at least one row.
  bool quantity_discounts = false;
  bool discounts_by_code_only = false;  // `MnozstevniSlevyBezSkupiny`
  bool interval_minimum = false;        // `ZvlastniSoucetMinMnozstvi`
  // Note.
  bool note_visible = false;  // `PoznamkaNaPolozku`
  int note_limit = 100;       // `PoznPolDelka` (at most what an order line holds)
  // Labels.
  bool show_original_price = false;                 // `ZobrazitPuvodniCenu` (dealers)
  int show_stock_price = 0;                         // `ZobrazSkladCenu` 1 or 2
  std::string stock_price_caption = "Sklad. cena";  // `ZobrazSkladCenuCap`
  bool purchase_capped_by_offer = false;            // `ZmenaNCCenyZaklad`
  // Surcharges (profile `Prirazky`, `HlidatPrirazky`; `NeHlidatPrirazky`).
  bool surcharges = false;
  bool guard_surcharges = false;
  std::string surcharge_exempt_field;
  bool payment_discount = false;  // profile `SlevaZaZpusobUhrady`
  // Tablet style (profile).
  bool tablet = false;             // `StylTablet`
  bool tablet_keypad = false;      // `StylTabletKlavesnice`
  bool tablet_plus_minus = false;  // `StylTabletPlusMinutBut`
  std::string calculator_value;    // `UdajDoKalkulacky`

  DealerPriceSettings dealer;

  bool IsDealer() const { return role == config::Role::Dealer; }
};

// Every setting the configuration and the profile decide. What comes from the loaded price list
// (ApplyPriceListState), the customer's discount (`customer_discount`) and the online mode are
// left for the caller.
ItemDialogSettings ItemDialogSettingsFrom(const config::SupplierConfig& supplier,
                                          const config::CustomerProfile& profile,
                                          config::Role role);

// What the last price-list load decided: quantity discounts are in force when Data/mnslevy.dez
// loaded with a row; customer minimum prices when Data/MinCeny.dez loaded (without the file the
// setting is off).
void ApplyPriceListState(const catalog::PriceListState& state, ItemDialogSettings& settings);

}  // namespace mirvo::order

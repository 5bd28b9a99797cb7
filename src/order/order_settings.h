// What the order's actions read from the supplier configuration, the customer profile and the
// run's modes, decided in one place so that the actions (and the tests) work from plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/field_expression.h"
#include "order/order_quantities.h"

namespace mirvo::config {
class SupplierConfig;
class CustomerProfile;
struct RunModes;
}  // namespace mirvo::config

namespace mirvo::order {

struct OrderSettings {
  bool dealer = false;
  bool online = false;                 // working against the supplier's live data
  bool hybrid_dealer = false;          // `HybridDealer`
  bool read_only_data = false;         // the data folder is read-only (browse-only mode)
  bool online_delivery_lines = false;  // `OnLineZavozoveLinky`
  bool multi_select = false;           // `MultiSelect`
  // `ObjednatJenSklademDealer` for a dealer, `ObjednatJenSklademKlient` for a customer.
  bool stock_only = false;
  std::string not_orderable_text;     // `HlaseniNelzeObjednat`
  std::string no_stock_text;          // `NeniSklademHlaseni`
  std::string zero_price_text;        // `NulCenaHlaska`
  bool forbid_duplicates = false;     // `ZakazatDuplikaciPolozky`
  bool variants_by_pictures = false;  // `PridatKObjednavceObrazky`
  bool move_after_add = false;        // `PosunPoPridani`
  MinimumRule minimum;                // `MinOdberNasobek`, `MinOdberField`, `NasobekField`
  int64_t whole_packages_mode = 0;    // `CelaBaleni` of the customer
  bool packaging_new_format = false;  // `VazPolNewFormat`
  bool fixed_packaging = false;       // `ObalyNaPevno`
  double mena_kurz = 1;               // `MenaKurz`, never 0
  double customer_discount = 0;       // the customer's discount in percent
  int sdph_round_type = 0;            // `CenaSDPHZaokrSmer`
  int sdph_round_places = 2;          // `CenaSDPHZaokrMist`
  bool price_changes = false;         // `MenitCenuMinMax` 1 to 4
  bool price_increase = false;        // `NavysCenuX`
  bool margin_prices = false;         // `CenaMarzi`
  bool surcharges = false;            // `Prirazky`
  bool payment_discount = false;      // the profile's `SlevaZaZpusobUhrady` is set
  int64_t note_length = 0;            // `PoznPolDelka`; 0: only the field's 100 characters
  std::string customer_id;  // whose surcharges apply: the dealer's customer, empty for a Klient
  int price_band = 1;       // `PriceBand`, for a dealer's packaging prices
  // The computed columns of the grid description (`Fields`), evaluated on every posted line.
  std::vector<catalog::ComputedField> computed_fields;
};

// The settings of a run. The online state, the dealer's customer and its discount and band come
// with features that set them (the online mode, the order header); until then a dealer works
// without a customer: no discount, the first band, no surcharges of a customer.
OrderSettings OrderSettingsFrom(const config::SupplierConfig& supplier,
                                const config::CustomerProfile& profile,
                                const config::RunModes& modes);

}  // namespace mirvo::order

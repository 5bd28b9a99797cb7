// What the item dialog reads from the supplier's configuration and the customer profile.
#include "order/item_dialog_settings.h"

#include <gtest/gtest.h>

#include "catalog/price_list_loader.h"
#include "config/customer_profile.h"
#include "config/supplier_config.h"
#include "tables/ini_string_list.h"
#include "text/fields.h"

namespace mirvo::order {
namespace {

// Builds a supplier configuration from literal INI lines, so each test states exactly the keys it
// depends on and every other key takes the loader's default.
config::SupplierConfig Supplier(std::vector<std::string> lines) {
  config::SupplierConfig config;
  config.LoadFromList(tables::TINIStringList(std::move(lines)));
  return config;
}

// Builds a customer profile the same way; an empty list gives a profile that overrides nothing.
config::CustomerProfile Profile(std::vector<std::string> lines) {
  config::CustomerProfile profile;
  profile.LoadFromList(tables::TINIStringList(std::move(lines)));
  return profile;
}

// A bare "[Klient]" section with no keys, read for the customer role, so each value checked below
// is the fallback that ItemDialogSettingsFrom uses.
TEST(ItemDialogSettings, DefaultsOfAnEmptyConfiguration) {
  const ItemDialogSettings s =
      ItemDialogSettingsFrom(Supplier({"[Klient]"}), Profile({}), config::Role::Klient);
  EXPECT_EQ(s.mena_kurz, 1);
  EXPECT_EQ(s.mena_format, ",0.00;-,0.00");
  EXPECT_EQ(s.mena_symbol, "Kc");
  EXPECT_TRUE(s.mena_dph);
  EXPECT_EQ(s.sdph_round_places, 2);
  EXPECT_EQ(s.note_limit, 100);
  EXPECT_EQ(s.min_field, "INT1");
  EXPECT_EQ(s.stock_price_caption, "Sklad. cena");
  EXPECT_EQ(s.dealer.min_price_field, "NCena");
  EXPECT_EQ(s.dealer.profit_share, 30);
  EXPECT_EQ(s.dealer.profit_type, 1);
  EXPECT_EQ(s.dealer.profit_format, "%s");
  EXPECT_FALSE(s.stock_column);
}

TEST(ItemDialogSettings, KeysAndTheProfilesOverrides) {
  // Field definitions separate their parts with text::kPilcrow, so the Field lines are built by
  // concatenation rather than written as single literals.
  const std::string p(text::kPilcrow);
  const auto supplier = Supplier({
      "[Klient]",
      "MenaKurz=25",
      "MenaSymbol=EUR",
      "MenaDPH=0",
      "ObjednatJenSklademDealer=1",
      "PoznPolDelka=250",
      "TretiJednotka=Paleta %s",
      "DealerMaxSleva=10",
      "TypVypoctuZiskDealer=0",
      "ZobrazitZiskDealerProcent=40",
      "NeHlidatPrirazky=INT2",
      "[Fields]",
      "FieldCount=2",
      "Field1=Nazev" + p + "Název" + p + "200" + p + "1" + p + "1",
      "Field2=ks" + p + "Skladem" + p + "60" + p + "0" + p + "1",
  });
  // The profile repeats MenaSymbol and DealerMaxSleva from the supplier with other values, which
  // shows which side wins; its other keys are ones the supplier does not give at all.
  const auto profile = Profile({"DealerMaxSleva=15", "MenaSymbol=Kč", "Prirazky=1",
                                "HlidatPrirazky=1", "MenitCenuMinMax=2", "StylTablet=1"});
  const ItemDialogSettings dealer = ItemDialogSettingsFrom(supplier, profile, config::Role::Dealer);
  EXPECT_EQ(dealer.mena_kurz, 25);
  EXPECT_EQ(dealer.mena_symbol, "Kč");        // the profile's value wins
  EXPECT_EQ(dealer.dealer.max_discount, 15);  // ... here too
  EXPECT_FALSE(dealer.mena_dph);
  EXPECT_TRUE(dealer.stock_only);
  EXPECT_TRUE(dealer.stock_column);   // shown to a dealer
  // The supplier asks for PoznPolDelka=250, yet note_limit stays at 100, the same value the empty
  // configuration gives.
  EXPECT_EQ(dealer.note_limit, 100);  // no more than an order line holds
  EXPECT_EQ(dealer.third_unit, "Paleta %s");
  // TypVypoctuZiskDealer=0 still yields profit_type 1, the default, while
  // ZobrazitZiskDealerProcent=40 replaces the default share of 30.
  EXPECT_EQ(dealer.dealer.profit_type, 1);
  EXPECT_EQ(dealer.dealer.profit_share, 40);
  EXPECT_TRUE(dealer.surcharges);
  EXPECT_TRUE(dealer.guard_surcharges);
  EXPECT_EQ(dealer.surcharge_exempt_field, "INT2");
  EXPECT_EQ(dealer.dealer.limited_change, 2);
  EXPECT_TRUE(dealer.tablet);

  // The same supplier and profile read for the customer role: ObjednatJenSklademDealer does not
  // set stock_only here.
  const ItemDialogSettings customer =
      ItemDialogSettingsFrom(supplier, profile, config::Role::Klient);
  EXPECT_FALSE(customer.stock_only);    // the customer's own key is not set
  EXPECT_FALSE(customer.stock_column);  // not shown to a customer
}

TEST(ItemDialogSettings, WhatThePriceListLoaded) {
  ItemDialogSettings s;
  catalog::PriceListState state;
  state.quantity_discounts_present = true;
  // ApplyPriceListState works on settings that are already built and takes no configuration, only
  // what the price list's loading found.
  state.min_prices_checked = false;  // KontrolaMinCenyOdb on, but no Data/MinCeny.dez
  // Set to true beforehand so the test shows ApplyPriceListState switching it off when the
  // minimum-price check was not done.
  s.dealer.customer_min_prices = true;
  ApplyPriceListState(state, s);
  EXPECT_TRUE(s.quantity_discounts);
  EXPECT_FALSE(s.dealer.customer_min_prices);
}

}  // namespace
}  // namespace mirvo::order

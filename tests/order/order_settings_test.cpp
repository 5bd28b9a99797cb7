// What the order reads from the supplier configuration, the customer profile and the run's
// modes: the role's own keys, the profile's overrides and the defaults.
#include "order/order_settings.h"

#include <gtest/gtest.h>

#include "config/customer_profile.h"
#include "config/modes.h"
#include "config/supplier_config.h"

namespace mirvo::order {
namespace {

// Builds a supplier configuration whose given lines all sit under a "[Klient]" section header, so
// each test only lists the keys it needs.
config::SupplierConfig Supplier(std::vector<std::string> klient_lines) {
  std::vector<std::string> lines{"[Klient]"};
  lines.insert(lines.end(), klient_lines.begin(), klient_lines.end());
  config::SupplierConfig supplier;
  supplier.LoadFromList(tables::TINIStringList(std::move(lines)));
  return supplier;
}

// Unlike `Supplier`, the profile's lines are loaded as given, with no section header put before
// them.
config::CustomerProfile Profile(std::vector<std::string> lines) {
  config::CustomerProfile profile;
  profile.LoadFromList(tables::TINIStringList(std::move(lines)));
  return profile;
}

// With no keys anywhere the settings fall back to their defaults: rate 1, VAT rounding to 2
// places, "INT1" for both minimum fields and price band 1.
TEST(OrderSettingsTest, DefaultsWithoutAnyKey) {
  const OrderSettings s = OrderSettingsFrom(Supplier({}), Profile({}), config::RunModes{});
  EXPECT_FALSE(s.dealer);
  EXPECT_FALSE(s.stock_only);
  EXPECT_FALSE(s.minimum.active);
  EXPECT_EQ(s.minimum.minimum_field, "INT1");
  EXPECT_EQ(s.minimum.multiple_field, "INT1");
  EXPECT_EQ(s.mena_kurz, 1);
  EXPECT_EQ(s.sdph_round_type, 0);
  EXPECT_EQ(s.sdph_round_places, 2);
  EXPECT_FALSE(s.price_changes);
  EXPECT_EQ(s.note_length, 0);
  EXPECT_EQ(s.price_band, 1);
}

// Both roles' keys are present, and the run's role picks which one is read: the default role reads
// the "Klient" key (1, so true), the dealer role reads the "Dealer" key (0, so false).
TEST(OrderSettingsTest, StockOnlyIsTheRolesOwnKey) {
  const auto supplier = Supplier({"ObjednatJenSklademKlient=1", "ObjednatJenSklademDealer=0"});
  config::RunModes modes;
  EXPECT_TRUE(OrderSettingsFrom(supplier, Profile({}), modes).stock_only);
  modes.role = config::Role::Dealer;
  EXPECT_FALSE(OrderSettingsFrom(supplier, Profile({}), modes).stock_only);
  EXPECT_TRUE(
      OrderSettingsFrom(Supplier({"ObjednatJenSklademDealer=1"}), Profile({}), modes).stock_only);
}

// The profile's "2,5" is read with a decimal comma and replaces the supplier's 25. The profile's 3
// turns price changes on over the supplier's 0. Keys the profile lacks, such as the rounding
// places and the note length, come from the supplier.
TEST(OrderSettingsTest, TheProfileOverridesWhereItMay) {
  const auto supplier = Supplier({"MenaKurz=25", "CenaSDPHZaokrMist=1", "MinOdberField=INT2",
                                  "MenitCenuMinMax=0", "PoznPolDelka=40", "VazPolNewFormat=1"});
  const auto profile = Profile({"MenaKurz=2,5", "MinOdberNasobek=1", "MenitCenuMinMax=3",
                                "Sleva=12", "SlevaZaZpusobUhrady=5¶10", "CelaBaleni=2"});
  const OrderSettings s = OrderSettingsFrom(supplier, profile, config::RunModes{});
  EXPECT_EQ(s.mena_kurz, 2.5);
  EXPECT_EQ(s.sdph_round_places, 1);
  EXPECT_TRUE(s.minimum.active);  // "1" in either
  EXPECT_EQ(s.minimum.minimum_field, "INT2");
  EXPECT_TRUE(s.price_changes);
  EXPECT_EQ(s.customer_discount, 12);
  EXPECT_TRUE(s.payment_discount);
  EXPECT_EQ(s.whole_packages_mode, 2);
  EXPECT_EQ(s.note_length, 40);
  EXPECT_TRUE(s.packaging_new_format);
}

// A dealer browsing without a chosen customer ignores the profile's discount of 12, and the browse
// mode makes the data read-only.
TEST(OrderSettingsTest, ADealerHasNoCustomerDiscountUntilACustomerIsChosen) {
  config::RunModes modes;
  modes.role = config::Role::Dealer;
  modes.browse_only = true;
  const OrderSettings s = OrderSettingsFrom(Supplier({}), Profile({"Sleva=12"}), modes);
  EXPECT_TRUE(s.dealer);
  EXPECT_EQ(s.customer_discount, 0);
  EXPECT_TRUE(s.read_only_data);
}

}  // namespace
}  // namespace mirvo::order

// The settings the price list is loaded with, from the supplier configuration and the profile:
// the Klient's price band and the configured columns.
#include <gtest/gtest.h>

#include "catalog/price_list_loader.h"
#include "config/customer_profile.h"
#include "config/supplier_config.h"

namespace mirvo::catalog {
namespace {

config::SupplierConfig Supplier(std::vector<std::string> lines) {
  config::SupplierConfig supplier;
  supplier.LoadFromList(tables::TINIStringList(std::move(lines)));
  return supplier;
}

TEST(PriceListSettingsTest, KlientPriceBandFromThePriceListNames) {
  const auto supplier =
      Supplier({"[NazvyCeniku]", "Cenik1=Zakladni", "Cenik2=VO", "Cenik3=Partner"});
  // "VO.cen" matches the second price list name, so the band is 2; the next line shows that case
  // is ignored in both the name and the extension.
  EXPECT_EQ(KlientPriceBand(supplier, "VO.cen"), 2);
  EXPECT_EQ(KlientPriceBand(supplier, "partner.CEN"), 3);
  EXPECT_EQ(KlientPriceBand(supplier, "Jiny.cen"), 4);  // names tried plus one
  // A configuration with no names falls back to zero names plus one, which is band 1.
  EXPECT_EQ(KlientPriceBand(Supplier({}), "VO.cen"), 1);
}

TEST(PriceListSettingsTest, ComputedFieldsFollowRoleOrderGridAndVat) {
  const auto supplier = Supplier({
      "[Fields]",
      "FieldCount=6",
      "Field1=Text4=IF(%DPH%>0;1;2);ROUNDXDEC;0;2¶Vzorec¶50¶1¶0¶0",
      "Field2=Text5=%Cena%*2¶Dealer¶50¶0¶1¶0",
      "Field3=Text6=%Cena%*3¶Objednavka¶50¶0¶0¶1",
      "Field4=SDPH=%Cena%*1,21¶S DPH¶50¶1¶1¶1",
      "Field5=Nazev¶Název¶200¶1¶1¶1",
      "Field6=Text7=1¶Skryty¶50¶0¶0¶0",
  });
  // Klient gets Text4 and Text6 from their flags, and SDPH because the VAT argument is true. Nazev
  // has no expression after its target and Skryty sets no flag, so neither comes back. The order
  // follows the field numbers.
  auto klient = ComputedFieldsFromConfig(supplier, config::Role::Klient, true);
  ASSERT_EQ(klient.size(), 3u);
  EXPECT_EQ(klient[0].target, "Text4");
  // The expression is everything after the target's equals sign up to the first pilcrow, with its
  // semicolons kept.
  EXPECT_EQ(klient[0].expression, "IF(%DPH%>0;1;2);ROUNDXDEC;0;2");
  EXPECT_EQ(klient[1].target, "Text6");
  EXPECT_EQ(klient[2].target, "SDPH");
  // SDPH is flagged for Dealer too, but it is left out because the VAT argument is false.
  auto dealer = ComputedFieldsFromConfig(supplier, config::Role::Dealer, false);
  ASSERT_EQ(dealer.size(), 2u);
  EXPECT_EQ(dealer[0].target, "Text5");
  EXPECT_EQ(dealer[1].target, "Text6");
}

TEST(PriceListSettingsTest, KlientSettingsFromSupplierAndProfile) {
  const auto supplier = Supplier({"[Klient]", "MenaDPH=0", "MenaKurz=25", "CenaSDPHZaokrSmer=3",
                                  "CenaSDPHZaokrMist=1", "TypObrazku=png", "Prirazky=1",
                                  "SchovatVarianty=A;B", "[NazvyCeniku]", "Cenik1=X"});
  config::CustomerProfile profile;
  profile.LoadFromList(
      tables::TINIStringList({"Sleva=12,5", "CenyVDB=1", "Cenik=X.cen", "MenaKurz=2"}));
  // MenaDPH=0 means no VAT. The profile's "12,5" with a decimal comma reads as 12.5, and its Cenik
  // "X.cen" matches Cenik1, which gives band 1.
  const PriceListSettings s = KlientPriceListSettings(supplier, profile);
  EXPECT_FALSE(s.vat_applies);
  EXPECT_EQ(s.customer_discount, 12.5);
  EXPECT_EQ(s.mena_kurz, 2);  // the profile's value wins
  EXPECT_EQ(s.sdph_round_type, 3);
  EXPECT_EQ(s.sdph_round_places, 1);
  EXPECT_EQ(s.price_band, 1);
  EXPECT_TRUE(s.customer_prices);
  // The configured "png" comes back with a leading dot.
  EXPECT_EQ(s.picture_extension, ".png");
  EXPECT_TRUE(s.surcharges);
  EXPECT_EQ(s.hidden_variants, "A;B");
}

}  // namespace
}  // namespace mirvo::catalog

// The order's totals: the classes of lines and the packaging toggle, the order discount's
// interval edges in its three scopes, free transport, rounding of the amount to pay, the caption's
// plurals, a foreign currency, the payment-method discount, the commission, repricing, and the
// session recomputing the totals on every change; the chosen transport method, the points of the
// rules the lines name, the profit row and the planned offtake.
#include "order/order_totals.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/customer_profile.h"
#include "config/modes.h"
#include "config/supplier_config.h"
#include "order/order_transport.h"
#include "order_fixture.h"

namespace mirvo::order::testing {
namespace {

struct Line {
  double cena = 0;
  double cena_e = -1;  // -1: the same as `Cena`
  double ks = 1;
  double dph = 0;
  int ne_sleva = 0;
  int zvlastni = 0;
  int je_obal = 0;
  int odmena = 0;
  int64_t id_obalu = 0;
  double n_cena = 0;
  int64_t int1 = 0;
  std::optional<double> base = std::nullopt;  // `CenaPredPrirazkou`
};

class TotalsTest : public OrderFixture {
 protected:
  void AddLine(const Line& l) {
    tables::MemTable& t = obj();
    ASSERT_TRUE(t.Append().ok());
    auto set = [&](std::string_view field, tables::Value value) {
      ASSERT_TRUE(t.SetValue(field, value).ok()) << field;
    };
    set("EAN", "E" + std::to_string(t.TotalRowCount()));
    set("Cena", l.cena);
    set("CenaE", l.cena_e < 0 ? l.cena : l.cena_e);
    set("ks", l.ks);
    set("DPH", l.dph);
    set("NeSleva", int64_t{l.ne_sleva});
    set("ZvlastniSoucet", int64_t{l.zvlastni});
    set("JeObal", int64_t{l.je_obal});
    set("Odmena", int64_t{l.odmena});
    if (l.id_obalu != 0) set("ID_Obalu", l.id_obalu);
    set("NCena", l.n_cena);
    set("INT1", l.int1);
    if (l.base) set("CenaPredPrirazkou", *l.base);
    ASSERT_TRUE(t.Post().ok());
  }
  OrderTotals Recalc(bool packaging_on = true) {
    return RecalcOrder(obj(), s_, messages_, packaging_on);
  }
  static std::vector<DiscountInterval> Intervals(std::initializer_list<std::string_view> texts) {
    std::vector<DiscountInterval> out;
    for (std::string_view t : texts) out.push_back(ParseDiscountInterval(t));
    return out;
  }

  TotalsSettings s_ = [] {
    TotalsSettings s;
    s.round_places = 2;
    s.mena_format_s = "0.00";
    return s;
  }();
};

TEST_F(TotalsTest, LineClassesAndThePackagingToggle) {
  s_.customer_discount = 10;
  s_.special_groups = 1;
  s_.special_names = "Vratné obaly";
  s_.packaging_row = true;
  AddLine({.cena = 100, .cena_e = 90, .ks = 2, .dph = 21});                // item: 180
  AddLine({.cena = 50, .ks = 1, .dph = 21, .ne_sleva = 1});                // not discounted: 50
  AddLine({.cena = 10, .cena_e = 9, .ks = 3, .dph = 10, .zvlastni = 1});   // special: 27
  AddLine({.cena = 5, .cena_e = 4.5, .ks = 4, .dph = 21, .je_obal = 1});   // packaging: 18
  AddLine({.cena = 12.25, .ks = 2, .dph = 21, .ne_sleva = 1, .odmena = 1});  // reward: 24.5

  struct Case {
    bool packaging_on;
    double display_net, display_vat;
    bool obaly_visible;
  };
  for (const Case& c : {Case{true, 275, 54.78, true}, Case{false, 257, 51, false}}) {
    SCOPED_TRACE(c.packaging_on);
    const OrderTotals t = Recalc(c.packaging_on);
    EXPECT_EQ(t.lines, 5u);
    EXPECT_DOUBLE_EQ(t.quantity, 12);
    EXPECT_DOUBLE_EQ(t.items_net, 230);
    EXPECT_DOUBLE_EQ(t.packaging_net, 18);
    EXPECT_DOUBLE_EQ(t.special_net, 27);
    EXPECT_NEAR(t.special_vat, 2.7, 1e-9);
    ASSERT_EQ(t.groups.size(), 1u);
    EXPECT_EQ(t.groups[0].caption, "Vratné obaly");
    EXPECT_DOUBLE_EQ(t.groups[0].net, 27);
    // The reward is paid with points (24.5 rounds half to even) and no money sum holds it;
    // packaging counts in all-net and in "Obaly" whatever the toggle says.
    EXPECT_DOUBLE_EQ(t.points_spent, 24);
    EXPECT_DOUBLE_EQ(t.all_net, 275);
    EXPECT_DOUBLE_EQ(t.obaly.value, 18);
    EXPECT_EQ(t.obaly.visible, c.obaly_visible);
    EXPECT_NEAR(t.display_net, c.display_net, 1e-9);
    EXPECT_NEAR(t.display_vat, c.display_vat, 1e-9);
    EXPECT_NEAR(t.k_uhrade.value, c.display_net + c.display_vat, 1e-9);
    EXPECT_EQ(t.bez_dph.Text(), "230,00");
    EXPECT_EQ(t.caption, "Objednávka (5 položek, 12 ks)");
  }
}

TEST_F(TotalsTest, OrderDiscountIntervalEdgesInEachScope) {
  struct Case {
    int scope;
    double item, special;
    int interval;
    double display_net;
    std::string hint;
  };
  const std::string missing = "Na slevu 5 % Vám chybí 0,01 (Interval od 1000,00 výše).\r";
  const std::string top = "Dosáhli jste na nejvyšší slevu 5 %.";
  const std::vector<Case> cases = {
      {0, 999.99, 0, 1, 999.99, missing},
      {0, 1000, 0, 2, 950, top},
      {0, 1e6, 0, 2, 950000, top},  // no upper bound
      // Everything but the special sum is discounted, from the items' net.
      {1, 999.99, 200, 1, 1199.99, missing},
      {1, 1000, 200, 2, 1150, top},
      // Only the special sum is discounted, from its own net.
      {2, 200, 999.99, 1, 1199.99, "Na slevu 5 % Vám chybí 800,00 (Interval od 1000,00 výše).\r"},
      {2, 200, 1000, 2, 1150, "Na slevu 5 % Vám chybí 800,00 (Interval od 1000,00 výše).\r"},
  };
  s_.intervals = Intervals({"0;1000;0", "1000;*;5"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scope) + " " + std::to_string(c.item) + " " +
                 std::to_string(c.special));
    obj().EmptyTable();
    s_.discount_scope = c.scope;
    AddLine({.cena = c.item});
    if (c.special > 0) AddLine({.cena = c.special, .zvlastni = 1});
    const OrderTotals t = Recalc();
    EXPECT_EQ(t.discount_interval, c.interval);
    EXPECT_NEAR(t.display_net, c.display_net, 1e-6);
    EXPECT_NEAR(t.all_net, c.display_net, 1e-6);
    EXPECT_EQ(t.sleva.caption, c.interval == 2 ? "Sleva 5,00 %" : "Sleva 0,00 %");
    EXPECT_EQ(t.hint, c.hint);
    EXPECT_TRUE(t.hint_clickable);
  }
}

TEST_F(TotalsTest, UnreadableBoundsAndTheHintsAboveTheOrder) {
  // An upper bound that is no number never matches; an unreadable lower bound is 0.
  s_.intervals = Intervals({"0;abc;50", "x;500;3", "500;1000;7", "1000;*;10"});
  AddLine({.cena = 100});
  OrderTotals t = Recalc();
  EXPECT_EQ(t.discount_interval, 2);
  EXPECT_DOUBLE_EQ(t.discount_amount, 3);
  ASSERT_EQ(t.hints.size(), 2u);
  EXPECT_EQ(t.hints[0], "Na slevu 7 % Vám chybí 400,00 (Interval od 500,00 do 1000,00).\r");
  EXPECT_EQ(t.hints[1], "Na slevu 10 % Vám chybí 900,00 (Interval od 1000,00 výše).\r");
  EXPECT_EQ(t.hint, t.hints[0]);
}

TEST_F(TotalsTest, FreeTransportAtAndBelowItsLimit) {
  struct Case {
    double limit, net;
    double transport;
    bool shown;
    std::string text;
  };
  const std::vector<Case> cases = {
      {1000, 999, 150, true, "Do dopravy zdarma chybí 1,00."},
      {1000, 1000, 0, true, "Doprava zdarma."},
      {0, 10, 0, false, ""},
  };
  s_.transport_price = 150;
  s_.transport_vat = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.net);
    obj().EmptyTable();
    s_.transport_limit = c.limit;
    AddLine({.cena = c.net});
    const OrderTotals t = Recalc();
    EXPECT_EQ(t.transport_price, c.transport);
    EXPECT_EQ(t.doprava.value, c.transport);
    EXPECT_EQ(t.free_transport_shown, c.shown);
    EXPECT_EQ(t.free_transport_text, c.text);
    EXPECT_DOUBLE_EQ(t.celkem_bez_dph.value, c.net + c.transport);
    EXPECT_DOUBLE_EQ(t.dph.value, 0.2 * c.transport);
    EXPECT_DOUBLE_EQ(t.k_uhrade.value, c.net + 1.2 * c.transport);
  }
  // Without VAT in the currency the transport is not added to the gross sums.
  s_.mena_dph = false;
  const OrderTotals t = Recalc();
  EXPECT_DOUBLE_EQ(t.k_uhrade.value, 10);
}

TEST_F(TotalsTest, TheAmountToPayRoundsHalvesToEven) {
  s_.round_type = 0;
  s_.round_places = 0;
  struct Case {
    double unit_price;
    double to_pay, rounding;
  };
  for (const Case& c : {Case{201, 100, -0.5}, Case{203, 102, 0.5}}) {
    SCOPED_TRACE(c.unit_price);
    obj().EmptyTable();
    // Half a piece of a whole unit price: only the sum (100.50, 101.50) is rounded.
    AddLine({.cena = c.unit_price, .ks = 0.5});
    const OrderTotals t = Recalc();
    EXPECT_DOUBLE_EQ(t.k_uhrade.value, c.to_pay);
    EXPECT_DOUBLE_EQ(t.zaokrouhleni.value, c.rounding);
    EXPECT_DOUBLE_EQ(t.rounding, c.rounding);
  }
}

TEST_F(TotalsTest, CaptionPluralsAndAForeignCurrency) {
  struct Case {
    int lines;
    std::string caption;
  };
  for (const Case& c : {Case{0, "Objednávka je prázdná"}, Case{1, "Objednávka (1 položka, 3 ks)"},
                        Case{4, "Objednávka (4 položky, 12 ks)"},
                        Case{5, "Objednávka (5 položek, 15 ks)"}}) {
    obj().EmptyTable();
    for (int i = 0; i < c.lines; ++i) AddLine({.cena = 1, .ks = 3});
    EXPECT_EQ(Recalc().caption, c.caption);
  }
  // Rate 2: every panel row is in the display currency, transport included.
  obj().EmptyTable();
  s_.mena_kurz = 2;
  s_.transport_price = 100;
  s_.transport_limit = 1000;
  AddLine({.cena = 500, .cena_e = 250});
  const OrderTotals t = Recalc();
  EXPECT_DOUBLE_EQ(t.bez_dph.value, 250);
  EXPECT_DOUBLE_EQ(t.doprava.value, 50);
  EXPECT_DOUBLE_EQ(t.celkem_bez_dph.value, 300);
  EXPECT_EQ(t.free_transport_text, "Do dopravy zdarma chybí 250,00.");
  // A rate of 0 reads as 1.
  s_.mena_kurz = 0;
  EXPECT_DOUBLE_EQ(Recalc().bez_dph.value, 500);
}

TEST_F(TotalsTest, PaymentMethodDiscountReplacesTheCustomers) {
  s_.customer_discount = 10;
  s_.payment_discounts = "5¶12¶x";
  s_.payment_method_name = "Převodem";
  s_.intervals = Intervals({"0;*;3"});
  AddLine({.cena = 100});
  struct Case {
    int index;
    double d;
    std::string hint;
  };
  for (const Case& c : {Case{1, 12, "Sleva 12 % za způsob úhrady - Převodem"},
                        Case{2, 0, "Sleva 0 % za způsob úhrady - Převodem"},
                        Case{7, 0, "Sleva 0 % za způsob úhrady - Převodem"}}) {
    s_.payment_index = c.index;
    const OrderTotals t = Recalc();
    EXPECT_DOUBLE_EQ(t.items_net, 100 - c.d);
    EXPECT_EQ(t.hint, c.hint);
    EXPECT_FALSE(t.hint_clickable);
  }
}

TEST_F(TotalsTest, ATranslatedTextIsFilledNotFormatted) {
  messages_.SetMessages({"#TransportFreeS=%d %n chybí %s %%"});
  s_.transport_price = 10;
  s_.transport_limit = 100;
  AddLine({.cena = 99});
  EXPECT_EQ(Recalc().free_transport_text, "%d %n chybí 1,00 %");
}

TEST_F(TotalsTest, CommissionFromTheMarginOfTheCountedLines) {
  s_.margin_log = true;
  s_.margin_exclude_field = "INT1";
  s_.commission_category = "G";
  s_.commission_percent = 5;
  s_.zero_negative_commission = true;
  AddLine({.cena = 100, .n_cena = 70});
  AddLine({.cena = 50, .n_cena = 10, .int1 = 1});  // excluded from the margin
  struct Case {
    double limit;
    double commission;
    std::string text;
  };
  for (const Case& c : {Case{25, 3, "G: +5,00...3"}, Case{50, 0, "G: -20,00...0"}}) {
    s_.commission_limit = c.limit;
    const OrderTotals t = Recalc();
    EXPECT_TRUE(t.commission_shown);
    EXPECT_DOUBLE_EQ(t.margin_sale, 100);
    EXPECT_DOUBLE_EQ(t.margin_purchase, 70);
    EXPECT_NEAR(t.commission, c.commission, 1e-9);
    EXPECT_EQ(t.commission_text, c.text);
    ASSERT_EQ(t.margin_log.size(), 8u);
    EXPECT_EQ(t.margin_log[6], "CelkemCenaGM: 100");
  }
  obj().EmptyTable();
  EXPECT_FALSE(Recalc().commission_shown);
}

TEST_F(TotalsTest, KeyedSumsPointsBaseAndGroupCaptions) {
  s_.keyed_sums = true;
  s_.keyed_sum_id_field = "INT1";
  s_.keyed_sum_value_field = "ks";
  s_.special_groups = 3;
  s_.special_names = "Vratné¶¶Zálohy";
  s_.special_with_vat = "0¶1";
  AddLine({.cena = 100, .ks = 2, .dph = 10, .int1 = 7});
  AddLine({.cena = 50, .ks = 3, .dph = 10, .int1 = 7});
  AddLine({.cena = 20, .ks = 1, .dph = 10, .zvlastni = 2, .int1 = 8});
  struct Case {
    bool with_vat;
    double points_base;
  };
  for (const Case& c : {Case{false, 350}, Case{true, 385}}) {
    s_.points_with_vat = c.with_vat;
    const OrderTotals t = Recalc();
    EXPECT_NEAR(t.points_base, c.points_base, 1e-9);
    EXPECT_EQ(t.keyed_sums, (std::map<std::string, double>{{"7", 5}, {"8", 1}}));
    ASSERT_EQ(t.groups.size(), 3u);
    EXPECT_EQ(t.groups[0].caption, "Vratné");
    EXPECT_EQ(t.groups[1].caption, "Zvláštní součet");
    EXPECT_EQ(t.groups[2].caption, "Zálohy");
    EXPECT_DOUBLE_EQ(t.groups[0].Shown(), 0);
    EXPECT_DOUBLE_EQ(t.groups[1].Shown(), 22);  // net + VAT
  }
}

TEST_F(TotalsTest, RepricingKeepsAPriceThatHadNoEarlierOne) {
  s_.customer_discount = 10;
  s_.mena_kurz = 2;
  AddLine({.cena = 100});                // no earlier price
  AddLine({.cena = 100, .base = 80.0});  // an earlier price of 80
  ASSERT_EQ(RepriceOrderLines(obj(), s_, false), 0u);
  EXPECT_EQ(Number(0, "Cena"), 100);
  EXPECT_EQ(Number(0, "CenaS"), 90);
  EXPECT_EQ(Number(0, "CenaE"), 45);
  EXPECT_EQ(Number(1, "Cena"), 80);
  EXPECT_EQ(Number(1, "CenaS"), 72);
  EXPECT_EQ(Number(1, "CenaE"), 36);
  // Keeping the base: the current price becomes the earlier one.
  ASSERT_EQ(RepriceOrderLines(obj(), s_, true), 0u);
  EXPECT_EQ(Number(1, "CenaPredPrirazkou"), 80);
  EXPECT_EQ(Number(1, "Cena"), 80);
}

// The chosen method's price, limit and VAT rate are the totals' transport: below the limit the
// price is charged with its VAT, from the limit on nothing is.
TEST_F(TotalsTest, TheChosenTransportMethodIsChargedBelowItsLimit) {
  const std::map<std::string, std::string, std::less<>> keys = {
      {"ZpusobyDopravyPocet", "2"},     {"ZpusobyDopravy1Cena", "500"},
      {"ZpusobyDopravy1Limit", "9000"}, {"ZpusobyDopravy2Nazev", "Kurýr"},
      {"ZpusobyDopravy2Cena", "80"},    {"ZpusobyDopravy2Limit", "1 000"},
      {"ZpusobyDopravy2DPH", "21"}};
  tables::TINIStringList header;
  TransportEnvironment env;
  env.klient = [&keys](std::string_view key) {
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
  };
  env.header = [&header]() -> tables::TINIStringList& { return header; };
  OrderTransport transport(std::move(env));
  transport.Choose(2);
  transport.ApplyTo(s_);
  struct Case {
    double net;
    double transport;
    std::string text;
  };
  const std::vector<Case> cases = {
      {999.99, 80, "Do dopravy zdarma chybí 0,01."},
      {1000, 0, "Doprava zdarma."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.net);
    obj().EmptyTable();
    AddLine({.cena = c.net});
    const OrderTotals t = Recalc();
    EXPECT_DOUBLE_EQ(t.transport_price, c.transport);
    EXPECT_EQ(t.doprava.Text(), text::FormatFixed(c.transport, 2));
    EXPECT_TRUE(t.free_transport_shown);
    EXPECT_EQ(t.free_transport_text, c.text);
    EXPECT_NEAR(t.dph.value, 0.21 * c.transport, 1e-9);
    EXPECT_NEAR(t.k_uhrade.value, c.net + 1.21 * c.transport, 1e-9);
  }
  // An empty order has nothing to deliver: no transport and nothing to pay.
  obj().EmptyTable();
  const OrderTotals empty = Recalc();
  EXPECT_EQ(empty.transport_price, 0);
  EXPECT_FALSE(empty.free_transport_shown);
  EXPECT_EQ(empty.k_uhrade.value, 0);
}

// Points: each rule's interval earns its points on the amount of the lines that name the rule;
// the caption tells the order's points with the noun for the count.
TEST_F(TotalsTest, PointsFromTheRulesNamedByTheLines) {
  s_.points_shown = true;
  s_.points_rules = {ParsePointsRule("1¶3¶1000¶0"), ParsePointsRule("2¶1¶100"),
                     ParsePointsRule("3¶5¶0")};
  AddLine({.cena = 2500});               // rule 1: 2 intervals × 3 = 6 points, 500 to the next
  AddLine({.cena = 99});                 // rule 2: nothing yet, 1 to the next
  AddLine({.cena = 400, .je_obal = 1});  // rule 3 has no interval: nothing
  AddLine({.cena = 50, .odmena = 1});    // a reward is not counted
  for (uint32_t row : obj().OrderedRows()) {
    ASSERT_TRUE(obj().GotoRow(row));
    ASSERT_TRUE(obj().Edit().ok());
    const int64_t rule = row == 0 ? 1 : row == 1 ? 2 : row == 2 ? 3 : 1;
    ASSERT_TRUE(obj().SetValue("Body", static_cast<double>(rule)).ok());
    ASSERT_TRUE(obj().Post().ok());
  }
  OrderTotals t = Recalc();
  ASSERT_EQ(t.points_rules.size(), 2u);
  EXPECT_EQ(t.points_rules[0].points, 6);
  EXPECT_DOUBLE_EQ(t.points_rules[0].remaining, 500);
  EXPECT_EQ(t.points_rules[1].points, 0);
  EXPECT_DOUBLE_EQ(t.points_rules[1].remaining, 1);
  EXPECT_EQ(t.points, 6);
  EXPECT_EQ(t.points_text, "6 bodů");
  EXPECT_EQ(t.caption, "Objednávka (4 položky, 4 ks), bodů (6)");
  // Hidden points: neither the text nor the caption's part.
  s_.points_shown = false;
  t = Recalc();
  EXPECT_EQ(t.points, 0);
  EXPECT_TRUE(t.points_text.empty());
  EXPECT_EQ(t.caption, "Objednávka (4 položky, 4 ks)");
}

// `ZiskL`: the dealer's profit display over the order's sale and purchase sums; with
// `ZobrazitZisk` the sum of the lines' profit.
TEST_F(TotalsTest, TheProfitRow) {
  AddLine({.cena = 300, .ks = 2, .n_cena = 100});  // sale 600, purchase 200
  OrderTotals t = Recalc();
  EXPECT_FALSE(t.profit_shown);
  s_.profit_shown = true;
  s_.profit.share = 50;
  s_.profit.type = 1;
  t = Recalc();
  EXPECT_TRUE(t.profit_shown);
  EXPECT_EQ(t.profit_text, "Zisk: 200,00");  // half of the margin 400
  EXPECT_EQ(t.profit_sign, 1);
  s_.profit.type = 2;
  s_.profit.format = "%s %";
  EXPECT_EQ(Recalc().profit_text, "Zisk: 200,00 %");  // mark-up of 600 over 200
  // The format is filled, never used as a format of its own.
  s_.profit.format = "%n%d %s";
  EXPECT_EQ(Recalc().profit_text, "Zisk: %n%d 200,00");
  s_.profit_sum = true;
  ASSERT_TRUE(obj().GotoRow(obj().OrderedRows()[0]));
  ASSERT_TRUE(obj().Edit().ok());
  ASSERT_TRUE(obj().SetValue("Zisk", -12.5).ok());
  ASSERT_TRUE(obj().Post().ok());
  t = Recalc();
  EXPECT_EQ(t.profit_text, "Zisk: -12,50");
  EXPECT_EQ(t.profit_sign, -1);
}

// Planned offtake: what the order adds counts as taken.
TEST_F(TotalsTest, ThePlannedOfftakeRows) {
  s_.mena_kurz = 2;
  s_.offtake_shown = true;
  s_.offtake_planned = 10000;
  s_.offtake_actual = 2500.5;
  AddLine({.cena = 1000, .ks = 3});              // items 3000, 1500 in the display currency
  AddLine({.cena = 40, .ks = 1, .je_obal = 1});  // packaging is not offtake
  const OrderTotals t = Recalc();
  EXPECT_TRUE(t.offtake_shown);
  EXPECT_EQ(t.offtake_planned_text, "Požadované odběry: 10000,00");
  EXPECT_EQ(t.offtake_actual_text, "Skutečné odběry: 4000,50");
  EXPECT_EQ(t.offtake_left_text, "Zbývá odebrat: 5999,50");
  s_.offtake_shown = false;
  EXPECT_FALSE(Recalc().offtake_shown);
}

TEST(TotalsSettingsTest, ReadFromTheConfigurationAndTheProfile) {
  config::SupplierConfig supplier;
  supplier.LoadFromList(tables::TINIStringList(
      {"[Klient]", "ObjSlevaCount=2", "ObjSleva1=0;1000;0", "ObjSleva2=1000;*;5",
       "ObjSlevaZvlastni=1", "MenaKurz=25", "MenaZaokrMist=2", "MenaDPH=0", "ZvlastniSoucet=2",
       "ZvlastniSoucetNazev=Obaly¶", "DopravaCena=150", "DopravaLimit=3000,5", "DopravaDPH=21",
       "POCITAT_MARZI=1", "VYLOUCIT_MARZE_FIELD=INT2"}));
  config::CustomerProfile profile;
  profile.LoadFromList(
      tables::TINIStringList({"MenaKurz=0", "Sleva=7", "SlevaZaZpusobUhrady=5¶10"}));
  const TotalsSettings s = TotalsSettingsFrom(supplier, profile, config::RunModes{});
  ASSERT_EQ(s.intervals.size(), 2u);
  EXPECT_EQ(s.intervals[0].to, 1000);
  EXPECT_FALSE(s.intervals[1].to.has_value());
  EXPECT_EQ(s.intervals[1].percent, 5);
  EXPECT_EQ(s.discount_scope, 1);
  EXPECT_EQ(s.mena_kurz, 1);  // the profile's 0 reads as 1
  EXPECT_EQ(s.round_places, 2);
  EXPECT_FALSE(s.mena_dph);
  EXPECT_EQ(s.special_groups, 2);
  EXPECT_EQ(s.transport_limit, 3000.5);
  EXPECT_EQ(s.transport_vat, 21);
  EXPECT_TRUE(s.margin_log);
  EXPECT_EQ(s.margin_exclude_field, "INT2");
  EXPECT_EQ(s.customer_discount, 7);
  EXPECT_EQ(s.payment_discounts, "5¶10");
}

// The session recomputes before its observers hear of a change.
class TotalsSeenByObserver : public OrderObserver {
 public:
  explicit TotalsSeenByObserver(OrderSession& order) : order_(order) {}
  void OrderChanged() override { seen.push_back(order_.totals().caption); }
  std::vector<std::string> seen;

 private:
  OrderSession& order_;
};

TEST_F(TotalsTest, TheSessionRecomputesOnEveryChange) {
  const uint32_t item = AddItem({.ean = "A", .cena = 100});
  TotalsSeenByObserver seen(order());
  order().AddObserver(&seen);
  order().SetTotalsSettings([this] { return s_; });
  AddRow(item, 3, 100);
  ASSERT_FALSE(seen.seen.empty());
  EXPECT_EQ(seen.seen.back(), "Objednávka (1 položka, 3 ks)");
  EXPECT_DOUBLE_EQ(order().totals().items_net, 300);

  // The packaging toggle flips and the totals follow.
  AddLine({.cena = 5, .ks = 2, .je_obal = 1});
  EXPECT_TRUE(order().packaging_on());
  order().PrepnoutObalyAExecute();
  EXPECT_FALSE(order().packaging_on());
  EXPECT_DOUBLE_EQ(order().totals().display_net, 300);
  order().PrepnoutObalyAExecute();
  EXPECT_DOUBLE_EQ(order().totals().display_net, 310);

  // Repricing with a payment-method discount of 20 %.
  s_.payment_discounts = "20";
  EXPECT_EQ(order().RepriceOrderLines(true), 0u);
  EXPECT_DOUBLE_EQ(Number(0, "CenaS"), 80);
  EXPECT_DOUBLE_EQ(order().totals().items_net, 240);

  SelectLine(0);
  prompts_.QueueAnswer(true);
  order().OdebratBClick();
  EXPECT_EQ(order().totals().lines, 1u);
  order().RemoveObserver(&seen);
}

}  // namespace
}  // namespace mirvo::order::testing

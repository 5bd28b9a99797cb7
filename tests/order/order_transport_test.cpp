// The order's transport: the supplier's methods read tolerantly, the methods a customer is
// offered, the default method of a new order per customer type, the method a restored order
// comes back with, the order header the choice writes, and the totals following the method.
#include "order/order_transport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/customer_profile.h"
#include "config/modes.h"
#include "config/supplier_config.h"

namespace mirvo::order {
namespace {

using Keys = std::map<std::string, std::string, std::less<>>;

// Builds a key lookup over a map held by reference, so the map must outlive every call of the
// returned function and later edits to the map are seen by it; a key not in the map reads as an
// empty string.
KlientLookup LookupIn(const Keys& keys) {
  return [&keys](std::string_view key) {
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
  };
}

// Three methods: a courier for type "A", a pick-up without charge for anyone, a pallet for "B".
const Keys kThreeMethods = {
    {"ZpusobyDopravyPocet", "3"},
    {"ZpusobyDopravy1Nazev", "Kurýr"},
    {"ZpusobyDopravy1Typodb", "A"},
    {"ZpusobyDopravy1Cena", "150"},
    {"ZpusobyDopravy1Limit", "2 000,50"},
    {"ZpusobyDopravy1DPH", "21"},
    {"ZpusobyDopravy1Poznamka", "Doručení do 24 hodin.~Po telefonické domluvě."},
    {"ZpusobyDopravy2Nazev", "Osobní odběr"},
    {"ZpusobyDopravy2Cena", "zdarma"},
    {"ZpusobyDopravy3Nazev", "Paleta"},
    {"ZpusobyDopravy3Typodb", "B"},
    {"ZpusobyDopravy3Cena", " 890.5 "},
    {"ZpusobyDopravy3Limit", "0"},
    {"ZpusobyDopravy3DPH", "15"},
};

// ReadTransportNumber trims the text and accepts a comma or a dot as the decimal mark, with
// spaces, including the UTF-8 no-break space, between digit groups. Anything else, such as a unit,
// a second comma or the words inf and nan, reads as 0 rather than failing.
TEST(TransportNumberTest, NumbersAreReadTolerantlyAndUnreadableOnesAreZero) {
  struct Case {
    std::string text;
    double value;
  };
  // The no-break space literal is split in two because a hex escape takes every following hex
  // digit, so the digits 250 written straight after it would be swallowed by the escape.
  const std::vector<Case> cases = {
      {"150", 150},
      {" 12,5 ", 12.5},
      {"12.5", 12.5},
      {"1 000,50", 1000.5},
      {"1\xC2\xA0"
       "250",
       1250},
      {"-3", -3},
      {"", 0},
      {"zdarma", 0},
      {"12 Kč", 0},
      {"1,2,3", 0},
      {"inf", 0},
      {"nan", 0},
  };
  // SCOPED_TRACE adds the input text to any failure inside the loop, so a failing case names
  // itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadTransportNumber(c.text), c.value);
  }
}

// Methods come back in number order, 1 up to ZpusobyDopravyPocet, each built from its own
// ZpusobyDopravyN keys. "2 000,50" reads as 2000.5 through the same tolerant number reading, and a
// "~" in the note becomes a line break.
TEST(TransportMethodsTest, MethodsAreReadInNumberOrder) {
  const std::vector<TransportMethod> methods = ReadTransportMethods(LookupIn(kThreeMethods));
  ASSERT_EQ(methods.size(), 3u);
  EXPECT_EQ(methods[0].code, 1);
  EXPECT_EQ(methods[0].name, "Kurýr");
  EXPECT_EQ(methods[0].customer_type, "A");
  EXPECT_EQ(methods[0].price, 150);
  EXPECT_EQ(methods[0].limit, 2000.5);
  EXPECT_EQ(methods[0].vat, 21);
  EXPECT_EQ(methods[0].note, "Doručení do 24 hodin.\nPo telefonické domluvě.");
  EXPECT_FALSE(methods[0].Free());
  // An unreadable price is 0: with no limit either, the method is not charged.
  EXPECT_EQ(methods[1].price, 0);
  EXPECT_TRUE(methods[1].Free());
  // " 890.5 " is trimmed to 890.5. Method 3 has a limit of 0 but a price, so it is still charged.
  EXPECT_EQ(methods[2].price, 890.5);
  EXPECT_FALSE(methods[2].Free());
}

// A count of 0, a negative count, an empty count, a word or a fraction all mean no methods, even
// though entries 1 to 3 exist under their keys.
TEST(TransportMethodsTest, ACountBelowOneOrUnreadableGivesNoMethods) {
  for (const char* count : {"0", "-2", "", "tri", "2.5"}) {
    SCOPED_TRACE(count);
    Keys keys = kThreeMethods;
    keys["ZpusobyDopravyPocet"] = count;
    EXPECT_EQ(TransportMethodCount(LookupIn(keys)), 0);
    EXPECT_TRUE(ReadTransportMethods(LookupIn(keys)).empty());
  }
}

// An empty customer code offers all three methods; otherwise only methods whose type is among the
// codes are listed, so method 2, which has no type, is not offered to "B". Codes are split on ";"
// and trimmed, and the result keeps method order, not code order: "B; A" gives 1 then 3. A lone
// ";" holds no usable code and offers nothing.
TEST(TransportMethodsTest, TheCustomersCodeListsOnlyTheMethodsOfItsType) {
  const std::vector<TransportMethod> methods = ReadTransportMethods(LookupIn(kThreeMethods));
  EXPECT_EQ(OfferedTransportMethods(methods, "").size(), 3u);
  const std::vector<TransportMethod> b = OfferedTransportMethods(methods, "B");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].code, 3);
  EXPECT_TRUE(OfferedTransportMethods(methods, "C").empty());
  // Several codes of one customer, separated by ";".
  const std::vector<TransportMethod> both = OfferedTransportMethods(methods, "B; A");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].code, 1);
  EXPECT_EQ(both[1].code, 3);
  EXPECT_TRUE(OfferedTransportMethods(methods, ";").empty());
}

// With no customer type the default is method 1, whatever was chosen before. With a type, it is
// the first method of a matching type. With no match, the current choice stays, even when it is
// kNoTransportMethod.
TEST(TransportMethodsTest, TheDefaultMethodFollowsTheCustomersType) {
  const std::vector<TransportMethod> methods = ReadTransportMethods(LookupIn(kThreeMethods));
  struct Case {
    std::string type;
    int current;
    int expected;
  };
  const std::vector<Case> cases = {
      {"", 3, 1},  // no type: method 1
      {"", kNoTransportMethod, 1},
      {"A", 3, 1},  // the first of the type
      {"B", 1, 3},
      {"C;B", 1, 3},  // one of several codes
      {"C", 2, 2},    // none of the type: unchanged
      {"C", kNoTransportMethod, kNoTransportMethod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + std::to_string(c.current));
    EXPECT_EQ(DefaultTransportMethod(methods, c.type, c.current), c.expected);
  }
  EXPECT_EQ(DefaultTransportMethod({}, "", kNoTransportMethod), kNoTransportMethod);
}

// The code is trimmed and must be a whole number from 1 to count: "2" and " 3 " are kept, while 0,
// 4, -1, an empty code, "1,5" and "x" fall back to method 1. A count below 1 gives
// kNoTransportMethod whatever the code.
TEST(TransportMethodsTest, ARestoredOrderComesBackWithTheMethodOfItsCode) {
  struct Case {
    std::string code;
    int count;
    int expected;
  };
  const std::vector<Case> cases = {
      {"2", 3, 2},
      {" 3 ", 3, 3},
      {"0", 3, 1},
      {"4", 3, 1},
      {"-1", 3, 1},
      {"", 3, 1},
      {"1,5", 3, 1},
      {"x", 3, 1},
      {"2", 0, kNoTransportMethod},
      {"", -1, kNoTransportMethod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.code + "' of " + std::to_string(c.count));
    EXPECT_EQ(TransportMethodFromCode(c.code, c.count), c.expected);
  }
}

// Worked example: the lines give price 120,5, read as 120.5, and VAT 21, overriding Klient's 99
// and 10. The limit of 500 comes from Klient because the lines lack DopravaLimit. With no lines
// and no keys, the values are 0.
TEST(TransportMethodsTest, WithoutAMethodTheDefaultTransportComesFromTheTransportLines) {
  const Keys klient = {{"DopravaCena", "99"}, {"DopravaLimit", "500"}, {"DopravaDPH", "10"}};
  // The transport section wins key by key; what it lacks comes from `Klient`.
  const TransportInputs in =
      DefaultTransportInputs({"DopravaCena=120,5", "DopravaDPH=21"}, LookupIn(klient));
  EXPECT_EQ(in.price, 120.5);
  EXPECT_EQ(in.limit, 500);
  EXPECT_EQ(in.vat, 21);
  const TransportInputs none = DefaultTransportInputs({}, LookupIn({}));
  EXPECT_EQ(none.price, 0);
  EXPECT_EQ(none.limit, 0);
}

// Builds an OrderTransport whose environment reads this fixture's members through callbacks
// capturing this, so the fixture must outlive the transport. The default transport lines give
// price 60 and limit 0.
class OrderTransportTest : public ::testing::Test {
 protected:
  OrderTransport Make(std::string type = "") {
    type_ = std::move(type);
    TransportEnvironment env;
    env.klient = LookupIn(keys_);
    env.customer_type = [this] { return type_; };
    env.default_lines = [] { return std::vector<std::string>{"DopravaCena=60", "DopravaLimit=0"}; };
    // The header callback returns header_ itself, so whatever the transport writes is what the
    // tests read back.
    env.header = [this]() -> tables::TINIStringList& { return header_; };
    return OrderTransport(std::move(env));
  }
  // Because LookupIn holds keys_ by reference, changing keys_ after Make changes what the
  // transport reads.
  Keys keys_ = kThreeMethods;
  std::string type_;
  // The header starts with unrelated keys so the tests can check that choosing a method leaves
  // them alone.
  tables::TINIStringList header_{{"IDAdresy=7", "Platba=1"}};
};

// Choosing method 3 writes its number, code, name and VAT into the header and keeps IDAdresy.
// ApplyTo then copies the method's price 890.5, limit 0 and VAT 15 into the totals settings.
TEST_F(OrderTransportTest, ConfirmingAMethodWritesTheOrderHeader) {
  OrderTransport transport = Make();
  EXPECT_EQ(transport.current(), kNoTransportMethod);
  transport.Choose(3);
  EXPECT_EQ(transport.current(), 3);
  EXPECT_EQ(header_.Values("ZpusobDopravy"), "3");
  EXPECT_EQ(header_.Values("DopravaKod"), "3");
  EXPECT_EQ(header_.Values("DopravaNazev"), "Paleta");
  EXPECT_EQ(header_.Values("DopravaDPH"), "15");
  EXPECT_EQ(header_.Values("IDAdresy"), "7");
  TotalsSettings s;
  transport.ApplyTo(s);
  EXPECT_EQ(s.transport_price, 890.5);
  EXPECT_EQ(s.transport_limit, 0);
  EXPECT_EQ(s.transport_vat, 15);

  // Nothing selected: no method, and the header stays as it was.
  const std::string before = header_.Text();
  transport.Choose(kNoTransportMethod);
  EXPECT_EQ(transport.current(), kNoTransportMethod);
  EXPECT_EQ(header_.Text(), before);
  // With no method, ApplyTo falls back to the default transport: price 60 from the default lines,
  // and VAT 0 because neither those lines nor the Klient keys hold DopravaDPH.
  transport.ApplyTo(s);
  EXPECT_EQ(s.transport_price, 60);  // the default transport
  EXPECT_EQ(s.transport_vat, 0);
  // A number that names no method is no method either.
  transport.Choose(9);
  EXPECT_EQ(transport.current(), kNoTransportMethod);
  EXPECT_EQ(header_.Text(), before);
}

TEST_F(OrderTransportTest, TheDefaultMethodIsWrittenIntoTheHeader) {
  // A new transport has no method. ChooseDefault picks the first method of type "B", which is
  // method 3, and writes it to the header as Choose does.
  OrderTransport transport = Make("B");
  transport.ChooseDefault();
  EXPECT_EQ(transport.current(), 3);
  EXPECT_EQ(header_.Values("DopravaKod"), "3");
  // The dialog lists only the customer's methods.
  ASSERT_EQ(transport.OfferedMethods().size(), 1u);
  EXPECT_EQ(transport.OfferedMethods()[0].name, "Paleta");
}

// RestoreFromHeader reads DopravaKod with the same fallback as TransportMethodFromCode: 2 is kept,
// while 0 and 17 fall back to method 1.
TEST_F(OrderTransportTest, TheHeadersCodeRestoresTheMethod) {
  OrderTransport transport = Make();
  header_.SetValues("DopravaKod", "2");
  transport.RestoreFromHeader();
  EXPECT_EQ(transport.current(), 2);
  header_.SetValues("DopravaKod", "0");
  transport.RestoreFromHeader();
  EXPECT_EQ(transport.current(), 1);
  header_.SetValues("DopravaKod", "17");
  transport.RestoreFromHeader();
  EXPECT_EQ(transport.current(), 1);
  // Setting the count to 0 in keys_ reaches the transport through the by-reference lookup, so even
  // a valid code then gives no method.
  keys_["ZpusobyDopravyPocet"] = "0";
  header_.SetValues("DopravaKod", "2");
  transport.RestoreFromHeader();
  EXPECT_EQ(transport.current(), kNoTransportMethod);
}

// The default transport comes from the supplier's [Doprava] section, 250, not from DopravaCena
// under [Klient], 10. A profile's own [Doprava] then replaces the supplier's price with 75.
TEST(TransportSettingsTest, TheSuppliersTransportSectionGivesTheDefaultTransport) {
  config::SupplierConfig supplier;
  supplier.LoadFromList(
      tables::TINIStringList({"[Klient]", "DopravaCena=10", "[Doprava]", "DopravaCena=250",
                              "DopravaLimit=5000", "DopravaDPH=21"}));
  config::CustomerProfile profile;
  const TotalsSettings s = TotalsSettingsFrom(supplier, profile, config::RunModes{});
  EXPECT_EQ(s.transport_price, 250);
  EXPECT_EQ(s.transport_limit, 5000);
  EXPECT_EQ(s.transport_vat, 21);
  // A profile with its own transport replaces the supplier's.
  profile.LoadFromList(tables::TINIStringList({"[Doprava]", "DopravaCena=75"}));
  EXPECT_EQ(TotalsSettingsFrom(supplier, profile, config::RunModes{}).transport_price, 75);
}

}  // namespace
}  // namespace mirvo::order

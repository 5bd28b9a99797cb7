// Order and offer files: the exact text of a written file, lines read back with their prices
// and flags (also after many saves and opens), values that would break a line, and files that
// do not read leaving the open order as it was.
#include "order/order_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "catalog/price_tables.h"
#include "order/order_totals.h"
#include "text/messages.h"
#include "support/temp_files.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

// Every file the fixture's SecureFiles seals or opens uses this passphrase, including the files
// the damaged-file test writes directly, so only their content decides whether a read fails.
constexpr char kPassphrase[] = "heslo objednavek";

// Each empty text field is left unset by AddLine, so its column keeps the table's empty value.
struct Line {
  std::string ean = {}, nazev = {};
  double cena = 0, cena_s = 0, ks = 0;
  std::string note = {}, uuid = {}, neaktualizovat = {};
  std::string cena_z = {}, sleva = {};  // offer fields
};

class OrderFileTest : public ::testing::Test {
 protected:
  void SetUp() override { catalog::DefinePriceTableFields(tables_); }

  // Group S1, package 6, VAT 21 and unit ks are the same on every line, and CenaE receives the
  // same value as CenaS, so at a rate of 1 both prices match.
  void AddLine(tables::MemTable& obj, const Line& l) {
    tables::MemTableCursor c(obj);
    ASSERT_TRUE(c.Append().ok());
    ASSERT_TRUE(c.SetString("EAN", l.ean).ok());
    ASSERT_TRUE(c.SetString("Nazev", l.nazev).ok());
    ASSERT_TRUE(c.SetString("Skupina", "S1").ok());
    ASSERT_TRUE(c.SetFloat("Baleni", 6).ok());
    ASSERT_TRUE(c.SetFloat("DPH", 21).ok());
    ASSERT_TRUE(c.SetFloat("Cena", l.cena).ok());
    ASSERT_TRUE(c.SetFloat("CenaS", l.cena_s).ok());
    ASSERT_TRUE(c.SetFloat("CenaE", l.cena_s).ok());
    ASSERT_TRUE(c.SetFloat("ks", l.ks).ok());
    ASSERT_TRUE(c.SetString("MJ", "ks").ok());
    if (!l.note.empty()) {
      ASSERT_TRUE(c.SetString("PolPoznamka", l.note).ok());
    }
    if (!l.uuid.empty()) {
      ASSERT_TRUE(c.SetString("UUID_DOKLAD_X_ZBOZI", l.uuid).ok());
    }
    if (!l.neaktualizovat.empty()) {
      ASSERT_TRUE(c.SetString("Neaktualizovat", l.neaktualizovat).ok());
    }
    if (!l.cena_z.empty()) {
      ASSERT_TRUE(c.SetString("CenaZ", l.cena_z).ok());
    }
    if (!l.sleva.empty()) {
      ASSERT_TRUE(c.SetString("Sleva", l.sleva).ok());
    }
    ASSERT_TRUE(c.Post().ok());
  }

  // The fixed date, time and version make the written text exactly comparable, and a rate of 1
  // leaves every price undivided.
  OrderFileWrite Write(bool offer = false) const {
    OrderFileWrite w;
    w.settings = settings_;
    w.offer = offer;
    w.date = "3.4.2026";
    w.time = "9:05:07";
    w.version = "0.100";
    w.totals.mena_kurz = 1;
    return w;
  }

  // The lines of `Obj` as text: what a save and an open must keep.
  static std::vector<std::string> Snapshot(const tables::MemTable& obj) {
    std::vector<std::string> rows;
    // Rows are taken in table order and values are joined with "|", so a lost, moved or changed
    // value changes the string.
    for (uint32_t row : obj.OrderedRows()) {
      std::string text;
      for (const char* name :
           {"EAN", "Nazev", "Skupina", "Baleni", "DPH", "Cena", "CenaS", "CenaE", "ks", "MJ",
            "CenaZ", "Sleva", "PolPoznamka", "UUID_DOKLAD_X_ZBOZI", "Neaktualizovat"})
        text += obj.TextAt(row, obj.FieldIndex(name)) + "|";
      rows.push_back(text);
    }
    return rows;
  }

  catalog::PriceTables tables_;
  OrderFileSettings settings_;
  securefile::SecureFiles files_{kPassphrase};
  // Every file a test writes goes into this temporary directory, and later rounds overwrite the
  // same path.
  testing::TempDir dir_{"order-file"};
};

TEST_F(OrderFileTest, SealedOrderHasTheSectionsAndFieldsInOrder) {
  AddLine(tables_.obj, {"111", "Šroub M6", 10.5, 9.45, 3, "k rampě", "U1", "1"});
  OrderFileLists lists;
  // Neither Heslo nor SchvalovatObjHeslo appears in the expected lines, so the writer leaves these
  // keys out of [Odberatel].
  lists.customer = {"ID=42", "Firma=Stavby s.r.o.", "Heslo=tajne", "SchvalovatObjHeslo=x"};
  lists.header.SetValues("IDAdresy", "7");
  lists.note = {"Volat předem"};
  OrderFileSums sums;
  // With `true` the fields of an item line are separated by ¶. Numbers use a decimal comma, and
  // CelkemBezDPH is 10.5 × 3 = 31,50, while the other totals stay 0 because Write() sets only the
  // rate.
  const auto lines = BuildOrderFileLines(tables_.obj, lists, Write(), true, sums);
  const std::vector<std::string> expected = {
      "[Odberatel]",
      "ID=42",
      "Firma=Stavby s.r.o.",
      "",
      "[Objednavka]",
      "Datum=3.4.2026",
      "Cas=9:05:07",
      "CelkemPoSleveBezDPH=0,00",
      "CelkemPoSleveSDPH=0,00",
      "CelkemBezDPH=31,50",
      "Doprava=0,00",
      "DPH=0,00",
      "Zaokrouhleni=0,00",
      "Celkem=0,00",
      "Sleva=0,00",
      "ObjSleva=0,00",
      "ObjSlevaCastka=0,00",
      "MenaKurz=1,000",
      "Verze=0.100",
      "Nabidka=0",
      "",
      "[Polozky]",
      "Pocet=1",
      "1=111¶Šroub M6¶S1¶6¶21¶10,5¶3¶ks¶¶k rampě¶¶¶¶¶¶1¶10,5¶U1¶¶",
      "",
      "[Doruceni]",
      "IDAdresy=7",
      "",
      "[Poznamka]",
      "Pocet=1",
      "1=Volat předem",
      ""};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(sums.lines, 1u);
  // The gross sum adds VAT to the line net: 31.5 × 1.21.
  EXPECT_DOUBLE_EQ(sums.gross, 31.5 * 1.21);
}

TEST_F(OrderFileTest, PriceFieldAndNoteFollowTheConfiguration) {
  AddLine(tables_.obj, {"111", "A", 10.5, 9.456, 2, "pozn"});
  struct Case {
    bool after_discount, in_currency;
    int into_note;
    bool batch;
    std::string field6, field10;
  };
  // Field 6 holds Cena (10,5) unless either price key is set, which gives the discounted 9.456,
  // written as 9,46. price_into_note 1 or 2 puts that same price into field 10 in place of the
  // note, except under batch_send. Field 17 always keeps 10,5.
  const std::vector<Case> cases = {
      {false, false, 0, false, "10,5", "pozn"}, {true, false, 0, false, "9,46", "pozn"},
      {false, true, 0, false, "9,46", "pozn"},  {false, false, 2, false, "10,5", "9,46"},
      {false, false, 1, false, "10,5", "9,46"}, {false, false, 2, true, "10,5", "pozn"},
  };
  for (const Case& c : cases) {
    settings_.price_after_discount = c.after_discount;
    settings_.price_in_currency = c.in_currency;
    settings_.price_into_note = c.into_note;
    settings_.batch_send = c.batch;
    OrderFileLists lists;
    OrderFileSums sums;
    // With `false` the fields are separated by ";", which is why the expected line is built with
    // semicolons.
    const auto lines = BuildOrderFileLines(tables_.obj, lists, Write(), false, sums);
    const auto at = std::find(lines.begin(), lines.end(), "Pocet=1");
    ASSERT_NE(at, lines.end());
    const std::string line = *(at + 1);
    EXPECT_EQ(line, "1=111;A;S1;6;21;" + c.field6 + ";2;ks;;" + c.field10 + ";;;;;;;10,5;;;")
        << c.after_discount << c.in_currency << c.into_note << c.batch;
  }
}

TEST_F(OrderFileTest, ValuesCannotBreakLinesOrFields) {
  struct Case {
    std::string value;
    bool sealed;
    std::string written;
  };
  // Sealed text turns ¶, CR and LF each into a space and keeps ";". Unsealed text quotes a value
  // holding ";" or a double quote, doubling any double quote inside, and turns a newline or ¶ into
  // a space.
  const std::vector<Case> cases = {
      {"a¶b", true, "a b"},      {"a\r\nb", true, "a  b"},        {"a;b", true, "a;b"},
      {"a;b", false, "\"a;b\""}, {"5\" x", false, "\"5\"\" x\""}, {"a\nb¶", false, "a b "},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldText(c.value, c.sealed), c.written) << c.value;

  // Here the breaking characters sit in a whole line written to a file, and the read-back values
  // show a space in each character's place.
  AddLine(tables_.obj, {"111", "Víko¶s\r\nvložkou", 1, 1, 1, "a;b\nc"});
  OrderFileLists lists;
  const fs::path path = dir_ / "x.obj";
  ASSERT_TRUE(WriteOrderFile(tables_.obj, path, true, lists, Write(), files_).ok());
  tables::MemTable back;
  ASSERT_TRUE(back.AddFields(tables_.obj.Fields()).ok());
  bool offer = false;
  ASSERT_TRUE(ReadOrderFile(files_, path, settings_, back, lists, offer).ok());
  ASSERT_EQ(back.TotalRowCount(), 1u);
  EXPECT_EQ(back.TextAt(0, back.FieldIndex("Nazev")), "Víko s  vložkou");
  EXPECT_EQ(back.TextAt(0, back.FieldIndex("PolPoznamka")), "a;b c");
}

TEST_F(OrderFileTest, OrdersAndOffersKeepLinesAndPricesOverRepeatedSaves) {
  settings_.dealer = true;
  settings_.price_after_discount = true;  // field 6 holds the discounted price
  for (bool offer : {false, true}) {
    // Emptying the table lets each pass start with only its own two lines.
    tables_.obj.EmptyTable();
    // CenaZ and Sleva belong to offer lines only.
    AddLine(tables_.obj, {"111", "Šroub", 10.5, 9.45, 3, "pozn", "U1", "1", offer ? "8,4" : "",
                          offer ? "10" : ""});
    AddLine(tables_.obj,
            {"222", "Matka", 2.25, 2.03, 100, "", "U2", "", offer ? "1,5" : "", offer ? "0" : ""});
    const std::vector<std::string> before = Snapshot(tables_.obj);
    const fs::path path = dir_ / (offer ? "n.nab" : "o.obj");
    // Each round overwrites the same file and reads it back into the same table, so any value that
    // drifted or any line that was duplicated would show in the next snapshot.
    for (int round = 0; round < 5; ++round) {
      OrderFileLists lists;
      auto written = WriteOrderFile(tables_.obj, path, true, lists, Write(offer), files_);
      ASSERT_TRUE(written.ok());
      EXPECT_EQ(written->lines, 2u);
      // Starting from the opposite value means the read itself must set the offer flag.
      bool read_offer = !offer;
      ASSERT_TRUE(ReadOrderFile(files_, path, settings_, tables_.obj, lists, read_offer).ok());
      EXPECT_EQ(read_offer, offer);
      EXPECT_EQ(Snapshot(tables_.obj), before) << "offer " << offer << ", round " << round;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "o.obj1"));  // no plain copy outside diagnostics
}

// Every combination of the keys that move prices, variants and price changes between fields:
// five saves and opens keep every line value and the totals to the last digit.
TEST_F(OrderFileTest, RoundTripsKeepLinesAndTotalsUnderEveryPriceKey) {
  struct Case {
    bool after_discount, in_currency, variants, price_changes, offer;
    double rate;
  };
  std::vector<Case> cases;
  // These loops give eight cases. Variants are used only on orders, price changes when offer
  // equals after_discount, and the rate is 25 with currency prices and 1 without.
  for (bool after_discount : {false, true})
    for (bool in_currency : {false, true})
      for (bool offer : {false, true})
        cases.push_back({after_discount, in_currency, !offer, offer == after_discount, offer,
                         in_currency ? 25.0 : 1.0});
  const text::MessageCatalogue messages;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "CenaSlevaObj " << c.after_discount << ", CenuEDoObj " << c.in_currency
                 << ", variants " << c.variants << ", price changes " << c.price_changes
                 << ", offer " << c.offer << ", rate " << c.rate);
    // Settings are reset for every case so no key from the previous case leaks in.
    settings_ = {};
    settings_.dealer = true;
    settings_.price_after_discount = c.after_discount;
    settings_.price_in_currency = c.in_currency;
    settings_.variants = c.variants;
    settings_.price_changes = c.price_changes;
    settings_.price_increase = c.price_changes;
    // Listing TypZmenyCeny as an extra field makes the file carry it along with the line.
    if (c.price_changes) settings_.extra_fields = {"TypZmenyCeny"};
    TotalsSettings totals_settings;
    totals_settings.customer_discount = 10;
    totals_settings.mena_kurz = c.rate;
    totals_settings.round_type = 1;

    tables_.obj.EmptyTable();
    if (c.price_changes) {
      // The fields an order with price changes carries (the reader adds them when missing).
      for (const char* name : {"RozdilCeny", "TypZmenyCeny"}) {
        if (tables_.obj.HasField(name)) continue;
        tables::FieldDef def;
        def.name = name;
        def.type = tables::FieldType::Float;
        ASSERT_TRUE(tables_.obj.AddField(def).ok());
      }
    }
    const double discount = 0.9;
    for (const auto& [ean, cena, ks] : {std::tuple{"111", 10.55, 3.0}, {"222", 2.37, 100.0},
                                        {"333", 1234.5, 0.5}}) {
      // For example 10.55 × 0.9 = 9.495, and with rate 25 CenaE becomes 9.495 / 25 = 0.3798.
      const double cena_s = cena * discount;
      AddLine(tables_.obj, {ean, std::string("Zboží ") + ean, cena, cena_s, ks, "", "U" +
                            std::string(ean), "", c.offer ? "8,4" : "", c.offer ? "5" : ""});
      tables::MemTableCursor cur(tables_.obj);
      cur.Last();
      ASSERT_TRUE(cur.Edit().ok());
      ASSERT_TRUE(cur.SetFloat("CenaE", cena_s / c.rate).ok());
      if (c.variants) {
        ASSERT_TRUE(cur.SetString("EAN_Hlavni", "900").ok());
        ASSERT_TRUE(cur.SetString("V1", "červená").ok());
        ASSERT_TRUE(cur.SetString("V2", "XL").ok());
      }
      if (c.price_changes) {
        ASSERT_TRUE(cur.SetFloat("RozdilCeny", 1.25).ok());
        ASSERT_TRUE(cur.SetFloat("TypZmenyCeny", 1).ok());
      }
      ASSERT_TRUE(cur.Post().ok());
    }
    // Variant and price-change fields are appended only when the table has them, so cases without
    // them compare the same columns as Snapshot.
    auto snapshot = [&] {
      std::vector<std::string> rows = Snapshot(tables_.obj);
      for (size_t i = 0; i < rows.size(); ++i) {
        const uint32_t row = tables_.obj.OrderedRows()[i];
        for (const char* name : {"EAN_Hlavni", "V1", "V2", "RozdilCeny", "TypZmenyCeny"})
          if (tables_.obj.HasField(name))
            rows[i] += tables_.obj.TextAt(row, tables_.obj.FieldIndex(name)) + "|";
      }
      return rows;
    };
    const std::vector<std::string> before = snapshot();
    // The totals are computed once, then compared with exact equality after every round, so even a
    // last-digit rounding change in a read price fails.
    const OrderTotals totals_before = RecalcOrder(tables_.obj, totals_settings, messages);
    ASSERT_GT(totals_before.to_pay, 0);
    const fs::path path = dir_ / (c.offer ? "n.nab" : "o.obj");
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(round);
      OrderFileLists lists;
      OrderFileWrite write = Write(c.offer);
      // The file's totals come from the recalculated order, with the case's rate set again on top.
      write.totals = FileTotalsOf(totals_before);
      write.totals.mena_kurz = c.rate;
      ASSERT_TRUE(WriteOrderFile(tables_.obj, path, true, lists, write, files_).ok());
      bool read_offer = !c.offer;
      ASSERT_TRUE(ReadOrderFile(files_, path, settings_, tables_.obj, lists, read_offer).ok());
      EXPECT_EQ(read_offer, c.offer);
      EXPECT_EQ(snapshot(), before);
      const OrderTotals after = RecalcOrder(tables_.obj, totals_settings, messages);
      EXPECT_EQ(after.to_pay, totals_before.to_pay);
      EXPECT_EQ(after.base_net, totals_before.base_net);
      EXPECT_EQ(after.display_gross, totals_before.display_gross);
      EXPECT_EQ(after.k_uhrade.Text(), totals_before.k_uhrade.Text());
    }
  }
}

TEST_F(OrderFileTest, CurrencyPriceComesFromTheRate) {
  AddLine(tables_.obj, {"111", "A", 50, 45, 1});
  // The read derives CenaE from the file's price 50 divided by the rate: 50 / 25 = 2 and 50 / 2.5
  // = 20, while a rate of 0 leaves the price at 50.
  for (const auto& [rate, cena_e] :
       std::vector<std::pair<double, double>>{{25, 2}, {0, 50}, {2.5, 20}}) {
    OrderFileLists lists;
    OrderFileWrite w = Write();
    w.totals.mena_kurz = rate;
    const fs::path path = dir_ / "k.obj";
    ASSERT_TRUE(WriteOrderFile(tables_.obj, path, true, lists, w, files_).ok());
    tables::MemTable back;
    ASSERT_TRUE(back.AddFields(tables_.obj.Fields()).ok());
    bool offer = false;
    ASSERT_TRUE(ReadOrderFile(files_, path, settings_, back, lists, offer).ok());
    EXPECT_DOUBLE_EQ(back.NumberAt(0, back.FieldIndex("CenaE")), cena_e) << rate;
  }
}

// A file written as an offer still opens as an order when the reader is not a dealer, even though
// the flag starts as true.
TEST_F(OrderFileTest, CustomerFileNeverOpensAsOffer) {
  AddLine(tables_.obj, {"111", "A", 1, 1, 1});
  OrderFileLists lists;
  const fs::path path = dir_ / "n.nab";
  ASSERT_TRUE(WriteOrderFile(tables_.obj, path, true, lists, Write(true), files_).ok());
  bool offer = true;
  settings_.dealer = false;
  ASSERT_TRUE(ReadOrderFile(files_, path, settings_, tables_.obj, lists, offer).ok());
  EXPECT_FALSE(offer);
}

TEST_F(OrderFileTest, DamagedFilesLeaveTheOrderAsItWas) {
  AddLine(tables_.obj, {"999", "Stávající", 7, 7, 1});
  const std::vector<std::string> before = Snapshot(tables_.obj);
  const std::string good_line = "1=111¶A¶S1¶6¶21¶10,5¶3¶ks¶¶¶¶¶¶¶¶¶10,5¶¶¶";
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"Pocet not a number", {"[Polozky]", "Pocet=x", good_line}},
      {"Pocet negative", {"[Polozky]", "Pocet=-1", good_line}},
      {"short line", {"[Polozky]", "Pocet=1", "1=111¶A¶S1¶"}},
      {"quantity not a number",
       {"[Polozky]", "Pocet=1", "1=111¶A¶S1¶6¶21¶10,5¶tři¶ks¶¶¶¶¶¶¶¶¶10,5¶¶¶"}},
      {"second line bad",
       {"[Polozky]", "Pocet=2", good_line, "2=111¶A¶S1¶6¶21¶abc¶3¶ks¶¶¶¶¶¶¶¶¶abc¶¶¶"}},
  };
  for (const auto& [name, lines] : cases) {
    const fs::path path = dir_ / "bad.obj";
    // Sealing the given lines directly means only their content is wrong, not the seal.
    ASSERT_TRUE(files_.SaveListToSecureFile(lines, path).ok());
    OrderFileLists lists;
    lists.note = {"zůstává"};
    bool offer = true;
    EXPECT_FALSE(ReadOrderFile(files_, path, settings_, tables_.obj, lists, offer).ok()) << name;
    EXPECT_EQ(Snapshot(tables_.obj), before) << name;
    EXPECT_EQ(lists.note, std::vector<std::string>{"zůstává"}) << name;
    EXPECT_TRUE(offer) << name;
  }
  // A broken seal and a missing file.
  const fs::path path = dir_ / "seal.obj";
  ASSERT_TRUE(files_.SaveListToSecureFile({"[Polozky]", "Pocet=1", good_line}, path).ok());
  std::string bytes = testing::ReadFile(path);
  // A single flipped bit is enough to break the seal.
  bytes[3] ^= 0x01;
  testing::WriteFile(path, bytes);
  OrderFileLists lists;
  bool offer = false;
  EXPECT_FALSE(ReadOrderFile(files_, path, settings_, tables_.obj, lists, offer).ok());
  EXPECT_FALSE(ReadOrderFile(files_, dir_ / "none.obj", settings_, tables_.obj, lists, offer).ok());
  EXPECT_EQ(Snapshot(tables_.obj), before);
}

// An offer line puts the offer's own fields first; the fields `PridejDoObjFile` lists follow
// every line, and a listed name the table does not have adds nothing.
TEST_F(OrderFileTest, OfferLinesAndListedFieldsHaveTheirPlaces) {
  // The offer's own values 8,4 and 10 follow the unit, moving the note from field 10 to field 13.
  // The listed MJ adds "ks" at the end of each line, and NeniTakovePole adds no field.
  AddLine(tables_.obj, {"111", "A", 10.5, 9.45, 2, "pozn", "U1", "1", "8,4", "10"});
  settings_.extra_fields = {"MJ", "NeniTakovePole"};
  struct Case {
    bool offer;
    std::string line;
  };
  const std::vector<Case> cases = {
      {true, "1=111;A;S1;6;21;10,5;2;ks;8,4;10;;;pozn;;;;;;;1;10,5;U1;;ks;"},
      {false, "1=111;A;S1;6;21;10,5;2;ks;;pozn;;;;;;1;10,5;U1;;ks;"},
  };
  for (const Case& c : cases) {
    OrderFileLists lists;
    OrderFileSums sums;
    const auto lines = BuildOrderFileLines(tables_.obj, lists, Write(c.offer), false, sums);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.offer;
    // The [Objednavka] values carry Nabidka as 1 or 0 to match the offer flag.
    EXPECT_EQ(lists.values.Values("Nabidka"), c.offer ? "1" : "0");
    // An empty customer list writes no [Odberatel] section.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "[Odberatel]"), lines.end());
  }
}

// `Pocet` only says how many lines to look for: a count far beyond the lines the file holds
// reads the lines there are, at once.
TEST_F(OrderFileTest, ACountBeyondTheLinesReadsTheLinesThereAre) {
  const fs::path path = dir_ / "many.obj";
  ASSERT_TRUE(
      files_
          .SaveListToSecureFile(
              {"[Polozky]", "Pocet=2000000000", "2=222¶B¶S1¶6¶21¶2¶1¶ks¶¶¶¶¶¶¶¶¶2¶¶¶"}, path)
          .ok());
  // Parsing reads the file's content on its own, without filling an order table.
  auto content = ParseOrderFile(files_, path);
  ASSERT_TRUE(content.ok());
  ASSERT_EQ(content->lines.size(), 1u);
  EXPECT_EQ(content->lines[0][0], "222");
}

}  // namespace
}  // namespace mirvo::order

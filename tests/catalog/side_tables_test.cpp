// The side tables that LoadSideTables reads besides the price lines: attachments and their
// numbering, run conditions and delivery lines, minimum prices, the order history, the dealer's
// customers, payment methods; what a missing or damaged file does; the dealer's settings; and
// the after-post handler of `Data`.
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "catalog/price_list_loader.h"
#include "config/customer_profile.h"
#include "config/program_folder.h"
#include "config/supplier_config.h"
#include "support/fake_prompts.h"
#include "support/temp_files.h"
#include "tables/table_file.h"
#include "text/fields.h"
#include "text/files.h"

namespace mirvo::catalog {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tables::FieldDef;
using tables::FieldType;
using tables::Value;
using testing::FakePrompts;

// Every sealed table file in these tests is written and read through this one shared `SecureFiles`
// object. The static local is built on first use with a fixed passphrase, so files written by the
// helpers below open with the same cipher that `context_` passes to the loader.
const securefile::SecureFiles& Cipher() {
  static const securefile::SecureFiles files("test passphrase of the side table tests");
  return files;
}

// Builds a text column of the given size, 30 unless stated. Integer columns come from `IntField`.
FieldDef TextField(const char* name, int32_t size = 30) {
  FieldDef d;
  d.name = name;
  d.size = size;
  return d;
}
FieldDef IntField(const char* name) {
  FieldDef d;
  d.name = name;
  d.type = FieldType::Integer;
  return d;
}

using Rows = std::vector<std::vector<Value>>;

// Fixture that keeps a program folder in a temporary directory with a `Data` subfolder. Tables are
// written into it as sealed files, and the loader runs against it. Prompts are caught by
// `FakePrompts`, and lines for the error log are collected in `log_`.
class SideTablesTest : public ::testing::Test {
 protected:
  SideTablesTest() {
    fs::create_directories(root_ / "Data");
    // A fixed today keeps anything the loader derives from the date the same from run to run.
    context_.settings.today = 2026y / 6 / 15;
    // Each line the loader sends to the error log is stored, so a test can compare the exact
    // texts.
    context_.error_log = [this](std::string_view line) { log_.emplace_back(line); };
  }

  // Builds a table in memory with the given columns, appending one record per row with values in
  // column order. It then saves the table sealed under `Data/<name>`, the way the loader expects
  // to find it.
  void WriteTable(const std::string& name, std::vector<FieldDef> fields, const Rows& rows) {
    tables::MemTable t;
    ASSERT_TRUE(t.AddFields(std::move(fields)).ok());
    for (const auto& row : rows) {
      ASSERT_TRUE(t.Append().ok());
      for (size_t f = 0; f < row.size(); ++f)
        ASSERT_TRUE(t.SetValue(static_cast<int>(f), row[f]).ok());
      ASSERT_TRUE(t.Post().ok());
    }
    ASSERT_TRUE(tables::SaveTableToZipSecureFile(Cipher(), t, root_ / "Data" / name).ok());
  }
  // The text is not a sealed container, so the loader's open fails. This is the damaged case, as
  // opposed to a file that does not exist.
  void WriteDamaged(const std::string& name) {
    ASSERT_TRUE(text::WriteFileAtomic(root_ / "Data" / name, "not a container at all").ok());
  }
  // Two customers in `odb.dez`. C1 has discount "10", VAT "1", customer prices "0", visibility
  // codes "X;Y" and minimum column "K1". C2 has "2,5" with a decimal comma, VAT "0", customer
  // prices "1", code "Z" and an empty minimum column.
  void WriteCustomers() {
    WriteTable(
        "odb.dez",
        {TextField("ID_Odberatele"), TextField("ID_Adresy"), TextField("Sleva"), TextField("DPH"),
         TextField("CenyVDB"), TextField("ZobrazitPolozkyOdberateli"), TextField("MinOdberOdbID")},
        {{std::string("C1"), std::string("A-1"), std::string("10"), std::string("1"),
          std::string("0"), std::string("X;Y"), std::string("K1")},
         {std::string("C2"), std::string("A-2"), std::string("2,5"), std::string("0"),
          std::string("1"), std::string("Z"), Value{}}});
  }

  // `CreatePriceTables` has to run before the first `LoadSideTables`. Later calls in a test call
  // `LoadSideTables` alone to reload into the same tables.
  void LoadSides() {
    CreatePriceTables(context_, tables_);
    LoadSideTables(context_, tables_, state_);
  }
  // Returns the text of one column for the given row numbers, in the order given. An unknown field
  // gives "?" for every row, so a wrong column name shows up in the comparison instead of
  // crashing.
  std::vector<std::string> Column(const tables::MemTable& t, const char* field,
                                  const std::vector<uint32_t>& rows) const {
    std::vector<std::string> out;
    const int f = t.FieldIndex(field);
    for (uint32_t r : rows) out.push_back(f < 0 ? "?" : t.TextAt(r, f));
    return out;
  }

  // These members are initialised in declaration order, and each depends on the ones above it.
  // `root_` refers to the directory of `temp_`, `folder_` is built from `root_`, and `context_`
  // takes `folder_`, `messages_` and `prompts_`. Moving `temp_` below them would hand them a path
  // that does not exist yet.
  mirvo::testing::TempDir temp_{"mirvo-side"};
  const fs::path& root_ = temp_.path();
  config::ProgramFolder folder_{root_};
  text::MessageCatalogue messages_;
  FakePrompts prompts_;
  PriceListContext context_{Cipher(), folder_, messages_, prompts_};
  PriceTables tables_;
  PriceListState state_;
  std::vector<std::string> log_;
};

// Numbering per item, traced from the data: the first run of "A" has three records, giving Poradi
// "1/3", "2/3", "3/3". Prvni is "1" only on the first record and Posledni only on the last. "B" is
// a run of one, so it gets "1/1" with both flags set. The later single "A" record is a new run and
// also gets "1/1".
TEST_F(SideTablesTest, AttachmentsAreNumberedPerItemAndSplitIntoTheTwoViews) {
  context_.settings.prilohy = true;
  // Each record fills EAN, TYP, Pocet and ObrName. Poradi, Prvni and Posledni are left empty for
  // the loader to fill in.
  auto row = [](const char* ean, int64_t typ, int64_t pocet, const char* name) {
    return std::vector<Value>{std::string(ean), typ, Value{}, Value{}, pocet, Value{},
                              std::string(name)};
  };
  WriteTable("prilohy.dez",
             {TextField("EAN"), IntField("TYP"), TextField("Poradi", 10), TextField("Prvni", 1),
              IntField("Pocet"), TextField("Posledni", 1), TextField("ObrName")},
             {row("A", 0, 3, "a1.jpg"), row("A", 1, 3, "a2.jpg"), row("A", 2, 3, "a.pdf"),
              row("B", 2, 1, "b.pdf"),
              // A later run of the same item starts again: the numbering follows the order of
              // the records, as the server writes them one item after the other.
              row("A", 0, 1, "a3.jpg")});
  LoadSides();
  // A good attachments file shows no prompt.
  EXPECT_TRUE(prompts_.calls().empty());
  EXPECT_TRUE(state_.attachments_present);
  const std::vector<uint32_t> all = {0, 1, 2, 3, 4};
  const auto& p = tables_.prilohy_data;
  EXPECT_EQ(Column(p, "Poradi", all),
            (std::vector<std::string>{"1/3", "2/3", "3/3", "1/1", "1/1"}));
  EXPECT_EQ(Column(p, "Prvni", all), (std::vector<std::string>{"1", "0", "0", "1", "1"}));
  EXPECT_EQ(Column(p, "Posledni", all), (std::vector<std::string>{"0", "0", "1", "1", "1"}));

  // In this data TYP 0 and 1 appear in the Pictures view and TYP 2 in the Files view. Both views
  // collect every record of the item, including the later run: a1, a2 and then a3.
  EXPECT_EQ(Column(p, "ObrName", AttachmentRows(tables_, state_, "A", AttachmentKind::Pictures)),
            (std::vector<std::string>{"a1.jpg", "a2.jpg", "a3.jpg"}));
  EXPECT_EQ(Column(p, "ObrName", AttachmentRows(tables_, state_, "A", AttachmentKind::Files)),
            (std::vector<std::string>{"a.pdf"}));
  // "B" has only a file and no picture, and "C" has no records at all. Both give an empty row
  // list.
  EXPECT_TRUE(AttachmentRows(tables_, state_, "B", AttachmentKind::Pictures).empty());
  EXPECT_TRUE(AttachmentRows(tables_, state_, "C", AttachmentKind::Files).empty());

  // Switched off, the file is not read and nothing is present.
  context_.settings.prilohy = false;
  // Reloading with the switch off empties the attachments table and clears the present flag,
  // rather than keeping what the earlier load read.
  LoadSideTables(context_, tables_, state_);
  EXPECT_FALSE(state_.attachments_present);
  EXPECT_EQ(tables_.prilohy_data.TotalRowCount(), 0u);
  EXPECT_TRUE(AttachmentRows(tables_, state_, "A", AttachmentKind::Pictures).empty());
}

// What a missing and a damaged file give, file by file. An empty text means no message.
struct FileCase {
  // Suffix of the test name, supplied by the name generator of the instantiation.
  const char* name;
  const char* file;
  // Sets whichever option makes the loader read this file.
  std::function<void(PriceListSettings&)> enable;
  std::string missing;  // "%s" stands for the file's full path
  // Expected message when the file exists but cannot be opened. An empty text means no message.
  std::string damaged;
};

class SideFileTest : public SideTablesTest, public ::testing::WithParamInterface<FileCase> {};

// For each file, the first load runs with the file absent. The test then writes the damaged form
// and reloads. The prompts are cleared in between, so each expectation holds only the messages of
// its own load. Every prompt that does appear must be of the Error type.
TEST_P(SideFileTest, MissingIsQuietOrNamedDamagedIsReported) {
  const FileCase& c = GetParam();
  c.enable(context_.settings);
  const std::string path = (root_ / "Data" / c.file).string();
  // Replaces only the first "%s" with the full path of the file, then turns the text into a list
  // of one message, or no message when the text is empty.
  auto expected = [&](std::string text) {
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text};
  };
  LoadSides();
  EXPECT_EQ(prompts_.Messages(), expected(c.missing)) << "missing";
  prompts_.clear();
  WriteDamaged(c.file);
  LoadSideTables(context_, tables_, state_);
  EXPECT_EQ(prompts_.Messages(), expected(c.damaged)) << "damaged";
  for (const auto& call : prompts_.calls()) EXPECT_EQ(call.type, text::MessageType::Error);
}

// Common message for the five files whose absence is quiet but whose damage is reported.
const std::string kOpenError = "Chyba při otevírání dat.";

// Of these eight files, only Varianty.dez, the customers file and the payment methods file
// complain when missing. Only the customers and payment messages contain the path.
INSTANTIATE_TEST_SUITE_P(
    Files, SideFileTest,
    ::testing::Values(
        FileCase{"QuantityDiscounts", "mnslevy.dez",
                 [](PriceListSettings& s) { s.mnozstevni_slevy = true; }, "", kOpenError},
        FileCase{"Attachments", "prilohy.dez", [](PriceListSettings& s) { s.prilohy = true; }, "",
                 kOpenError},
        FileCase{"RunConditions", "Rozvozy.dez", [](PriceListSettings& s) { s.rozvozy = true; }, "",
                 kOpenError},
        FileCase{"MinimumPrices", "MinCeny.dez", [](PriceListSettings& s) { s.min_prices = true; },
                 "", kOpenError},
        FileCase{"OrderHistory", "pol.dez", [](PriceListSettings& s) { s.order_history = true; },
                 "", kOpenError},
        FileCase{"Variants", "Varianty.dez", [](PriceListSettings& s) { s.varianty = true; },
                 "Soubor Varianty.dez neexistuje.", "Soubor Varianty.dez je poškozen."},
        FileCase{
            "Customers", "odb.dez", [](PriceListSettings& s) { s.role = config::Role::Dealer; },
            "Soubor s odběrateli %s nebyl nalezen.", "Chyba při načítání souboru s odběrateli."},
        FileCase{"PaymentMethods", "ZpUhrady.dez", [](PriceListSettings& s) { s.extra_zu = true; },
                 "Soubor se způsobů úhrady %s nebyl nalezen.",
                 "Chyba při načítání souboru způsobů úhrady."}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// With minimum prices switched on but no file, the check is turned off and the reason goes to the
// error log, not to a prompt. The logged path is relative and written with a backslash. Once the
// file exists, a reload reads its one record, turns the check on and logs nothing.
TEST_F(SideTablesTest, MissingMinimumPricesSwitchTheCheckOffAndSayWhyInTheLog) {
  context_.settings.min_prices = true;
  LoadSides();
  EXPECT_FALSE(state_.min_prices_checked);
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "Jsou povoleny minimální ceny definované odběrateli zvlášť ale neexistuje "
                      "potřebný soubor: Data\\MinCeny.dez"}));
  WriteTable("MinCeny.dez",
             {TextField("id_odberatele"), TextField("id_zbozi"), TextField("min_cena")},
             {{std::string("C1"), std::string("A"), std::string("10")}});
  log_.clear();
  LoadSideTables(context_, tables_, state_);
  EXPECT_TRUE(state_.min_prices_checked);
  EXPECT_EQ(tables_.min_ceny_data.TotalRowCount(), 1u);
  EXPECT_TRUE(log_.empty());
}

// After loading, the chosen customer C2 is the current record of `odb_data`. Its address A-2
// becomes the order's address, and the customers panel is shown with no prompt.
TEST_F(SideTablesTest, DamagedCustomersHideThePanelAndTheCurrentCustomerGivesItsAddress) {
  context_.settings.role = config::Role::Dealer;
  context_.settings.current_customer_id = "C2";
  WriteCustomers();
  LoadSides();
  EXPECT_TRUE(prompts_.calls().empty());
  EXPECT_TRUE(state_.customer_panel_visible);
  EXPECT_EQ(state_.order_address_id, "A-2");
  ASSERT_TRUE(tables_.odb_data.CurrentRow().has_value());
  EXPECT_EQ(tables_.odb_data.AsString("ID_Odberatele"), "C2");

  // The delivery address the order has chosen goes into the reloaded record, not the other
  // way round; the other customers keep the file's addresses.
  context_.settings.current_address_id = "A-9";
  // With the order's address set to A-9, the reload writes A-9 into C2's record and reports A-9.
  // C1, the first record, keeps A-1 from the file.
  LoadSideTables(context_, tables_, state_);
  EXPECT_EQ(state_.order_address_id, "A-9");
  EXPECT_EQ(Column(tables_.odb_data, "ID_Adresy", {0, 1}),
            (std::vector<std::string>{"A-1", "A-9"}));

  // Once the customers file is damaged, the panel is hidden and the order's address is cleared to
  // an empty text.
  WriteDamaged("odb.dez");
  LoadSideTables(context_, tables_, state_);
  EXPECT_FALSE(state_.customer_panel_visible);
  EXPECT_EQ(state_.order_address_id, "");
}

// Which of the two run tables load, by role and keys. Both files exist with one record.
struct RunCase {
  // Role and four settings in, and which of the two tables is expected to load.
  config::Role role;
  bool rozvozy, online, adresy_okno, trasy;
  bool runs_loaded, lines_loaded;
};

class RunTablesTest : public SideTablesTest, public ::testing::WithParamInterface<RunCase> {};

// The customers file is written as well, because several of the cases use the Dealer role. Both
// `Rozvozy.dez` and `Linky.dez` hold one record. The present flags must agree with the row counts:
// one row when loaded, none otherwise.
TEST_P(RunTablesTest, RunsAndLinesLoadUnderTheirConditions) {
  const RunCase& c = GetParam();
  PriceListSettings& s = context_.settings;
  s.role = c.role;
  s.rozvozy = c.rozvozy;
  s.online_delivery_lines = c.online;
  s.vyber_adresy_okno = c.adresy_okno;
  s.vyber_trasy_rozvozu = c.trasy;
  WriteCustomers();
  WriteTable("Rozvozy.dez", {TextField("ID_Podminky"), TextField("Nazev"), TextField("PO")},
             {{std::string("R1"), std::string("Sever"), std::string("1")}});
  WriteTable("Linky.dez", {TextField("ID_Odberatele"), IntField("Den"), TextField("ID_Linky")},
             {{std::string("C1"), int64_t{2}, std::string("L7")}});
  LoadSides();
  EXPECT_EQ(state_.runs_present, c.runs_loaded);
  EXPECT_EQ(tables_.rozvozy_data.TotalRowCount(), c.runs_loaded ? 1u : 0u);
  EXPECT_EQ(state_.delivery_lines_present, c.lines_loaded);
  EXPECT_EQ(tables_.linky_data.TotalRowCount(), c.lines_loaded ? 1u : 0u);
}

constexpr config::Role K = config::Role::Klient;
constexpr config::Role D = config::Role::Dealer;
// In these cases runs load only when rozvozy is on and online delivery lines are off. Lines load
// only for a Dealer: with rozvozy on and online off, with the address window on, or with the route
// choice on even when online is on. A Klient never gets lines here, even with both window switches
// on.
INSTANTIATE_TEST_SUITE_P(Cases, RunTablesTest,
                         ::testing::Values(
                             // role rozvozy online okno trasy -> runs lines
                             RunCase{K, true, false, false, false, true, false},
                             RunCase{K, true, true, false, false, false, false},
                             RunCase{K, false, false, true, true, false, false},
                             RunCase{D, true, false, false, false, true, true},
                             RunCase{D, true, true, false, false, false, false},
                             RunCase{D, false, false, true, false, false, true},
                             RunCase{D, false, true, false, true, false, true},
                             RunCase{D, false, false, false, false, false, false}));

TEST_F(SideTablesTest, OrderHistoryDealerGetsTheCustomersRowsKlientTheWholeFile) {
  context_.settings.order_history = true;
  // An id with a quote matches as it stands; it is compared, not pasted into a filter text.
  const std::string odd = "O'Brien";
  // Three history records: C1 with orders 1 and 3, and the quoted id with order 2.
  WriteTable("pol.dez",
             {TextField("ID_Odberatele"), TextField("ID_Objednavky"), TextField("ID_Zbozi"),
              IntField("ks")},
             {{std::string("C1"), std::string("1"), std::string("A"), int64_t{3}},
              {odd, std::string("2"), std::string("A"), int64_t{5}},
              {std::string("C1"), std::string("3"), std::string("B"), int64_t{7}}});
  context_.settings.role = config::Role::Dealer;
  context_.settings.current_customer_id = "C1";
  WriteCustomers();
  // As a Dealer with C1 chosen, `pol_vse_data` holds the whole file of 3 records. `pol_data` is a
  // 4-column copy holding only C1's orders 1 and 3. The copy leaves the history sums marked not
  // valid.
  LoadSides();
  EXPECT_TRUE(prompts_.calls().empty());
  EXPECT_EQ(tables_.pol_vse_data.TotalRowCount(), 3u);
  ASSERT_EQ(tables_.pol_data.FieldCount(), 4);
  EXPECT_EQ(Column(tables_.pol_data, "ID_Objednavky", {0, 1}),
            (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(tables_.pol_data.TotalRowCount(), 2u);
  EXPECT_EQ(Column(tables_.pol_data, "ks", {1}), (std::vector<std::string>{"7"}));
  EXPECT_FALSE(state_.history_sums_valid);

  // Another customer chosen later: the copy follows.
  context_.settings.current_customer_id = odd;
  // Sums marked valid beforehand show that the refilter marks them not valid again.
  state_.history_sums_valid = true;
  // Refiltering for the quoted id gives the single record with order 2. This shows the id is
  // matched as a value.
  EXPECT_TRUE(FilterHistoryForCustomer(context_, tables_, state_));
  EXPECT_FALSE(state_.history_sums_valid);
  EXPECT_EQ(Column(tables_.pol_data, "ID_Objednavky", {0}), (std::vector<std::string>{"2"}));
  EXPECT_EQ(tables_.pol_data.TotalRowCount(), 1u);

  // A Klient's file is the history as it stands.
  context_.settings.role = config::Role::Klient;
  // A fresh set of tables for the Klient role: the history loads straight into `pol_data` with all
  // 3 records, and `pol_vse_data` stays empty.
  PriceTables klient;
  CreatePriceTables(context_, klient);
  LoadSideTables(context_, klient, state_);
  EXPECT_EQ(klient.pol_data.TotalRowCount(), 3u);
  EXPECT_EQ(klient.pol_vse_data.TotalRowCount(), 0u);

  // Off, nothing is read.
  context_.settings.order_history = false;
  // With order history off, a fresh set of tables gets no history records.
  PriceTables off;
  CreatePriceTables(context_, off);
  LoadSideTables(context_, off, state_);
  EXPECT_EQ(off.pol_data.TotalRowCount(), 0u);
}

TEST_F(SideTablesTest, HistoryWithoutACustomerFieldIsAFilterError) {
  context_.settings.order_history = true;
  context_.settings.role = config::Role::Dealer;
  WriteCustomers();
  // A history file without the customer id column loads, but the Dealer's filter on that column
  // fails with the prompt below.
  WriteTable("pol.dez", {TextField("ID_Zbozi")}, {{std::string("A")}});
  LoadSides();
  EXPECT_EQ(prompts_.Messages(),
            (std::vector<std::string>{"Chyba při filtrování záznamů historie."}));
}

// Payment methods either come from profile texts or from `ZpUhrady.dez`. Both sources are sorted
// by `extra_zu_order`, and each reload replaces the table.
TEST_F(SideTablesTest, PaymentMethodsFromTheProfileOrTheFileForTheCurrentCustomerOnly) {
  PriceListSettings& s = context_.settings;
  s.extra_zu = true;
  s.current_customer_id = "C1";
  // From the profile: codes and texts in parallel, a missing text is empty.
  s.zu_from_profile = true;
  // Codes are split at ";" and trimmed: " KAR " becomes "KAR". The three codes get the two texts
  // in order, so DOB has none. Sorting by id_zu gives DOB, HOT, KAR.
  s.extra_zu_codes = "HOT; KAR ;DOB";
  s.extra_zu_texts = "Hotově;Kartou";
  s.extra_zu_order = "id_zu";
  LoadSides();
  EXPECT_TRUE(prompts_.calls().empty());
  // Reads the visible rows, after filtering and sorting, as "id=name" pairs.
  auto visible = [&] {
    std::vector<std::string> out;
    for (uint32_t r : tables_.zu_data.VisibleRows())
      out.push_back(tables_.zu_data.TextAt(r, tables_.zu_data.FieldIndex("id_zu")) + "=" +
                    tables_.zu_data.TextAt(r, tables_.zu_data.FieldIndex("nazev_zu")));
    return out;
  };
  EXPECT_EQ(visible(), (std::vector<std::string>{"DOB=", "HOT=Hotově", "KAR=Kartou"}));

  // From the file, sorted by the default order, other customers' records hidden.
  s.zu_from_profile = false;
  // The order "poradi;nazev_zu" sorts on poradi first. C1's Dobírka (1) therefore comes before
  // Převodem (2). C2's Cizí also has poradi 1, but it is hidden because C2 is not the current
  // customer.
  s.extra_zu_order = "poradi;nazev_zu";
  WriteTable(
      "ZpUhrady.dez",
      {TextField("id_odberatele"), TextField("id_zu"), TextField("nazev_zu"), IntField("poradi")},
      {{std::string("C1"), std::string("1"), std::string("Převodem"), int64_t{2}},
       {std::string("C2"), std::string("2"), std::string("Cizí"), int64_t{1}},
       {std::string("C1"), std::string("3"), std::string("Dobírka"), int64_t{1}}});
  LoadSideTables(context_, tables_, state_);
  EXPECT_EQ(visible(), (std::vector<std::string>{"3=Dobírka", "1=Převodem"}));

  // Off: empty.
  s.extra_zu = false;
  // With extra payment methods off, the reload leaves the table with no records.
  LoadSideTables(context_, tables_, state_);
  EXPECT_EQ(tables_.zu_data.TotalRowCount(), 0u);
}

TEST_F(SideTablesTest, DealerSettingsComeFromTheChosenCustomer) {
  WriteCustomers();
  context_.settings.role = config::Role::Dealer;
  LoadSides();
  // The supplier switches on three options in its `[Klient]` section. The profile holds its own
  // discount and visibility code, and the expectations below show that the customer record's
  // values are the ones that come out.
  config::SupplierConfig supplier;
  supplier.LoadFromList(tables::TINIStringList(
      {"[Klient]", "SkrytPolozkyOdberateli=1", "MinOdberOdbZvlast=1", "Prirazky=1"}));
  config::CustomerProfile profile;
  profile.LoadFromList(tables::TINIStringList({"Sleva=50", "ZobrazitPolozkyOdberateli=P"}));

  struct Case {
    const char* customer;
    double discount;
    bool vat, customer_prices;
    const char* codes;
    const char* min_column;
  };
  // C1 gives discount 10, VAT on, customer prices off, codes "X;Y" and minimum column "K1". C2's
  // "2,5" is read as 2.5, with VAT off and customer prices on. An unknown customer gives 0, VAT on
  // and empty texts, not the profile's 50 or "P".
  for (const Case& c :
       {Case{"C1", 10, true, false, "X;Y", "K1"}, Case{"C2", 2.5, false, true, "Z", ""},
        Case{"nobody", 0, true, false, "", ""}}) {
    SCOPED_TRACE(c.customer);
    // The last argument comes back unchanged as `price_band`.
    const PriceListSettings s =
        DealerPriceListSettings(supplier, profile, tables_.odb_data, c.customer, 3);
    EXPECT_EQ(s.role, config::Role::Dealer);
    EXPECT_EQ(s.price_band, 3);
    EXPECT_EQ(s.customer_discount, c.discount);
    EXPECT_EQ(s.vat_applies, c.vat);
    EXPECT_EQ(s.customer_prices, c.customer_prices);
    EXPECT_EQ(s.visibility_codes, c.codes);
    EXPECT_EQ(s.min_column_customer, c.min_column);
    EXPECT_EQ(s.customer_id, c.customer);  // surcharges are looked up for the chosen customer
    EXPECT_EQ(s.current_customer_id, c.customer);
  }
  // Online dealer prices switch customer prices on for everyone.
  supplier.LoadFromList(tables::TINIStringList({"[Klient]", "Dealer_OnlineCeny=1"}));
  // Once the supplier's section sets Dealer_OnlineCeny=1, C1 gets customer prices even though its
  // record has CenyVDB "0".
  EXPECT_TRUE(
      DealerPriceListSettings(supplier, profile, tables_.odb_data, "C1", 1).customer_prices);
}

// Fields in z.dez are separated by "¶". The handler reports the EAN, the group and the ordered
// quantity. Loading the list posts records, and those posts must not reach the handler.
TEST_F(SideTablesTest, AfterPostReportsTheUsersEntriesOnly) {
  ASSERT_TRUE(
      Cipher()
          .SaveListToZipSecureFile({"A1¶Šroub¶G1", "A2¶Matice¶G2"}, root_ / "Data" / "z.dez")
          .ok());
  std::vector<std::string> seen;
  CreatePriceTables(context_, tables_);
  // The handler is installed before the list is loaded, so any post made during loading would be
  // recorded in `seen`.
  InstallDataAfterPost(
      tables_, state_, [&](std::string_view ean, std::string_view group, std::string_view qty) {
        seen.push_back(std::string(ean) + "|" + std::string(group) + "|" + std::string(qty));
      });
  LoadSideTables(context_, tables_, state_);
  ASSERT_EQ(LoadPriceList(context_, tables_, state_).records, 2);
  EXPECT_TRUE(seen.empty()) << "loading posted through the handler";

  tables::MemTable& data = tables_.data;
  ASSERT_TRUE(data.Locate("EAN", Value{std::string("A2")}));
  ASSERT_TRUE(data.Edit().ok());
  // Setting the order quantity on A2 and posting reports once, with the group G2 from the file and
  // the quantity written with a decimal comma.
  ASSERT_TRUE(data.SetValue(kHObjednat, Value{2.5}).ok());
  ASSERT_TRUE(data.Post().ok());
  EXPECT_EQ(seen, (std::vector<std::string>{"A2|G2|2,5"}));

  // Inside a batch (repricing, the history sums) and before the list is loaded: silent.
  seen.clear();
  // Repricing edits records as a batch, and none of its posts may report.
  RepriceFromBands(context_, tables_, state_);
  // Posts between `BeginUpdate` and `EndUpdate` are batch posts and stay silent.
  data.BeginUpdate();
  ASSERT_TRUE(data.Edit().ok());
  ASSERT_TRUE(data.Post().ok());
  data.EndUpdate();
  // With the list marked not loaded, a plain edit and post also stays silent.
  state_.data_loaded = false;
  ASSERT_TRUE(data.Edit().ok());
  ASSERT_TRUE(data.Post().ok());
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace mirvo::catalog

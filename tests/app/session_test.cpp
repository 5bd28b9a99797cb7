// The session opened on a supplier's folder without a window, as mirvoctl and the tests open it:
// the whole start-up runs over the real catalogue, and what a user would have been shown is
// kept for the caller. The open order is reached through the session as the window reaches it.
#include "app/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "catalog/price_tables.h"
#include "catalog/round_by_mode.h"
#include "config/passwords.h"
#include "config/user_settings.h"
#include "mirvoctl/demo.h"
#include "order/item_entry.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/numbers.h"

namespace mirvo::app {
namespace {

constexpr char kPassphrase[] = "heslo kontejneru relace";

class OneEntryDialog : public order::ItemEntryDialog {
 public:
  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest& request) override {
    requests.push_back(request);
    order::ItemEntry entry;
    entry.result = 1;
    entry.quantity = 3;
    entry.unit_price = 123.5;
    entry.note = "k nádraží";
    entry.no_discount = "0";
    return entry;
  }
  std::vector<order::ItemDialogRequest> requests;
};

class Changes : public order::OrderObserver {
 public:
  void OrderChanged() override { ++count; }
  int count = 0;
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = folder_;
    demo.items = 1500;
    demo.seed = 11;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, securefile::SecureFiles(kPassphrase)).ok());
  }
  // Adds lines right after the `[Klient]` header of the demo's supplier configuration.
  void AddKlientKeys(const std::vector<std::string>& lines) {
    const securefile::SecureFiles files(kPassphrase);
    tables::TINIStringList config;
    ASSERT_TRUE(config.LoadFromZIPDes(files, folder_ / "Data" / "c.dez").ok());
    for (const std::string& line : lines) config.WriteStringAt("Klient", 0, line);
    ASSERT_TRUE(config.SaveToZIPDes(files, folder_ / "Data" / "c.dez").ok());
  }
  SessionOptions Options() const {
    SessionOptions options;
    options.folder = folder_;
    options.executable = folder_ / "mirvo";
    options.user_settings_file = dir_ / "user.ini";
    options.passphrase = kPassphrase;
    options.connection_probe = [] { return false; };
    return options;
  }

  // The first item of the price list shown that is neither a reward nor marked not orderable.
  static std::optional<uint32_t> OrderableRow(catalog::CatalogSession& catalog) {
    const tables::MemTable& data = catalog.data();
    for (uint32_t row : data.VisibleRows()) {
      if (data.NumberAt(row, catalog::kOdmena) != 1 &&
          data.NumberAt(row, catalog::kNeobjednat) != 1 && data.NumberAt(row, catalog::kCena) > 0)
        return row;
    }
    return std::nullopt;
  }

  testing::TempDir dir_{"mirvo-session"};
  fs::path folder_ = dir_ / "program";
};

TEST_F(SessionTest, StartsOnADemoFolderWithTheWholeCatalogueAndNoWindow) {
  Session session(Options());
  ASSERT_EQ(session.Start(), StartupResult::Running);
  EXPECT_TRUE(session.HeadlessMessages().empty())
      << "first message: " << session.HeadlessMessages().front();
  EXPECT_TRUE(session.main().findings().configuration.config_loaded);
  EXPECT_EQ(session.main().view().splash_role_text, "KLIENT");

  // The price list, the tree and the filter are loaded and work together.
  catalog::CatalogSession& catalog = session.catalog();
  const size_t items = catalog.data().TotalRowCount();
  EXPECT_GT(items, 1400u);  // expired promotion lines may be left out
  EXPECT_EQ(catalog.view().outcome.visible_count, catalog.data().RecordCount());
  EXPECT_TRUE(catalog.groups().present);
  EXPECT_GT(catalog.groups().tree.Count(), 5);
  ASSERT_NE(catalog.search_box(), nullptr);

  // A word of the first item's name, searched as a user types it, narrows the list to the items
  // whose folded name holds it.
  const std::string name = catalog.data().TextAt(0, catalog::kNazev);
  const std::string word = name.substr(0, name.find(' '));
  ASSERT_GE(word.size(), 3u) << name;
  catalog.SearchTextChanged(word, std::chrono::steady_clock::now());
  catalog.SearchEnter();
  const int64_t found = catalog.view().outcome.visible_count;
  EXPECT_GT(found, 0);
  EXPECT_LT(found, static_cast<int64_t>(items));
  EXPECT_EQ(found, catalog.data().RecordCount());
}

// With the supplier's time measurement on, typing and every filter pass leave their steps in
// MereniCasu.log; without it nothing is written.
TEST_F(SessionTest, TimeMeasurementTracesTheFilterSteps) {
  for (const bool on : {false, true}) {
    fs::remove(folder_ / "MereniCasu.log");
    if (on) AddKlientKeys({"MereniCasu=1"});
    Session session(Options());
    ASSERT_EQ(session.Start(), StartupResult::Running);
    session.catalog().SearchTextChanged("kladivo", std::chrono::steady_clock::now());
    session.catalog().SearchEnter();
    if (!on) {
      EXPECT_FALSE(fs::exists(folder_ / "MereniCasu.log"));
      continue;
    }
    const std::string log = testing::ReadFile(folder_ / "MereniCasu.log");
    size_t at = 0;
    for (const char* step :
         {"FiltrEChange - Zacatek", "FiltrEChange - Konec", "ZmenFiltr - zacatek", "ZmenFiltr - 1",
          "ZmenFiltr - DisableControls", "ZmenFiltr - pred data refresh",
          "ZmenFiltr - po data Refresh", "ZmenFiltr - Filtered", "ZmenFiltr - pred RecordCount",
          "ZmenFiltr - po RecordCount", "ZmenFiltr - EnableControls",
          "ZmenFiltr - pred DataAfterScroll", "ZmenFiltr - po DataAfterScroll - konec"}) {
      const size_t found = log.find(step, at);
      ASSERT_NE(found, std::string::npos) << step << " after offset " << at << " in\n" << log;
      at = found;
    }
  }
}

// Diagnostic mode leaves decrypted copies of the files it read in Tmp/, owner-only, with the
// secrets masked; without it nothing is dumped.
TEST_F(SessionTest, DiagnosticModeDumpsMaskedCopiesIntoTmp) {
  AddKlientKeys({"KonfiguraceHeslo=velmi-tajne"});
  {
    Session session(Options());
    ASSERT_EQ(session.Start(), StartupResult::Running);
    EXPECT_FALSE(fs::exists(folder_ / "Tmp" / "_tmpT_c.dez"));
  }
  AddKlientKeys({"Vyvoj=1"});
  Session session(Options());
  ASSERT_EQ(session.Start(), StartupResult::Running);
  for (const char* name : {"_tmpT_c.dez", "_tmpT_mirvo.adr", "_tmpT_z.dez", "_tmpT_p.dez"}) {
    const fs::path copy = folder_ / "Tmp" / name;
    ASSERT_TRUE(fs::exists(copy)) << name;
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
  }
  const std::string config = testing::ReadFile(folder_ / "Tmp" / "_tmpT_c.dez");
  EXPECT_NE(config.find("KonfiguraceHeslo=****"), std::string::npos);
  EXPECT_EQ(config.find("velmi-tajne"), std::string::npos);
  EXPECT_NE(config.find("[Klient]"), std::string::npos);
  // The price list's copy holds its lines.
  const std::string prices = testing::ReadFile(folder_ / "Tmp" / "_tmpT_z.dez");
  EXPECT_GT(std::count(prices.begin(), prices.end(), '\n'), 1400);
}

// Customer minimum prices switched on without their table: start-up's price-list load says so
// in the error log, and the check stays off.
TEST_F(SessionTest, MinimumPricesWithoutTheirFileAreReportedInTheErrorLog) {
  const std::string wanted =
      "Jsou povoleny minimální ceny definované odběrateli zvlášť ale neexistuje potřebný soubor: "
      "Data\\MinCeny.dez";
  AddKlientKeys({"KontrolaMinCenyOdb=1"});
  fs::remove(folder_ / "Data" / "MinCeny.dez");
  {
    Session session(Options());
    ASSERT_EQ(session.Start(), StartupResult::Running);
    EXPECT_FALSE(session.catalog().price_list().min_prices_checked);
  }
  ASSERT_TRUE(fs::exists(folder_ / "sql_err.log"));
  const std::string log = testing::ReadFile(folder_ / "sql_err.log");
  EXPECT_NE(log.find(text::Utf8ToCp1250(wanted)), std::string::npos) << log;
}

TEST_F(SessionTest, HeadlessPromptsRefuseWhatOnlyAUserCouldAnswer) {
  config::UserSettings user(dir_ / "user.ini");
  ASSERT_TRUE(user.SetAccessDigest(config::MakeAccessDigest("tajne")).ok());
  Session session(Options());
  // Nobody can type the access password: the start ends, as it does when the user cancels.
  EXPECT_EQ(session.Start(), StartupResult::Terminate);
  ASSERT_EQ(session.HeadlessMessages().size(), 1u);
  EXPECT_EQ(session.catalog().data().TotalRowCount(), 0u);
}

TEST_F(SessionTest, ServerCommandsNeedOnlyTheConfigurationNotTheCatalogue) {
  Session session(Options());
  ASSERT_EQ(session.StartForServerCommands(), StartupResult::Running);
  EXPECT_TRUE(session.main().findings().configuration.config_loaded);
  EXPECT_FALSE(session.main().findings().https_server.empty());
  EXPECT_EQ(session.channel().ActiveServer(), session.main().findings().https_server);
  EXPECT_EQ(session.catalog().data().TotalRowCount(), 0u);  // not loaded
}

TEST_F(SessionTest, AnItemAddedThroughTheSessionBecomesAnOrderLine) {
  Session session(Options());
  ASSERT_EQ(session.Start(), StartupResult::Running);
  OneEntryDialog dialog;
  Changes changes;
  session.AttachItemDialog(&dialog);
  session.order().AddObserver(&changes);

  catalog::CatalogSession& catalog = session.catalog();
  const std::optional<uint32_t> row = OrderableRow(catalog);
  ASSERT_TRUE(row.has_value());
  ASSERT_TRUE(catalog.data().GotoRow(*row));
  const order::AddOutcome outcome = session.order().PridatAExecute();
  EXPECT_EQ(outcome.added, 1u);
  EXPECT_FALSE(outcome.ended);
  EXPECT_GT(changes.count, 0);

  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_EQ(dialog.requests[0].data_row, *row);
  tables::MemTable& obj = session.order().obj();
  ASSERT_EQ(obj.TotalRowCount(), 1u);
  const tables::RowView line(obj, 0);
  const tables::MemTable& data = catalog.data();
  EXPECT_EQ(line.AsString("EAN"), data.TextAt(*row, catalog::kEAN));
  EXPECT_EQ(line.AsString("Nazev"), data.TextAt(*row, catalog::kNazev));
  EXPECT_EQ(line.AsFloat("ks"), 3);
  EXPECT_EQ(line.AsFloat("Cena"), 123.5);
  // The demo customer has no discount and the rate 1.
  EXPECT_EQ(line.AsFloat("CenaS"), 123.5);
  EXPECT_EQ(line.AsFloat("CenaE"), 123.5);
  EXPECT_EQ(line.AsString("PolPoznamka"), "k nádraží");
  EXPECT_EQ(line.AsFloat("CenaCenik"), data.NumberAt(*row, catalog::kCenaE));
  EXPECT_EQ(line.AsFloat("Skladem"), data.NumberAt(*row, catalog::kKs));
  const double vat = data.NumberAt(*row, catalog::kDPH);
  EXPECT_DOUBLE_EQ(line.AsFloat("SDPH"), catalog::RoundByMode(0, 2, 123.5 * 3 * (vat / 100 + 1)));
  EXPECT_TRUE(session.HeadlessMessages().empty());
}

TEST_F(SessionTest, WithoutAnItemDialogAddingSaysSoAndChangesNothing) {
  Session session(Options());
  ASSERT_EQ(session.Start(), StartupResult::Running);
  const std::optional<uint32_t> row = OrderableRow(session.catalog());
  ASSERT_TRUE(row.has_value());
  ASSERT_TRUE(session.catalog().data().GotoRow(*row));
  EXPECT_TRUE(session.order().PridatAExecute().ended);
  EXPECT_EQ(session.order().obj().TotalRowCount(), 0u);
  ASSERT_EQ(session.HeadlessMessages().size(), 1u);
  EXPECT_EQ(session.HeadlessMessages()[0],
            "Okno pro zadání množství zde není k dispozici, zboží nelze přidat do objednávky.");
}

// The open order is kept in mirvo.ord after every change: a new session on the same folder
// starts with the same lines, and no unsealed copy of the order is left outside diagnostic mode.
TEST_F(SessionTest, TheOpenOrderSurvivesARestart) {
  // The order is kept exactly as it was entered: start-up leaves its prices alone here (the
  // revalidation at start is tested below).
  AddKlientKeys({"NeprepocistObjPriStartu=1"});
  std::vector<std::string> lines;
  double to_pay = 0;
  {
    Session session(Options());
    ASSERT_EQ(session.Start(), StartupResult::Running);
    OneEntryDialog dialog;
    session.AttachItemDialog(&dialog);
    catalog::CatalogSession& catalog = session.catalog();
    const tables::MemTable& data = catalog.data();
    size_t added = 0;
    for (uint32_t row : data.VisibleRows()) {
      if (added == 3) break;
      if (data.NumberAt(row, catalog::kOdmena) == 1 ||
          data.NumberAt(row, catalog::kNeobjednat) == 1 || data.NumberAt(row, catalog::kCena) <= 0)
        continue;
      ASSERT_TRUE(catalog.data().GotoRow(row));
      added += session.order().PridatAExecute().added;
    }
    ASSERT_EQ(added, 3u);
    const tables::MemTable& obj = session.order().obj();
    for (uint32_t row : obj.OrderedRows()) {
      const tables::RowView line(obj, row);
      lines.push_back(line.AsString("EAN") + "|" + line.AsString("Nazev") + "|" +
                      line.AsString("ks") + "|" + line.AsString("Cena") + "|" +
                      line.AsString("CenaS") + "|" + line.AsString("PolPoznamka"));
    }
    to_pay = session.order().totals().to_pay;
  }
  ASSERT_GT(to_pay, 0);
  ASSERT_TRUE(fs::exists(folder_ / "mirvo.ord"));
  EXPECT_FALSE(fs::exists(folder_ / "mirvo.ord1"));

  Session session(Options());
  ASSERT_EQ(session.Start(), StartupResult::Running);
  const tables::MemTable& obj = session.order().obj();
  std::vector<std::string> restored;
  for (uint32_t row : obj.OrderedRows()) {
    const tables::RowView line(obj, row);
    restored.push_back(line.AsString("EAN") + "|" + line.AsString("Nazev") + "|" +
                       line.AsString("ks") + "|" + line.AsString("Cena") + "|" +
                       line.AsString("CenaS") + "|" + line.AsString("PolPoznamka"));
  }
  EXPECT_EQ(restored, lines);
  // The totals are those of before, also as the file's order values hold them.
  EXPECT_DOUBLE_EQ(session.order().totals().to_pay, to_pay);
  auto file = session.files().LoadListFromSecureFile(folder_ / "mirvo.ord");
  ASSERT_TRUE(file.ok()) << file.status().message();
  std::string wanted = "Celkem=" + text::FormatFixed(to_pay, 2);
  EXPECT_NE(std::find(file->begin(), file->end(), wanted), file->end()) << wanted;
  EXPECT_FALSE(session.order().offer_mode());
}

// A restored order takes its transport method from the header's `DopravaKod`: a valid code as it
// is, 0 or a code beyond the methods as method 1; without methods none. The totals follow.
TEST_F(SessionTest, ARestoredOrderTakesItsTransportMethodFromTheHeader) {
  AddKlientKeys({"ZpusobyDopravyPocet=3", "ZpusobyDopravy1Typodb=PPL", "ZpusobyDopravy1Cena=10",
                 "ZpusobyDopravy1Limit=99999999", "ZpusobyDopravy2Typodb=PPL",
                 "ZpusobyDopravy2Cena=20", "ZpusobyDopravy2Limit=99999999",
                 "ZpusobyDopravy3Typodb=PPL", "ZpusobyDopravy3Cena=30",
                 "ZpusobyDopravy3Limit=99999999"});
  {
    Session session(Options());
    ASSERT_EQ(session.Start(), StartupResult::Running);
    // The demo customer's codes include "PPL": a new order takes method 1.
    EXPECT_EQ(session.open_order().transport().current(), 1);
    OneEntryDialog dialog;
    session.AttachItemDialog(&dialog);
    const std::optional<uint32_t> row = OrderableRow(session.catalog());
    ASSERT_TRUE(row);
    ASSERT_TRUE(session.catalog().data().GotoRow(*row));
    ASSERT_EQ(session.order().PridatAExecute().added, 1u);
    EXPECT_EQ(session.order().totals().transport_price, 10);
    session.open_order().ChooseTransportMethod(3);
    EXPECT_EQ(session.order().totals().transport_price, 30);
    session.AttachItemDialog(nullptr);
  }
  const securefile::SecureFiles files(kPassphrase);
  const fs::path ord = folder_ / "mirvo.ord";
  struct Case {
    std::string code;  // written into the file's header; empty: left as the session wrote it
    int method;
    double transport;
  };
  const std::vector<Case> cases = {{"", 3, 30}, {"2", 2, 20}, {"0", 1, 10}, {"9", 1, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    if (!c.code.empty()) {
      tables::TINIStringList file;
      ASSERT_TRUE(file.LoadFromDes(files, ord).ok());
      file.SetValues("DopravaKod", c.code);
      ASSERT_TRUE(file.SaveToDes(files, ord).ok());
    }
    Session session(Options());
    ASSERT_EQ(session.Start(), StartupResult::Running);
    ASSERT_EQ(session.order().obj().TotalRowCount(), 1u);
    EXPECT_EQ(session.open_order().transport().current(), c.method);
    EXPECT_EQ(session.order().totals().transport_price, c.transport);
  }
  // Without methods the restored order has none, and the default transport applies.
  AddKlientKeys({"ZpusobyDopravyPocet=0"});
  Session session(Options());
  ASSERT_EQ(session.Start(), StartupResult::Running);
  EXPECT_EQ(session.open_order().transport().current(), order::kNoTransportMethod);
}

// The report window as a script: keeps what it was asked to show, closes without removing.
class ScriptedReport : public order::ChangeReportWindow {
 public:
  bool ShowChangeReport(const order::ChangeReportRequest& request) override {
    requests.push_back(request);
    return remove;
  }
  std::vector<order::ChangeReportRequest> requests;
  bool remove = false;
};

// A restored order is checked against the price list at start: its prices follow the price
// list, and an item that left the price list stays in the order and is reported.
TEST_F(SessionTest, StartUpRevalidatesTheRestoredOrderAndReportsAVanishedItem) {
  std::vector<std::string> eans;
  std::vector<double> list_prices;
  {
    Session session(Options());
    ASSERT_EQ(session.Start(), StartupResult::Running);
    OneEntryDialog dialog;
    session.AttachItemDialog(&dialog);
    catalog::CatalogSession& catalog = session.catalog();
    const tables::MemTable& data = catalog.data();
    for (uint32_t row : data.VisibleRows()) {
      if (eans.size() == 2) break;
      if (data.NumberAt(row, catalog::kOdmena) == 1 ||
          data.NumberAt(row, catalog::kNeobjednat) == 1 ||
          data.NumberAt(row, catalog::kCena) <= 0 || data.TextAt(row, catalog::kObal) != "")
        continue;
      ASSERT_TRUE(catalog.data().GotoRow(row));
      ASSERT_EQ(session.order().PridatAExecute().added, 1u);
      eans.push_back(data.TextAt(row, catalog::kEAN));
      list_prices.push_back(data.NumberAt(row, catalog::kCena));
    }
    ASSERT_EQ(eans.size(), 2u);
  }
  // The second item leaves the price list (its line keeps its place, under another code).
  const securefile::SecureFiles files(kPassphrase);
  auto price_list = files.LoadListFromZipSecureFile(folder_ / "Data" / "z.dez");
  ASSERT_TRUE(price_list.ok());
  const std::string prefix = eans[1] + "\xC2\xB6";
  size_t replaced = 0;
  for (std::string& line : *price_list) {
    if (line.rfind(prefix, 0) == 0) {
      line = "ZRUSENO" + line.substr(eans[1].size());
      ++replaced;
    }
  }
  ASSERT_GT(replaced, 0u);
  ASSERT_TRUE(files.SaveListToZipSecureFile(*price_list, folder_ / "Data" / "z.dez").ok());

  Session session(Options());
  ScriptedReport report;
  session.AttachChangeReport(&report);
  ASSERT_EQ(session.Start(), StartupResult::Running);
  const tables::MemTable& obj = session.order().obj();
  ASSERT_EQ(obj.TotalRowCount(), 2u);
  const tables::RowView first(obj, obj.OrderedRows()[0]);
  const tables::RowView second(obj, obj.OrderedRows()[1]);
  EXPECT_EQ(first.AsString("EAN"), eans[0]);
  EXPECT_DOUBLE_EQ(first.AsFloat("Cena"), list_prices[0]);  // repriced from 123.5
  EXPECT_EQ(second.AsString("EAN"), eans[1]);
  EXPECT_DOUBLE_EQ(second.AsFloat("Cena"), 123.5);  // not in the price list: as it was
  ASSERT_EQ(report.requests.size(), 1u);
  const std::string text = order::ChangeReportText(report.requests[0].paragraphs);
  EXPECT_NE(text.find("Tyto položky nebyly v době vytváření ceníku na skladě."), std::string::npos);
  EXPECT_NE(text.find("1: " + second.AsString("Nazev") + " - množství: 3"), std::string::npos)
      << text;

  // Another run changes nothing and reports nothing new about prices.
  const order::RevalidationResult again = session.RevalidateOpenOrder(true, false);
  EXPECT_TRUE(again.price_changed.empty());
  EXPECT_EQ(again.ChangeListLines(),
            (std::vector<std::string>{"0\xC2\xB6" + eans[0], "2\xC2\xB6" + eans[1]}));
}

}  // namespace
}  // namespace mirvo::app

// `mirvoctl order add` and `order show` on a demo program folder: the same session, dialog rules
// and totals as the window, the working order written only by `add`, refusals with the program's
// own Czech message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/session.h"
#include "mirvoctl/commands.h"
#include "mirvoctl/demo.h"
#include "securefile/securefile.h"
#include "support/temp_files.h"
#include "text/numbers.h"
#include "order/order_file.h"
#include "catalog/price_tables.h"
#include "mirvoctl/demo_folder.h"

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What the program shows for the folder's working order when it starts.
order::OrderTotals TotalsAtStart(const fs::path& dir) {
  app::SessionOptions options;
  options.folder = dir;
  options.executable = dir / "mirvo";
  options.order_read_only = true;
  app::Session session(std::move(options));
  EXPECT_EQ(session.Start(), app::StartupResult::Running);
  return session.order().totals();
}

TEST(OrderCommands, AddChangeAndShowAgreeWithTheStartedProgram) {
  const testing::TempDir temp("mirvoctl-order");
  const fs::path dir = MakeDemo(temp);
  const std::vector<std::string> codes = Codes(dir, AnyRow, 3);

  for (const auto& [code, quantity] : {std::pair{codes[0], "3"}, {codes[1], "7"},
                                       {codes[2], "2,5"}}) {
    const Outcome add = RunCtl({"order", "add", dir.string(), code, quantity});
    ASSERT_EQ(add.status, 0) << add.err;
    EXPECT_NE(add.out.find("Přidáno: " + code), std::string::npos) << add.out;
  }
  // The same code again changes its line (the question is answered "Ano" and printed).
  const Outcome change = RunCtl({"order", "add", dir.string(), codes[1], "4"});
  ASSERT_EQ(change.status, 0) << change.err;
  EXPECT_NE(change.out.find("Otázka: Zboží s tímto kódem máte již v objednávce (množství 7)"),
            std::string::npos)
      << change.out;
  EXPECT_NE(change.out.find("Změněno: " + codes[1]), std::string::npos);

  const std::string ord_before = testing::ReadFile(dir / "mirvo.ord");
  const fs::file_time_type written = fs::last_write_time(dir / "mirvo.ord");
  const Outcome show = RunCtl({"order", "show", dir.string()});
  ASSERT_EQ(show.status, 0) << show.err;
  const json j = json::parse(show.out);
  // Looking changes nothing.
  EXPECT_EQ(testing::ReadFile(dir / "mirvo.ord"), ord_before);
  EXPECT_EQ(fs::last_write_time(dir / "mirvo.ord"), written);

  EXPECT_EQ(j["kind"], "order");
  ASSERT_EQ(j["lines"].size(), 3u);
  const std::vector<std::pair<std::string, double>> expected = {
      {codes[0], 3}, {codes[1], 4}, {codes[2], 2.5}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const json& line = j["lines"][i];
    EXPECT_EQ(line["values"]["EAN"], expected[i].first);
    EXPECT_DOUBLE_EQ(line["values"]["ks"].get<double>(), expected[i].second);
    EXPECT_EQ(line["fields"][0], expected[i].first);
  }
  EXPECT_EQ(j["sections"]["Objednavka"]["Nabidka"], "0");
  EXPECT_FALSE(j["sections"].contains("Polozky"));  // the lines are under "lines"

  const order::OrderTotals started = TotalsAtStart(dir);
  const json& totals = j["totals"];
  EXPECT_EQ(totals["lines"], 3);
  EXPECT_DOUBLE_EQ(totals["to_pay"].get<double>(), started.to_pay);
  EXPECT_DOUBLE_EQ(totals["base_net"].get<double>(), started.base_net);
  EXPECT_GT(started.to_pay, 0);
  EXPECT_EQ(totals["panel"]["KUhradeL"]["text"],
            started.k_uhrade.caption + ": " + started.k_uhrade.Text());
  EXPECT_EQ(totals["panel"]["BezDPHL"]["text"],
            started.bez_dph.caption + ": " + started.bez_dph.Text());
  EXPECT_EQ(totals["caption"], started.caption);
  // The file's own order values say the same amount.
  EXPECT_EQ(j["sections"]["Objednavka"]["Celkem"], started.k_uhrade.Text());

  // A saved copy elsewhere is shown with the folder's configuration.
  const fs::path saved = temp / "ulozena.obj";
  fs::copy_file(dir / "mirvo.ord", saved);
  const Outcome other = RunCtl({"order", "show", saved.string(), "--folder", dir.string()});
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(json::parse(other.out)["totals"], totals);

  // A file shows with the transport method its header names, whatever the open order has.
  ASSERT_EQ(totals["transport_price"], 150);  // the demo's first method, below its limit
  {
    app::SessionOptions options;
    options.folder = dir;
    options.executable = dir / "mirvo";
    app::Session session(std::move(options));
    ASSERT_EQ(session.Start(), app::StartupResult::Running);
    session.open_order().ChooseTransportMethod(2);  // collected in person: no transport
    fs::copy_file(dir / "mirvo.ord", temp / "osobne.obj");
    session.open_order().ChooseTransportMethod(1);
  }
  const Outcome in_person = RunCtl({"order", "show", (temp / "osobne.obj").string(), "--folder",
                                    dir.string()});
  ASSERT_EQ(in_person.status, 0) << in_person.err;
  const json shown = json::parse(in_person.out);
  EXPECT_EQ(shown["sections"]["Doruceni"]["DopravaKod"], "2");
  EXPECT_EQ(shown["totals"]["transport_price"], 0);
  EXPECT_EQ(json::parse(RunCtl({"order", "show", dir.string()}).out)["totals"]["transport_price"],
            150);
}

TEST(OrderCommands, RefusalsExitOneWithTheMessageAndKeepTheOrder) {
  const testing::TempDir temp("mirvoctl-order");
  // Ordering from stock only: an item out of stock is refused by the add action itself.
  const fs::path dir = MakeDemo(temp, "ObjednatJenSklademKlient=1\n");
  const std::vector<std::string> in_stock = Codes(
      dir,
      [](const tables::MemTable& data, uint32_t r) {
        return data.NumberAt(r, data.FieldIndex("ks")) > 0;
      },
      1);
  const std::vector<std::string> out_of_stock = Codes(
      dir,
      [](const tables::MemTable& data, uint32_t r) {
        return data.NumberAt(r, data.FieldIndex("ks")) <= 0;
      },
      1);
  ASSERT_EQ(RunCtl({"order", "add", dir.string(), in_stock[0], "2"}).status, 0);
  ASSERT_EQ(RunCtl({"order", "add", dir.string(), in_stock[0], "3"}).status, 0);
  const std::string ord = testing::ReadFile(dir / "mirvo.ord");
  ASSERT_FALSE(ord.empty());
  // A start that finds nothing to change writes nothing: the backup keeps the state before the
  // last change too.
  const std::string backup = testing::ReadFile(dir / "mirvobak.ord");
  ASSERT_FALSE(backup.empty());
  ASSERT_NE(backup, ord);

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{out_of_stock[0], "1"}, "Toto zboží není skladem, proto jej nelze objednat !"},
      {{"0000000000000", "1"}, "Položka s kódem 0000000000000 v ceníku není."},
      {{in_stock[0], "dva"}, "Množství není číslo: dva"},
      {{in_stock[0], "1000000"}, "Množství musí být od"},
      {{in_stock[0], "1", "--price", "12,50"}, "Cenu položky nelze zadat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"order", "add", dir.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = RunCtl(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(testing::ReadFile(dir / "mirvo.ord"), ord);
    EXPECT_EQ(testing::ReadFile(dir / "mirvobak.ord"), backup);
  }

  // A damaged file is not shown, and the working order stays.
  const fs::path damaged = temp / "poskozena.obj";
  std::string bytes = ord;
  bytes[bytes.size() / 2] ^= 0x55;
  testing::WriteFile(damaged, bytes);
  const Outcome show = RunCtl({"order", "show", damaged.string(), "--folder", dir.string()});
  EXPECT_EQ(show.status, 1);
  EXPECT_NE(show.err.find("Chyba při načítání souboru \"poskozena.obj\""), std::string::npos)
      << show.err;
  EXPECT_EQ(testing::ReadFile(dir / "mirvo.ord"), ord);
}

// A new price list under the working order: `order revalidate` prints the change list as the
// program's start finds it (a changed price "1", the same "0", a vanished item "2") and the
// report, and `mirvo.ord` holds the repriced order.
TEST(OrderCommands, RevalidatePrintsTheChangeListAgainstANewPriceList) {
  const testing::TempDir temp("mirvoctl-order");
  const fs::path dir = MakeDemo(temp);
  const std::vector<std::string> codes = Codes(dir, AnyRow, 3);
  for (const std::string& code : codes)
    ASSERT_EQ(RunCtl({"order", "add", dir.string(), code, "2"}).status, 0);

  // The supplier's next price list: the second item twice as dear, the third gone.
  const securefile::SecureFiles files(securefile::PassphraseFromEnvironment());
  auto lines = files.LoadListFromZipSecureFile(dir / "Data" / "z.dez");
  auto prices = files.LoadListFromZipSecureFile(dir / "Data" / "p.dez");
  ASSERT_TRUE(lines.ok() && prices.ok());
  ASSERT_EQ(lines->size(), prices->size());
  double old_price = 0;
  for (size_t i = lines->size(); i-- > 0;) {
    const std::string& line = (*lines)[i];
    const std::string code = line.substr(0, std::min(line.find('\xB6'), line.find('\xC2')));
    if (code == codes[1]) {
      old_price = text::ParseNumber((*prices)[i]).value_or(0);
      (*prices)[i] = text::FormatNumber(old_price * 2);
    } else if (code == codes[2]) {
      lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(i));
      prices->erase(prices->begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  ASSERT_GT(old_price, 0);
  ASSERT_TRUE(files.SaveListToZipSecureFile(*lines, dir / "Data" / "z.dez").ok());
  ASSERT_TRUE(files.SaveListToZipSecureFile(*prices, dir / "Data" / "p.dez").ok());

  const Outcome run = RunCtl({"order", "revalidate", dir.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string pilcrow = "\xC2\xB6";
  EXPECT_EQ(run.out.rfind("0" + pilcrow + codes[0] + "\n1" + pilcrow + codes[1] + "\n2" +
                              pilcrow + codes[2] + "\n",
                          0),
            0u)
      << run.out;
  EXPECT_NE(run.out.find("Původní hodnota objednávky:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Tyto položky nebyly v době vytváření ceníku na skladě."),
            std::string::npos);
  EXPECT_NE(run.out.find("Ceny byly změněny u následujících položek:"), std::string::npos);

  // The working order now holds the new price; the vanished item stays until removed.
  const json shown = json::parse(RunCtl({"order", "show", dir.string()}).out);
  ASSERT_EQ(shown["lines"].size(), 3u);
  EXPECT_DOUBLE_EQ(shown["lines"][1]["values"]["Cena"].get<double>(), old_price * 2);
  const order::OrderFileSettings no_keys;
  catalog::PriceTables tables;
  catalog::DefinePriceTableFields(tables);
  order::OrderFileLists read_lists;
  bool offer = false;
  ASSERT_TRUE(order::ReadOrderFile(files, dir / "mirvo.ord", no_keys, tables.obj, read_lists,
                                   offer)
                  .ok());
  EXPECT_DOUBLE_EQ(tables::RowView(tables.obj, 1).AsFloat("Cena"), old_price * 2);
}

}  // namespace
}  // namespace mirvo::mirvoctl

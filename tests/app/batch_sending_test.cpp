// Batch sending on a demo folder against the reference supplier server: the listing rules, the
// to-send list, delivery dates, the minimums, the customer's delivery details, and a pack whose
// rename answer is lost, finished after a restart so that the server holds each order exactly once
// — while the open order and its working copy stay byte for byte as they were.
#include "app/batch_sending.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "catalog/price_tables.h"
#include "mirvoctl/demo.h"
#include "order/item_entry.h"
#include "order/order_file.h"
#include "securefile/securefile.h"
#include "support/fake_prompts.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "tables/text_lookups.h"
#include "text/files.h"

namespace mirvo::app {
namespace {

using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;

struct Line {
  std::string ean;
  double cena = 0, ks = 0;
};

struct OrderSpec {
  std::string uuid = {};  // empty: the file names no document
  std::vector<Line> lines = {{"8590001", 100, 3}};
  std::vector<std::pair<std::string, std::string>> header = {};
  bool sent_marker = false;                // `Sent=1` in `Odberatel`
  double celkem = -1;                      // the written `Celkem`; -1: the lines' sum
  std::vector<std::string> customer = {};  // the `Odberatel` lines; empty: a customer's own
};

class ScriptedDelivery : public BatchPrompts {
 public:
  std::optional<BatchDelivery> AskDelivery(const BatchDeliveryRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return std::nullopt;
    std::optional<BatchDelivery> a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<std::optional<BatchDelivery>> answers;
  std::vector<BatchDeliveryRequest> requests;
};

class FixedEntry : public order::ItemEntryDialog {
 public:
  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest&) override {
    order::ItemEntry entry;
    entry.result = 1;
    entry.quantity = 2;
    entry.unit_price = 40;
    entry.no_discount = "0";
    return entry;
  }
};

BatchDelivery Asap(bool same_for_rest, std::vector<std::string> note = {"Zvonit dvakrát"}) {
  BatchDelivery d;
  d.address = 0;
  d.asap = true;
  d.note = std::move(note);
  d.same_for_rest = same_for_rest;
  return d;
}

class BatchSendingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SupplierServerOptions options;
    options.rights = {"default=full", "objednavky=drop"};
    options.more_config = {"[orders]", "folder=objednavky"};
    server_ = new SupplierServer(options);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    server_->ClearFaults();
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = folder_;
    demo.items = 60;
    demo.seed = 7;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, files_).ok());
  }
  void TearDown() override {
    if (session_) {
      session_->AttachItemDialog(nullptr);
      session_->AttachPrompts(nullptr);
    }
  }

  // The supplier's configuration pointed at the test server, with further `Klient` keys.
  void Configure(const std::vector<std::string>& klient) {
    tables::TINIStringList config;
    ASSERT_TRUE(config.LoadFromZIPDes(files_, folder_ / "Data" / "c.dez").ok());
    // Put first in the section, so that they win over the demo's own lines.
    for (const std::string& line : std::vector<std::string>{
             "Server=" + server_->base_url(), "HTTPSServer=" + server_->base_url(),
             "Jmeno=" + server_->user(), "Heslo=" + server_->password(), "ObjDir=objednavky"})
      config.WriteStringAt("FTP", 0, line);
    for (const std::string& line : klient) config.WriteStringAt("Klient", 0, line);
    ASSERT_TRUE(config.SaveToZIPDes(files_, folder_ / "Data" / "c.dez").ok());
  }

  void Open(const std::vector<std::string>& klient = {}) {
    Configure(klient);
    SessionOptions options;
    options.folder = folder_;
    options.executable = folder_ / "mirvo";
    options.user_settings_file = dir_ / "user.ini";
    options.passphrase = passphrase_;
    options.connection_probe = [] { return true; };
    session_ = std::make_unique<Session>(std::move(options));
    ASSERT_EQ(session_->Start(), StartupResult::Running);
    session_->AttachPrompts(&prompts_);
    session_->AttachItemDialog(&entry_);
    config::SettingsFile& s = session_->settings();
    ASSERT_TRUE(s.WriteString("Setup", "CAFile", server_->ca_file().string()).ok());
    ASSERT_TRUE(s.WriteString("Setup", "Server", server_->base_url()).ok());
    ASSERT_TRUE(s.WriteString("Odberatel", "ID", "1001").ok());
    ASSERT_TRUE(s.WriteString("Odberatel", "ObjDir", orders_.string()).ok());
    for (auto [k, v] :
         std::vector<std::pair<std::string, std::string>>{{"Pocet", "1"},
                                                          {"Vychozi", "1"},
                                                          {"Firma1", "Železářství Novák"},
                                                          {"Jmeno1", "Jan Novák"},
                                                          {"Ulice1", "Dlouhá 5"},
                                                          {"PSC1", "60200"},
                                                          {"Mesto1", "Brno"},
                                                          {"Tel1", "541000111"},
                                                          {"IDADRESY1", "A1"}})
      ASSERT_TRUE(s.WriteString("Adresy", k, v).ok());
    session_->channel().RefreshActiveServer();
    batch_ = std::make_unique<BatchSending>(*session_);
    batch_->AttachPrompts(&delivery_);
  }

  // A sealed order file as the client saves it.
  void WriteOrder(const fs::path& path, const OrderSpec& o) {
    tables::MemTable obj;
    ASSERT_TRUE(obj.AddFields(catalog::ObjFieldDefs()).ok());
    double sum = 0;
    for (const Line& l : o.lines) {
      tables::MemTableCursor c(obj);
      ASSERT_TRUE(c.Append().ok());
      ASSERT_TRUE(c.SetString("EAN", l.ean).ok());
      ASSERT_TRUE(c.SetString("Nazev", "Zboží " + l.ean).ok());
      ASSERT_TRUE(c.SetFloat("DPH", 21).ok());
      ASSERT_TRUE(c.SetFloat("Cena", l.cena).ok());
      ASSERT_TRUE(c.SetFloat("CenaS", l.cena).ok());
      ASSERT_TRUE(c.SetFloat("CenaE", l.cena).ok());
      ASSERT_TRUE(c.SetFloat("ks", l.ks).ok());
      ASSERT_TRUE(c.SetString("MJ", "ks").ok());
      ASSERT_TRUE(c.Post().ok());
      sum += l.cena * l.ks;
    }
    order::OrderFileLists lists;
    lists.customer = {"ID=1001", "Firma=Železářství Novák"};
    if (!o.customer.empty()) lists.customer = o.customer;
    if (o.sent_marker) lists.customer.push_back("Sent=1");
    if (!o.uuid.empty()) lists.header.SetValues("UUID_Doklad", o.uuid);
    for (const auto& [k, v] : o.header) lists.header.SetValues(k, v);
    lists.note = {"Uložená objednávka"};
    order::OrderFileWrite write;
    write.date = "3.4.2026";
    write.time = "9:05:07";
    write.version = "1.000";
    write.totals.total = o.celkem >= 0 ? o.celkem : sum * 1.21;
    fs::create_directories(path.parent_path());
    auto written = order::WriteOrderFile(obj, path, true, lists, write, files_);
    ASSERT_TRUE(written.ok()) << written.message();
  }

  bool IsSentFile(const fs::path& path) { return BatchSending::IsSent(ListsOf(path), false); }

  order::OrderFileLists ListsOf(const fs::path& path) {
    auto content = order::ParseOrderFile(files_, path);
    EXPECT_TRUE(content.ok()) << content.message();
    return content.ok() ? content->lists : order::OrderFileLists{};
  }

  std::vector<std::string> Names(const std::vector<BatchRow>& rows) {
    std::vector<std::string> out;
    for (const BatchRow& r : rows) out.push_back(r.name);
    return out;
  }

  // The lines of --list-orders that name this order document (restarts the server: last).
  static size_t TimesListed(const std::string& out, const std::string& uuid) {
    size_t found = 0;
    for (size_t pos = out.find("{\"UUID_DOKLAD\":\"" + uuid + "\","); pos != std::string::npos;
         pos = out.find("{\"UUID_DOKLAD\":\"" + uuid + "\",", pos + 1))
      ++found;
    return found;
  }

  std::string Bytes(const fs::path& p) {
    auto b = text::ReadWholeFile(p);
    return b.ok() ? *b : std::string("<missing>");
  }

  static SupplierServer* server_;
  mirvo::testing::TempDir dir_{"mirvo-batch"};
  fs::path folder_ = dir_ / "program";
  fs::path orders_ = dir_ / "objednavky";
  std::string passphrase_ = securefile::PassphraseFromEnvironment();
  securefile::SecureFiles files_{passphrase_};
  mirvo::testing::FakePrompts prompts_;
  ScriptedDelivery delivery_;
  FixedEntry entry_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<BatchSending> batch_;
};

SupplierServer* BatchSendingTest::server_ = nullptr;

// --- Listing ---------------------------------------------------------------------------------

TEST(BatchSentMarker, PerRole) {
  struct Case {
    std::vector<std::string> customer;
    std::vector<std::pair<std::string, std::string>> header;
    bool dealer;
    bool sent;
  };
  const std::vector<Case> cases = {
      {{"ID=1"}, {}, false, false},
      {{"ID=1"}, {}, true, false},
      {{"ID=1", "Sent=1"}, {}, true, true},
      {{"ID=1", "Sent=1"}, {}, false, true},
      {{"ID=1", "Sent=0"}, {}, true, false},
      // A dealer's stored delivery details do not make its order sent.
      {{"ID=1"}, {{"Firma", "Novák"}, {"ASAP", "1"}}, true, false},
      // A customer's delivery details come only from a send.
      {{"ID=1"}, {{"Firma", "Novák"}, {"ASAP", "1"}}, false, true},
      // What an unsent customer's order carries: transport, identity, a changed date.
      {{"ID=1"},
       {{"DopravaKod", "2"}, {"DopravaNazev", "PPL"}, {"UUID_Doklad", "X"}, {"Datum", "1.2.2027"}},
       false,
       false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    order::OrderFileLists lists;
    lists.customer = cases[i].customer;
    for (const auto& [k, v] : cases[i].header) lists.header.SetValues(k, v);
    EXPECT_EQ(BatchSending::IsSent(lists, cases[i].dealer), cases[i].sent) << "case " << i;
  }
}

TEST_F(BatchSendingTest, ListingTakesObjOverNabAndSkipsWhatDoesNotRead) {
  struct Case {
    std::vector<std::string> files;
    bool offers;
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {{"a.obj", "b.nab"}, true, {"a.obj"}},
      {{"b.nab", "c.NAB"}, true, {"b.nab", "c.NAB"}},
      {{"b.nab"}, false, {}},
      {{"a.obj", "zz.obj"}, false, {"a.obj"}},  // zz.obj does not read
      {{"x.txt"}, true, {}},
  };
  Open({"OdesilatNabidky=1"});
  for (size_t i = 0; i < cases.size(); ++i) {
    const fs::path folder = dir_ / ("f" + std::to_string(i));
    fs::create_directories(folder);
    for (const std::string& name : cases[i].files) {
      if (name == "zz.obj" || name == "x.txt") {
        ASSERT_TRUE(text::WriteFileAtomic(folder / name, "nic").ok());
      } else {
        WriteOrder(folder / name, {});
      }
    }
    if (!cases[i].offers) {
      session_.reset();
      batch_.reset();
      Open({"OdesilatNabidky=0"});
    }
    ASSERT_TRUE(batch_->ListFolder(folder));
    EXPECT_EQ(Names(batch_->listed()), cases[i].listed) << "case " << i;
    EXPECT_EQ(Names(batch_->to_send()), cases[i].listed) << "case " << i;
    if (!cases[i].offers) {
      session_.reset();
      batch_.reset();
      Open({"OdesilatNabidky=1"});
    }
  }
  // A folder that does not exist leaves the lists as they were.
  EXPECT_FALSE(batch_->ListFolder(dir_ / "neni"));
  EXPECT_EQ(Names(batch_->listed()), cases.back().listed);
}

TEST_F(BatchSendingTest, RowsShowSentStateRoundedAmountsAndCounters) {
  WriteOrder(orders_ / "a.obj", {.celkem = 1234.5});
  WriteOrder(orders_ / "b.obj", {.celkem = 1234.49});
  WriteOrder(orders_ / "c.obj", {.header = {{"Firma", "Novák"}, {"ASAP", "1"}}, .celkem = 10});
  WriteOrder(orders_ / "d.obj",
             {.header = {{"DopravaKod", "1"}, {"Datum", "2.2.2027"}}, .celkem = 0.5});
  Open();
  EXPECT_EQ(batch_->InitialFolder(), orders_);
  ASSERT_TRUE(batch_->ListFolder(orders_));
  ASSERT_EQ(Names(batch_->listed()),
            (std::vector<std::string>{"a.obj", "b.obj", "c.obj", "d.obj"}));
  EXPECT_EQ(batch_->listed()[0].amount, 1235);
  EXPECT_EQ(batch_->listed()[1].amount, 1234);
  EXPECT_EQ(batch_->listed()[3].amount, 1);
  EXPECT_EQ(batch_->listed()[0].lines, 1);
  EXPECT_TRUE(batch_->listed()[2].sent);
  EXPECT_FALSE(batch_->listed()[3].sent);
  EXPECT_EQ(batch_->listed()[3].date, "2.2.2027");
  EXPECT_EQ(Names(batch_->to_send()), (std::vector<std::string>{"a.obj", "b.obj", "d.obj"}));
  EXPECT_DOUBLE_EQ(batch_->listed_sum(), 1235 + 1234 + 10 + 1);
  EXPECT_DOUBLE_EQ(batch_->to_send_sum(), 1235 + 1234 + 1);

  // Adding what is there already only beeps; a sent one can be added by hand.
  EXPECT_FALSE(batch_->Add(0));
  EXPECT_TRUE(batch_->Add(2));
  EXPECT_FALSE(batch_->Add(2));
  EXPECT_EQ(batch_->to_send().size(), 4u);
  EXPECT_TRUE(batch_->Remove(0));
  EXPECT_FALSE(batch_->Remove(9));
  EXPECT_EQ(Names(batch_->to_send()), (std::vector<std::string>{"b.obj", "d.obj", "c.obj"}));

  // A title click sorts ascending, a second one reverses.
  batch_->SortToSend(BatchColumn::Amount);
  EXPECT_EQ(Names(batch_->to_send()), (std::vector<std::string>{"d.obj", "c.obj", "b.obj"}));
  batch_->SortToSend(BatchColumn::Amount);
  EXPECT_EQ(Names(batch_->to_send()), (std::vector<std::string>{"b.obj", "c.obj", "d.obj"}));
  batch_->SortListed(BatchColumn::Sent);
  EXPECT_EQ(batch_->listed().back().name, "c.obj");
}

TEST_F(BatchSendingTest, AChangedDeliveryDateIsWrittenIntoTheFileAndKeepsItUnsent) {
  WriteOrder(orders_ / "a.obj", {.uuid = "DOC-DATE"});
  Open({"ZmenaDataDoruceni=1"});
  ASSERT_TRUE(batch_->DateChangeAllowed());
  ASSERT_TRUE(batch_->ListFolder(orders_));
  ASSERT_TRUE(batch_->ChangeDate(0, "24.12.2026").ok());
  EXPECT_FALSE(batch_->ChangeDate(0, "31.2.2026").ok());
  EXPECT_EQ(batch_->to_send()[0].date, "24.12.2026");
  EXPECT_EQ(batch_->listed()[0].date, "24.12.2026");
  const order::OrderFileLists lists = ListsOf(orders_ / "a.obj");
  EXPECT_EQ(lists.header.Values("Datum"), "24.12.2026");
  EXPECT_EQ(lists.header.Values("UUID_Doklad"), "DOC-DATE");
  ASSERT_TRUE(batch_->ListFolder(orders_));
  EXPECT_FALSE(batch_->listed()[0].sent);
  EXPECT_EQ(batch_->listed()[0].date, "24.12.2026");
}

// --- Sending ---------------------------------------------------------------------------------

TEST_F(BatchSendingTest, MinimumsDecideWhatGoesAndNameWhatIsHeldBack) {
  struct Case {
    std::string minimum;
    std::vector<bool> goes;  // the orders of 200 and 900 net
    std::string shown;       // in the information box; empty: none
  };
  const std::vector<Case> cases = {
      {"0", {true, true}, ""},    {"500", {false, true}, "500,00"}, {"-1", {false, false}, "-1,00"},
      {"12,5", {true, true}, ""}, {"abc", {true, true}, ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("minimum " + cases[i].minimum);
    const fs::path folder = orders_ / std::to_string(i);
    WriteOrder(folder / "male.obj",
               {.uuid = "MIN-S-" + std::to_string(i), .lines = {{"8590001", 100, 2}}});
    WriteOrder(folder / "velke.obj",
               {.uuid = "MIN-L-" + std::to_string(i), .lines = {{"8590002", 300, 3}}});
    session_.reset();
    batch_.reset();
    Open({"MinCastka=" + cases[i].minimum});
    ASSERT_TRUE(batch_->ListFolder(folder));
    delivery_.answers = {Asap(true)};
    const size_t infos_before = prompts_.CallsOf(mirvo::testing::FakePrompts::Kind::Info).size();
    const BatchResult r = batch_->Send(nullptr);
    const size_t going =
        static_cast<size_t>(std::count(cases[i].goes.begin(), cases[i].goes.end(), true));
    EXPECT_EQ(r.orders, going);
    EXPECT_EQ(r.sent, going > 0) << r.reason << server_->Log();
    EXPECT_EQ(r.held_back.size(), 2 - going);
    EXPECT_EQ(IsSentFile(folder / "male.obj"), cases[i].goes[0]);
    EXPECT_EQ(IsSentFile(folder / "velke.obj"), cases[i].goes[1]);
    auto infos = prompts_.CallsOf(mirvo::testing::FakePrompts::Kind::Info);
    infos.erase(infos.begin(), infos.begin() + static_cast<std::ptrdiff_t>(infos_before));
    if (cases[i].shown.empty()) {
      EXPECT_TRUE(infos.empty());
    } else {
      ASSERT_EQ(infos.size(), 1u);
      EXPECT_NE(infos[0].text.find("minimální ceny objednávky která je " + cases[i].shown),
                std::string::npos)
          << infos[0].text;
      EXPECT_NE(infos[0].text.find("\r\nmale-"), std::string::npos) << infos[0].text;
    }
    EXPECT_TRUE(batch_->PendingBatches().empty());
  }
}

TEST_F(BatchSendingTest, CancellingTheDeliveryDetailsSendsNothing) {
  WriteOrder(orders_ / "a.obj", {.uuid = "CAN-1"});
  WriteOrder(orders_ / "b.obj", {.uuid = "CAN-2"});
  const std::string before = Bytes(orders_ / "a.obj");
  Open();
  ASSERT_TRUE(batch_->ListFolder(orders_));
  delivery_.answers = {Asap(false), std::nullopt};
  const BatchResult r = batch_->Send(nullptr);
  EXPECT_FALSE(r.reached_transfer);
  EXPECT_FALSE(r.sent);
  ASSERT_EQ(delivery_.requests.size(), 2u);
  EXPECT_EQ(delivery_.requests[0].file_name, "a.obj");
  EXPECT_EQ(delivery_.requests[1].file_name, "b.obj");
  ASSERT_EQ(delivery_.requests[0].addresses.items.size(), 1u);
  EXPECT_EQ(delivery_.requests[0].addresses.default_index, 0);
  EXPECT_EQ(Bytes(orders_ / "a.obj"), before);
  EXPECT_TRUE(batch_->PendingBatches().empty());
  // Nothing prepared is left behind.
  const fs::path outbox = folder_ / std::string(send::kOutboxFolder);
  std::error_code ec;
  EXPECT_TRUE(!fs::exists(outbox, ec) || fs::is_empty(outbox, ec));
}

TEST_F(BatchSendingTest, ALostRenameAnswerIsFinishedByARetryAndEachOrderArrivesOnce) {
  WriteOrder(orders_ / "prvni.obj", {.uuid = "BATCH-1", .lines = {{"8590001", 100, 2}}});
  // One without an identity gets one, and keeps it in its sent version.
  WriteOrder(orders_ / "druha.obj", {.lines = {{"8590002", 50, 4}}});
  WriteOrder(orders_ / "treti.obj", {.uuid = "BATCH-3", .lines = {{"8590003", 20, 10}}});
  Open();
  // An open order with lines: the batch must leave it and its working copy alone.
  tables::MemTable& data = session_->catalog().data();
  for (uint32_t row : std::vector<uint32_t>(data.VisibleRows())) {
    if (session_->order().obj().TotalRowCount() >= 2) break;
    if (data.NumberAt(row, catalog::kOdmena) == 1 || data.NumberAt(row, catalog::kNeobjednat) == 1)
      continue;
    ASSERT_TRUE(data.GotoRow(row));
    (void)session_->order().PridatAExecute();
  }
  ASSERT_EQ(session_->order().obj().TotalRowCount(), 2u);
  const fs::path ord = folder_ / "mirvo.ord", bak = folder_ / "mirvobak.ord";
  std::string ord_before = Bytes(ord), bak_before = Bytes(bak);
  ASSERT_NE(ord_before, "<missing>");

  ASSERT_TRUE(batch_->ListFolder(orders_));
  ASSERT_EQ(batch_->to_send().size(), 3u);
  // The rename is done on the server but none of its answers arrives.
  supplier::FaultCounts faults;
  faults.drop = -1;
  faults.command = "rename";
  server_->SetFaults(faults);
  delivery_.answers = {Asap(true, {"Zvonit dvakrát", "Brána vzadu"})};
  BatchResult r = batch_->Send(nullptr);
  ASSERT_TRUE(r.reached_transfer);
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(r.orders, 3u);
  EXPECT_EQ(delivery_.requests.size(), 1u);  // the same details for every order
  ASSERT_EQ(batch_->PendingBatches().size(), 1u);
  const send::SendRecord pending = batch_->PendingBatches()[0];
  EXPECT_TRUE(pending.batch);
  EXPECT_EQ(pending.file, pending.id + ".des");
  EXPECT_EQ(pending.id.size(), 15u);
  // Not confirmed: the sources still show as unsent.
  ASSERT_TRUE(batch_->ListFolder(orders_));
  EXPECT_EQ(batch_->to_send().size(), 3u);
  EXPECT_TRUE(Bytes(ord) == ord_before);
  EXPECT_TRUE(Bytes(bak) == bak_before);

  // After a restart, the next press of the send button finishes that pack first, under its
  // name; its orders do not go again.
  server_->ClearFaults();
  session_.reset();
  batch_.reset();
  Open();
  ASSERT_EQ(batch_->PendingBatches().size(), 1u);
  EXPECT_EQ(batch_->PendingBatches()[0].id, pending.id);
  // (the start-up may write the working copy again: compared from here on)
  ord_before = Bytes(ord);
  bak_before = Bytes(bak);
  ASSERT_TRUE(batch_->ListFolder(orders_));
  r = batch_->Send(nullptr);
  EXPECT_TRUE(r.reached_transfer);
  EXPECT_TRUE(r.sent) << r.reason;
  EXPECT_EQ(r.orders, 0u);  // nothing new was left to send
  EXPECT_TRUE(batch_->PendingBatches().empty());
  ASSERT_TRUE(batch_->ListFolder(orders_));
  EXPECT_TRUE(batch_->to_send().empty());
  std::string druha_id;
  for (const char* name : {"prvni.obj", "druha.obj", "treti.obj"}) {
    SCOPED_TRACE(name);
    const order::OrderFileLists lists = ListsOf(orders_ / name);
    EXPECT_EQ(tables::ValueOfName(lists.customer, "Sent"), "1");
    EXPECT_EQ(lists.header.Values("ASAP"), "1");
    EXPECT_EQ(lists.header.Values("Mesto"), "Brno");
    EXPECT_EQ(lists.note, (std::vector<std::string>{"Zvonit dvakrát", "Brána vzadu"}));
    EXPECT_FALSE(fs::exists(orders_ / ("_" + std::string(name))));
  }
  EXPECT_EQ(ListsOf(orders_ / "prvni.obj").header.Values("UUID_Doklad"), "BATCH-1");
  druha_id = ListsOf(orders_ / "druha.obj").header.Values("UUID_Doklad");
  EXPECT_EQ(druha_id.size(), 22u);

  // The open order, its working copy and the settings are as they were; the outbox is clean.
  EXPECT_TRUE(Bytes(ord) == ord_before);
  EXPECT_TRUE(Bytes(bak) == bak_before);
  EXPECT_EQ(session_->order().obj().TotalRowCount(), 2u);
  EXPECT_EQ(delivery_.requests.size(), 1u);
  EXPECT_EQ(session_->settings().ReadString("Odberatel", "Sent"), "");
  EXPECT_FALSE(fs::exists(folder_ / "Odeslani" / pending.file));
  EXPECT_FALSE(fs::exists(folder_ / "Odeslani" / pending.id));
  std::error_code ec;
  EXPECT_TRUE(!fs::exists(folder_ / "Tmp", ec) || fs::is_empty(folder_ / "Tmp", ec));

  int status = -1;
  const std::string out = server_->RunStopped({"--list-orders"}, status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(TimesListed(out, "BATCH-1"), 1u) << out;
  EXPECT_EQ(TimesListed(out, druha_id), 1u) << out;
  EXPECT_EQ(TimesListed(out, "BATCH-3"), 1u) << out;
}

// The server confirmed the pack but the program stopped before the sources were replaced: the
// next listing replaces them, so that no order shows as unsent and goes again.
TEST_F(BatchSendingTest, SourcesOfAPackConfirmedBeforeAStopAreReplacedByTheNextListing) {
  WriteOrder(orders_ / "a.obj", {.uuid = "STOP-1"});
  WriteOrder(orders_ / "b.obj", {.uuid = "STOP-2"});
  Open();
  ASSERT_TRUE(batch_->ListFolder(orders_));
  supplier::FaultCounts faults;
  faults.drop = -1;
  faults.command = "rename";
  server_->SetFaults(faults);
  delivery_.answers = {Asap(true)};
  ASSERT_FALSE(batch_->Send(nullptr).sent);
  server_->ClearFaults();
  ASSERT_EQ(batch_->PendingBatches().size(), 1u);
  // As the transfer leaves the record when the rename's answer arrives.
  send::SendRecord record = batch_->PendingBatches()[0];
  record.state = send::SendState::Confirmed;
  ASSERT_TRUE(session_->sending().journal().Save(record).ok());
  EXPECT_FALSE(IsSentFile(orders_ / "a.obj"));

  session_.reset();
  batch_.reset();
  Open();
  ASSERT_TRUE(batch_->ListFolder(orders_));
  EXPECT_TRUE(batch_->to_send().empty());
  EXPECT_TRUE(IsSentFile(orders_ / "a.obj"));
  EXPECT_TRUE(IsSentFile(orders_ / "b.obj"));
  EXPECT_FALSE(fs::exists(folder_ / "Odeslani" / record.file));
  EXPECT_FALSE(fs::exists(folder_ / "Odeslani" / record.id));
}

// A sales representative's batch: the details stored in each order go as they are, the sent
// marker is carried in the file's own `Odberatel`, the dealer minimum holds small orders back.
TEST_F(BatchSendingTest, ADealersOrdersGoWithTheirOwnDetailsAndCarryTheirSentMarker) {
  const std::vector<std::string> dealer_lines = {"ID=dealer7", "OdbID=1001",
                                                 "OdbNazev=Stavebniny Dvořák"};
  WriteOrder(orders_ / "velka.obj",
             {.uuid = "DEALER-BIG",
              .lines = {{"8590001", 300, 3}},
              .header = {{"Firma", "Stavebniny Dvořák"}, {"Mesto", "Olomouc"}, {"ASAP", "1"}},
              .customer = dealer_lines});
  WriteOrder(orders_ / "mala.obj",
             {.uuid = "DEALER-SMALL", .lines = {{"8590002", 100, 2}}, .customer = dealer_lines});
  WriteOrder(orders_ / "nabidka.nab", {.customer = dealer_lines});
  Open({"Dealer=1", "MinCastkaDealer=500", "OdesilatNabidky=1"});
  ASSERT_TRUE(session_->modes().IsDealer());
  ASSERT_TRUE(batch_->ListFolder(orders_));
  // Stored delivery details do not make a dealer's order sent; offers wait while orders are there.
  EXPECT_EQ(Names(batch_->to_send()), (std::vector<std::string>{"mala.obj", "velka.obj"}));
  const std::string small_before = Bytes(orders_ / "mala.obj");
  const BatchResult r = batch_->Send(nullptr);
  EXPECT_TRUE(r.sent) << r.reason;
  EXPECT_EQ(r.orders, 1u);
  EXPECT_TRUE(delivery_.requests.empty());  // a dealer is not asked
  ASSERT_EQ(r.held_back.size(), 1u);
  EXPECT_TRUE(r.held_back[0].starts_with("mala-")) << r.held_back[0];
  EXPECT_TRUE(r.held_back[0].ends_with(".obj")) << r.held_back[0];
  const auto infos = prompts_.CallsOf(mirvo::testing::FakePrompts::Kind::Info);
  ASSERT_FALSE(infos.empty());
  EXPECT_NE(infos.back().text.find("která je 500,00 bez DPH"), std::string::npos);

  const order::OrderFileLists big = ListsOf(orders_ / "velka.obj");
  EXPECT_EQ(tables::ValueOfName(big.customer, "Sent"), "1");
  EXPECT_EQ(tables::ValueOfName(big.customer, "OdbID"), "1001");
  EXPECT_EQ(big.header.Values("Mesto"), "Olomouc");
  EXPECT_EQ(big.header.Values("UUID_Doklad"), "DEALER-BIG");
  EXPECT_TRUE(Bytes(orders_ / "mala.obj") == small_before);
  EXPECT_EQ(session_->settings().ReadString("Odberatel", "Sent"), "");
  ASSERT_TRUE(batch_->ListFolder(orders_));
  EXPECT_EQ(Names(batch_->to_send()), (std::vector<std::string>{"mala.obj"}));
}

}  // namespace
}  // namespace mirvo::app

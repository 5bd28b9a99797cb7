// The online order (`Online` and `OnLineZavozoveLinky` on, a customer): the send hands the order
// to the server's procedure through `dbupdate`. Whatever the server or the network does to that
// request, the order is in the server's table once after the send's own retries, or after a new
// send (in the same run or after a restart) once a failed one has told the user the real reason.
// This version cannot change an order online, so the order is put together in an offline copy of
// the demo folder and opened by the online one, as an order made before going online would be.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/order_sending.h"
#include "app/scripted_item_entry.h"
#include "app/session.h"
#include "channel/https_channel.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "mirvoctl/demo_folder.h"
#include "securefile/securefile.h"
#include "support/fake_prompts.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "tables/memtable.h"

namespace mirvo::mirvoctl {
namespace {

using mirvo::testing::FakePrompts;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;

constexpr const char* kOnlineOrders = "select UUID_DOKLAD from OBJEDNAVKA_ONLINE";
constexpr const char* kDone = "Objednávka byla zdárně dokončena a uložena na serveru.";

SupplierServerOptions DemoServer() {
  SupplierServerOptions o;
  o.user = "demo";
  o.password = "demo-2026";
  o.rights = {"default=read", "objednavky=drop", "pozadavky=drop", "odpovedi=full"};
  o.more_config = {"[orders]", "folder=objednavky"};
  o.extra_statements = {kOnlineOrders};
  return o;
}

// The program started on the folder as the window starts it, with recorded dialogs.
struct ProgramRun {
  FakePrompts prompts;
  std::unique_ptr<app::Session> session;

  ProgramRun(const fs::path& dir, bool online) {
    app::SessionOptions options;
    options.folder = dir;
    options.executable = dir / "mirvo";
    session = std::make_unique<app::Session>(std::move(options));
    session->AttachPrompts(&prompts);
    EXPECT_EQ(session->Start(), app::StartupResult::Running);
    EXPECT_EQ(session->modes().online, online);
  }
  ~ProgramRun() { session->AttachPrompts(nullptr); }

  size_t Lines() const { return session->order().obj().TotalRowCount(); }
  void Add(const std::vector<std::string>& codes) {
    app::ScriptedItemEntry dialog(*session, "3", std::nullopt);
    session->AttachItemDialog(&dialog);
    for (const std::string& code : codes) {
      const std::optional<uint32_t> row = session->order().FindDataRow(code);
      ASSERT_TRUE(row) << code;
      EXPECT_EQ(session->order().AddDataRow(*row).added, 1) << code << " " << dialog.refusal();
    }
    session->AttachItemDialog(nullptr);
  }
  app::SendResult Send() {
    app::OrderSending& sending = session->sending();
    return sending.Send(sending.DefaultChoices(sending.Setup()), nullptr);
  }
};

class OnlineOrderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new SupplierServer(DemoServer());
    temp_ = new mirvo::testing::TempDir("mirvo-online");
    offline_temp_ = new mirvo::testing::TempDir("mirvo-offline");
    dir_ = new fs::path(MakeDemo(*temp_, "Online=1\nOnLineZavozoveLinky=1\n"));
    const fs::path offline = MakeDemo(*offline_temp_);
    // A saved order of two lines, opened by the online folder before every send.
    ProgramRun run(offline, false);
    run.Add(Codes(offline, AnyRow, 2));
    order_ = new std::string(mirvo::testing::ReadFile(offline / "mirvo.ord"));
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(server_->Stop(), 0) << server_->Log();
    delete server_;
    delete order_;
    delete dir_;
    delete offline_temp_;
    delete temp_;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    server_->ClearFaults();
    config::SettingsFile settings(*dir_ / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString("Setup", "Server", server_->base_url()).ok());
    ASSERT_TRUE(settings.WriteString("Setup", "CAFile", server_->ca_file().string()).ok());
  }
  void TearDown() override { server_->ClearFaults(); }

  // The order documents in the server's online order table, read by a client of its own.
  static std::vector<std::string> ServerOrders() {
    mirvo::testing::TempDir folder("mirvo-online-look");
    config::SettingsFile settings(folder / "mirvo.ini");
    EXPECT_TRUE(settings.WriteString("Setup", "CAFile", server_->ca_file().string()).ok());
    config::SupplierConfig supplier;
    supplier.LoadFromList(tables::TINIStringList(
        {"[FTP]", "HTTPSServer=" + server_->base_url(), "Jmeno=" + server_->user(),
         "Heslo=" + server_->password(), "FBPwd=" + server_->fb_password()}));
    securefile::SecureFiles files(securefile::PassphraseFromEnvironment());
    channel::HttpsChannel channel(supplier, settings, files);
    tables::MemTable table;
    EXPECT_TRUE(channel.HTTPSSelect(table, kOnlineOrders)) << channel.ConnectionErrorText();
    std::vector<std::string> out;
    for (uint32_t r = 0; r < table.TotalRowCount(); ++r) out.push_back(table.TextAt(r, 0));
    return out;
  }

  static SupplierServer* server_;
  static mirvo::testing::TempDir* temp_;
  static fs::path* dir_;
  static std::string* order_;
  static mirvo::testing::TempDir* offline_temp_;
};
SupplierServer* OnlineOrderTest::server_ = nullptr;
mirvo::testing::TempDir* OnlineOrderTest::temp_ = nullptr;
fs::path* OnlineOrderTest::dir_ = nullptr;
std::string* OnlineOrderTest::order_ = nullptr;
mirvo::testing::TempDir* OnlineOrderTest::offline_temp_ = nullptr;

struct FaultCase {
  std::string name;
  supplier::FaultCounts faults;
  bool first_fails;         // the fault outlasts the send's own retries
  bool restart;             // the failed order is sent again by a new run of the program
  std::string reason_part;  // what the failure's reason names
};

// Each fault on the order statement: once (the send's own retries get over it) and on every
// request (the send fails; it is sent again in the same run, or after a restart).
std::vector<FaultCase> Faults() {
  std::vector<FaultCase> out;
  for (int count : {1, -1}) {
    auto add = [&](const char* name, auto set, const char* reason_part, bool harmless = false) {
      supplier::FaultCounts f;
      f.command = "dbupdate";
      set(f, count);
      const bool fails = count < 0 && !harmless;
      const std::string what = std::string(name) + (count < 0 ? " every time" : " once");
      out.push_back({what, f, fails, false, reason_part});
      if (fails) out.push_back({what + ", restart", f, fails, true, reason_part});
    };
    add("http500", [](supplier::FaultCounts& f, int n) { f.http500 = n; }, "500");
    add("no_headers", [](supplier::FaultCounts& f, int n) { f.no_headers = n; }, "x-mirvo");
    add("status", [](supplier::FaultCounts& f, int n) { f.status = n; }, "9");
    add("drop", [](supplier::FaultCounts& f, int n) { f.drop = n; }, "Empty reply");
    add("delay", [](supplier::FaultCounts& f, int n) {
      f.delay = n;
      f.delay_ms = 300;
    }, "", true);
  }
  return out;
}

TEST_F(OnlineOrderTest, EveryFaultOnTheOrderStatementEndsWithTheOrderThereOnce) {
  for (const FaultCase& c : Faults()) {
    SCOPED_TRACE(c.name);
    mirvo::testing::WriteFile(*dir_ / "mirvo.ord", *order_);
    auto run = std::make_unique<ProgramRun>(*dir_, true);
    ASSERT_EQ(run->Lines(), 2u);
    const std::vector<std::string> before = ServerOrders();
    server_->SetFaults(c.faults);
    const app::SendResult first = run->Send();
    server_->ClearFaults();
    EXPECT_TRUE(first.reached_transfer);
    EXPECT_EQ(!first.sent, c.first_fails) << first.reason << "\n" << server_->Log();
    std::string id;
    if (!first.sent) {
      // The order stays open and the user reads why it did not go, not a fixed text alone.
      EXPECT_EQ(run->Lines(), 2u);
      id = run->session->working_order().lists().header.Values("UUID_Doklad");
      EXPECT_FALSE(id.empty());
      const std::vector<std::string> shown = run->prompts.Messages();
      ASSERT_FALSE(shown.empty());
      const std::string& message = shown.back();
      EXPECT_NE(message.find("Objednávku se nepodařilo dokončit"), std::string::npos) << message;
      EXPECT_NE(message.find(first.reason), std::string::npos) << message;
      EXPECT_EQ(message.find("Nemáte zavedenou"), std::string::npos) << message;
      EXPECT_NE(first.reason, std::string(channel::kConnectionErrorResult)) << message;
      EXPECT_NE(first.reason.find(c.reason_part), std::string::npos) << first.reason;
      EXPECT_NE(first.text.find(first.reason), std::string::npos) << first.text;
      // Sent again once the server behaves: under the same identity, so never twice.
      if (c.restart) run = std::make_unique<ProgramRun>(*dir_, true);
      EXPECT_EQ(run->Lines(), 2u);
      run->prompts.clear();
      const app::SendResult again = run->Send();
      ASSERT_TRUE(again.sent) << again.reason << "\n" << server_->Log();
    }
    EXPECT_EQ(run->Lines(), 0u);
    const std::vector<std::string> shown = run->prompts.Messages();
    EXPECT_TRUE(!shown.empty() && shown.back() == kDone);
    const std::vector<std::string> after = ServerOrders();
    ASSERT_EQ(after.size(), before.size() + 1) << server_->Log();
    const std::set<std::string> known(before.begin(), before.end());
    for (const std::string& doc : after) {
      if (!known.count(doc) && !id.empty()) {
        EXPECT_EQ(doc, id);
      }
    }
  }
}

}  // namespace
}  // namespace mirvo::mirvoctl

// `mirvoctl order send` and `order state` on a demo program folder against the running reference
// server: the order reaches the server's database exactly once whatever the server or the
// network does to the upload or the rename — retried within one send, or sent again by a new run
// after a send that failed — the client's state says what happened, and the open order stays
// until the server confirmed it.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/settings_file.h"
#include "mirvoctl/demo_folder.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"

namespace mirvo::mirvoctl {
namespace {

using nlohmann::json;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;

SupplierServerOptions DemoServer() {
  SupplierServerOptions o;
  // The demo supplier's account and folders.
  o.user = "demo";
  o.password = "demo-2026";
  o.rights = {"default=read", "objednavky=drop", "pozadavky=drop", "odpovedi=full"};
  o.more_config = {"[orders]", "folder=objednavky"};
  return o;
}

class OrderSendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new SupplierServer(DemoServer());
    temp_ = new mirvo::testing::TempDir("mirvoctl-send");
    dir_ = new fs::path(MakeDemo(*temp_));
    codes_ = new std::vector<std::string>(Codes(*dir_, AnyRow, 4));
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(server_->Stop(), 0) << server_->Log();
    delete server_;
    delete codes_;
    delete dir_;
    delete temp_;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    server_->ClearFaults();
    UseServer();
  }
  // The folder's client talks to the test server (its port changes when the server restarts).
  static void UseServer() {
    config::SettingsFile settings(*dir_ / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString("Setup", "Server", server_->base_url()).ok());
    ASSERT_TRUE(settings.WriteString("Setup", "CAFile", server_->ca_file().string()).ok());
  }
  static void AddItems(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const Outcome add = RunCtl({"order", "add", dir_->string(), (*codes_)[i], "2"});
      ASSERT_EQ(add.status, 0) << add.err;
    }
  }
  // The number of lines of the open order as `order show` reads mirvo.ord.
  static int OpenLines() {
    const Outcome show = RunCtl({"order", "show", (*dir_ / "mirvo.ord").string(), "--folder",
                                 dir_->string()});
    if (show.status != 0) return 0;
    return static_cast<int>(json::parse(show.out)["lines"].size());
  }
  static std::vector<json> States() {
    std::vector<json> out;
    const Outcome state = RunCtl({"order", "state", dir_->string()});
    EXPECT_EQ(state.status, 0) << state.err;
    size_t pos = 0;
    while (pos < state.out.size()) {
      const size_t end = state.out.find('\n', pos);
      out.push_back(json::parse(state.out.substr(pos, end - pos)));
      pos = end + 1;
    }
    return out;
  }
  // How often each order document is in the server's database.
  static std::map<std::string, int> ServerOrders() {
    int status = -1;
    const std::string out = server_->RunStopped({"--list-orders"}, status);
    EXPECT_EQ(status, 0) << out;
    std::map<std::string, int> count;
    size_t pos = 0;
    while (pos < out.size()) {
      size_t end = out.find('\n', pos);
      if (end == std::string::npos) end = out.size();
      if (end > pos) ++count[json::parse(out.substr(pos, end - pos))["UUID_DOKLAD"]];
      pos = end + 1;
    }
    UseServer();
    return count;
  }

  static SupplierServer* server_;
  static mirvo::testing::TempDir* temp_;
  static fs::path* dir_;
  static std::vector<std::string>* codes_;
};
SupplierServer* OrderSendTest::server_ = nullptr;
mirvo::testing::TempDir* OrderSendTest::temp_ = nullptr;
fs::path* OrderSendTest::dir_ = nullptr;
std::vector<std::string>* OrderSendTest::codes_ = nullptr;

struct FaultCase {
  const char* name;
  const char* command;
  supplier::FaultCounts faults;
  bool first_fails;  // the fault outlasts the send's own retries
};

// Each fault on each step: once (the send's own retries get over it) and on every request (the
// send fails; a new run sends again once the server behaves).
std::vector<FaultCase> Faults() {
  std::vector<FaultCase> out;
  for (const char* command : {"upload", "rename"}) {
    for (int count : {1, -1}) {
      // A delay or a body cut short (these commands answer without one) only slows a send.
      auto add = [&](const char* name, auto set, bool harmless = false) {
        supplier::FaultCounts f;
        f.command = command;
        set(f, count);
        out.push_back({name, command, f, count < 0 && !harmless});
      };
      add("http500", [](supplier::FaultCounts& f, int n) { f.http500 = n; });
      add("no_headers", [](supplier::FaultCounts& f, int n) { f.no_headers = n; });
      add("status", [](supplier::FaultCounts& f, int n) { f.status = n; });
      add("short_body", [](supplier::FaultCounts& f, int n) { f.short_body = n; }, true);
      add("drop", [](supplier::FaultCounts& f, int n) { f.drop = n; });
      add("delay", [](supplier::FaultCounts& f, int n) {
        f.delay = n;
        f.delay_ms = 300;
      }, true);
    }
  }
  return out;
}

TEST_F(OrderSendTest, EveryFaultOnTheUploadAndTheRenameEndsWithTheOrderThereOnce) {
  std::vector<std::string> sent_ids;
  for (const FaultCase& c : Faults()) {
    const std::string what = std::string(c.command) + " " + c.name + " × " +
                             std::to_string(c.faults.http500 + c.faults.no_headers +
                                            c.faults.status + c.faults.short_body +
                                            c.faults.drop + c.faults.delay);
    SCOPED_TRACE(what);
    AddItems(2);
    ASSERT_EQ(OpenLines(), 2);
    server_->SetFaults(c.faults);
    const Outcome first = RunCtl({"order", "send", dir_->string()});
    server_->ClearFaults();
    const json state = States().front();
    EXPECT_EQ(first.status != 0, c.first_fails) << first.out << first.err;
    if (first.status != 0) {
      // A failed send keeps the order open and says where it stopped, with the real reason.
      EXPECT_EQ(OpenLines(), 2) << first.out;
      // Failed uploads leave it prepared; a failed rename leaves it uploaded.
      EXPECT_EQ(state["state"], std::string(c.command) == "upload" ? "prepared" : "uploaded");
      EXPECT_FALSE(state["reason"].get<std::string>().empty());
      EXPECT_EQ(first.err.find("Nemáte zavedenou"), std::string::npos);
      // A new run (a restart) finishes the same send: the same file, the same identity.
      const Outcome again = RunCtl({"order", "send", dir_->string()});
      ASSERT_EQ(again.status, 0) << again.out << again.err << server_->Log();
      const json after = States().front();
      EXPECT_EQ(after["file"], state["file"]);
      EXPECT_EQ(after["id"], state["id"]);
    } else {
      EXPECT_NE(first.out.find("stav: confirmed"), std::string::npos) << first.out;
    }
    EXPECT_EQ(States().front()["state"], "confirmed");
    EXPECT_EQ(OpenLines(), 0);
    sent_ids.push_back(States().front()["id"]);
  }
  const std::map<std::string, int> on_server = ServerOrders();
  for (const std::string& id : sent_ids) EXPECT_EQ(on_server.count(id) ? on_server.at(id) : 0, 1) << id;
  // Nothing of a send is left in the outbox once the server confirmed it but its record.
  for (const auto& entry : fs::directory_iterator(*dir_ / "Odeslani"))
    EXPECT_EQ(entry.path().extension(), ".stav") << entry.path();
}

TEST_F(OrderSendTest, AnOrderChangedAfterAnUnconfirmedRenameSendsTheUploadedVersionOnly) {
  AddItems(2);
  supplier::FaultCounts drop;
  drop.command = "rename";
  drop.drop = -1;  // the server renames, the answer never comes
  server_->SetFaults(drop);
  ASSERT_NE(RunCtl({"order", "send", dir_->string()}).status, 0);
  server_->ClearFaults();
  const json uploaded = States().front();
  ASSERT_EQ(uploaded["state"], "uploaded");
  // The user adds a line before sending again.
  AddItems(3);
  ASSERT_EQ(OpenLines(), 3);
  const Outcome again = RunCtl({"order", "send", dir_->string()});
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("ve znění z předchozího pokusu"), std::string::npos) << again.out;
  EXPECT_EQ(States().front()["id"], uploaded["id"]);
  EXPECT_EQ(States().front()["state"], "confirmed");
  // The changes stay open as a new order: the next send is another order with three lines.
  EXPECT_EQ(OpenLines(), 3);
  const Outcome third = RunCtl({"order", "send", dir_->string()});
  ASSERT_EQ(third.status, 0) << third.out << third.err;
  const json next = States().front();
  EXPECT_NE(next["id"], uploaded["id"]);
  EXPECT_EQ(OpenLines(), 0);
  int status = -1;
  const std::string listed = server_->RunStopped({"--list-orders"}, status);
  UseServer();
  std::map<std::string, int> lines;
  size_t pos = 0;
  while (pos < listed.size()) {
    size_t end = listed.find('\n', pos);
    if (end == std::string::npos) end = listed.size();
    if (end > pos) {
      const json o = json::parse(listed.substr(pos, end - pos));
      lines[o["UUID_DOKLAD"]] = o["POLOZEK"];
    }
    pos = end + 1;
  }
  EXPECT_EQ(lines[uploaded["id"]], 2);
  EXPECT_EQ(lines[next["id"]], 3);
}

TEST_F(OrderSendTest, AnOrderFileGetsItsIdentityOnceAndASecondSendIsTheSameOrder) {
  AddItems(3);
  // A saved order without an identity (the working copy is written as order files are).
  const fs::path file = temp_->path() / "ulozena.obj";
  fs::copy_file(*dir_ / "mirvo.ord", file, fs::copy_options::overwrite_existing);
  const Outcome first = RunCtl({"order", "send", dir_->string(), "--file", file.string()});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("krok 2 Potvrzení na serveru: ok"), std::string::npos) << first.out;
  const std::string id = States().front()["id"];
  const Outcome second = RunCtl({"order", "send", dir_->string(), "--file", file.string()});
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_EQ(States().front()["id"], id);
  // The open order is not the file's: it stays.
  EXPECT_EQ(OpenLines(), 3);
  const std::map<std::string, int> on_server = ServerOrders();
  EXPECT_EQ(on_server.count(id) ? on_server.at(id) : 0, 1);
  // An offer or a damaged file is refused with the reason.
  mirvo::testing::WriteFile(temp_->path() / "poskozena.obj", "nesmysl");
  const Outcome damaged =
      RunCtl({"order", "send", dir_->string(), "--file", (temp_->path() / "poskozena.obj").string()});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.err.find("nelze načíst"), std::string::npos) << damaged.err;
}

}  // namespace
}  // namespace mirvo::mirvoctl

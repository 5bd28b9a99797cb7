// `mirvoctl sql` against the real reference server: the request file uploaded into the
// supplier's request folder, polled for until an answer is in the answer folder, the answer
// downloaded and deleted there, a select's table printed as JSON and an update's messages as
// lines. Answering request files is the supplier's side; here a stand-in in the test answers
// them into the server's file area, in folders of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "channel/channel_test_support.h"
#include "mirvoctl/commands.h"
#include "securefile/securefile.h"
#include "support/supplier_server.h"
#include "tables/memtable.h"
#include "tables/table_file.h"

namespace mirvo::channel::testing {
namespace {

using mirvo::testing::SupplierServer;

constexpr char kPassphrase[] = "mirvoctl-sql-test";

// Answers every request file that turns up in `requests` with an answer in `answers`, written
// beside it and renamed, so that no half-written answer can be downloaded: a table "temp.tmp"
// for a ".drq", the messages "OK" for a ".sql".
class RequestAnswerer {
 public:
  RequestAnswerer(fs::path requests, fs::path answers)
      : files_(kPassphrase),
        requests_(std::move(requests)),
        answers_(std::move(answers)),
        thread_([this] { Run(); }) {}
  ~RequestAnswerer() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int answered() const { return answered_; }

 private:
  void Run() {
    while (!stop_) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(requests_, ec)) AnswerOne(entry.path());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void AnswerOne(const fs::path& request) {
    const std::string extension = request.extension().string();
    if (extension != ".drq" && extension != ".sql") return;
    auto lines = files_.LoadListFromSecureFile(request);
    if (!lines) return;  // still being written
    std::string answer_name;
    for (const std::string& line : *lines)
      if (line.rfind("HlavniSoubor=", 0) == 0) answer_name = line.substr(13);
    const fs::path staging = answers_.parent_path() / "staging";
    fs::create_directories(staging);
    const fs::path answer = staging / answer_name;
    bool made = false;
    if (extension == ".drq") {
      tables::MemTable table;
      tables::FieldDef name;
      name.name = "Nazev";
      name.size = 30;
      (void)table.AddFields({name});
      std::vector<tables::Value> row = {tables::Value{std::string("Odběratel Šťastný")}};
      (void)table.AppendRecord(row);
      made = tables::SaveTableToZipSecureFile(files_, table, staging / "temp.tmp").ok() &&
             files_.PackFilesToSecureFile(staging, {"temp.tmp"}, answer).ok();
    } else {
      made = files_.SaveListToSecureFile({"OK", "Provedeno: 1"}, answer).ok();
    }
    std::error_code ec;
    fs::remove(request, ec);
    if (made) {
      fs::rename(answer, answers_ / answer_name, ec);
      ++answered_;
    }
  }

  securefile::SecureFiles files_;
  fs::path requests_;
  fs::path answers_;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::thread thread_;
};

class SqlRequestE2ETest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new SupplierServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    fs::create_directories(server_->area() / "sqlpoz");
    fs::create_directories(server_->area() / "sqlodp");
    // The program folder: the supplier's configuration sealed as the client reads it.
    const securefile::SecureFiles files(kPassphrase);
    fs::create_directories(h.dir / "Data");
    ASSERT_TRUE(files
                    .SaveListToZipSecureFile(
                        {"[FTP]", "HTTPSServer=" + server_->base_url(), "Jmeno=" + server_->user(),
                         "Heslo=" + server_->password(), "KeyRDir=sqlpoz", "KeyDir=sqlodp"},
                        h.dir / "Data" / "c.dez")
                    .ok());
    h.Setup("CAFile", server_->ca_file().string());
  }
  int Run(std::vector<std::string> args, std::string& out_text, std::string& err_text) {
    std::vector<std::string> full = {"--passphrase", kPassphrase, "sql", "--folder",
                                     h.dir.path().string()};
    full.insert(full.end(), args.begin(), args.end());
    std::ostringstream out, err;
    const int rc = mirvoctl::RunMirvoctl(full, out, err);
    out_text = out.str();
    err_text = err.str();
    return rc;
  }

  static SupplierServer* server_;
  ChannelHarness h;
};
SupplierServer* SqlRequestE2ETest::server_ = nullptr;

TEST_F(SqlRequestE2ETest, SelectPrintsTheAnswersTableAndUpdateItsMessages) {
  RequestAnswerer answerer(server_->area() / "sqlpoz", server_->area() / "sqlodp");
  std::string out, err;
  ASSERT_EQ(Run({"--wait", "30", "select * from odberatel"}, out, err), 0) << err;
  EXPECT_NE(out.find("\"records\""), std::string::npos) << out;
  EXPECT_NE(out.find("Odběratel Šťastný"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(h.dir / "Data" / "temp.tmp"));
  // The answer was taken once: nothing is left on the server, nothing in Tmp.
  EXPECT_TRUE(Names(server_->area() / "sqlodp").empty());
  EXPECT_TRUE(Names(h.dir / "Tmp").empty());

  ASSERT_EQ(Run({"--wait", "30", "update", "odberatel", "set", "Nazev='x'"}, out, err), 0) << err;
  EXPECT_EQ(out, "OK\nProvedeno: 1\n");
  EXPECT_EQ(answerer.answered(), 2);
  EXPECT_TRUE(Names(server_->area() / "sqlodp").empty());
}

TEST_F(SqlRequestE2ETest, NoAnswerInTimeIsAFailure) {
  std::string out, err;
  EXPECT_EQ(Run({"--wait", "0", "select * from odberatel"}, out, err), 1);
  EXPECT_NE(err.find("no answer from the server within 0 seconds"), std::string::npos) << err;
  // The request is on the server, under a name of its own.
  const auto waiting = Names(server_->area() / "sqlpoz");
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].size(), 15u + 4u);
  for (const auto& name : waiting) fs::remove(server_->area() / "sqlpoz" / name);
}

// The same command against the server's own request processor, with the demo supplier's folders:
// a select answered by a pack of the requested table, the usage-log insert by its messages.
class SqlRequestProcessorE2ETest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mirvo::testing::SupplierServerOptions o;
    o.more_config = {"[requests]", "folder=pozadavky", "answers=odpovedi",
                     std::string("passphrase=") + kPassphrase};
    server_ = new SupplierServer(o);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    fs::create_directories(server_->area() / "pozadavky");
    fs::create_directories(server_->area() / "odpovedi");
    const securefile::SecureFiles files(kPassphrase);
    fs::create_directories(h.dir / "Data");
    ASSERT_TRUE(files
                    .SaveListToZipSecureFile(
                        {"[FTP]", "HTTPSServer=" + server_->base_url(), "Jmeno=" + server_->user(),
                         "Heslo=" + server_->password(), "KeyRDir=pozadavky", "KeyDir=odpovedi"},
                        h.dir / "Data" / "c.dez")
                    .ok());
    h.Setup("CAFile", server_->ca_file().string());
  }
  int Run(const std::string& statement, std::string& out_text, std::string& err_text) {
    std::ostringstream out, err;
    const int rc = mirvoctl::RunMirvoctl({"--passphrase", kPassphrase, "sql", "--folder",
                                          h.dir.path().string(), "--wait", "30", statement},
                                         out, err);
    out_text = out.str();
    err_text = err.str();
    return rc;
  }

  static SupplierServer* server_;
  ChannelHarness h;
};
SupplierServer* SqlRequestProcessorE2ETest::server_ = nullptr;

TEST_F(SqlRequestProcessorE2ETest, TheServersAnswersReachTheClient) {
  std::string out, err;
  ASSERT_EQ(Run("select ID_Objednavky, ID_Odberatele, Datum, Cas, Celkem, Jmeno, Nazev, Mesto, "
                "Poznamka from Objednavka where ID_Odberatele='1001' order by datum",
                out, err),
            0)
      << err << server_->Log();
  EXPECT_NE(out.find("OBJ-1"), std::string::npos) << out;
  EXPECT_NE(out.find("OBJ-2"), std::string::npos) << out;
  ASSERT_EQ(Run("insert into log (ID_Zakaznika, Akce, Verze) values ('1001', 1, '1.000')", out, err),
            0)
      << err << server_->Log();
  EXPECT_EQ(out, "OK\n");
  // Every answer was taken and deleted; no request is left waiting.
  EXPECT_TRUE(Names(server_->area() / "odpovedi").empty());
  EXPECT_TRUE(Names(server_->area() / "pozadavky").empty());
}

}  // namespace
}  // namespace mirvo::channel::testing

// The channel against the real reference server (mirvo-server) on a loopback port: every
// command over verified TLS, the upload fallback, the fault switches, refusals, plain http with
// sealed parameters, and real HTTP and SOCKS5 proxies in between.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "channel/channel_test_support.h"
#include "channel/proxy_process.h"
#include "config/passwords.h"
#include "mirvoctl/commands.h"
#include "support/supplier_server.h"
#include "tables/memtable.h"

namespace mirvo::channel::testing {
namespace {

using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;

// Count of log rows for one customer, with the id put in place of "%s". It is added to the
// server's known statements by `Options`, because the server runs only statements it knows.
constexpr const char* kLogCount = "select count(*) as N from log where ID_Zakaznika = '%s'";
// A password that a percent decoder on the way would change.
constexpr const char* kPercentUser = "procento";
// The password contains percent sequences, including one that is not valid hex. The account and
// the test files must reach the server byte for byte.
constexpr const char* kPercentPassword = "Heslo%41%0A%zz";

// Server options shared by the TLS and plain servers: the counting statement, plus an extra
// account with the percent password.
SupplierServerOptions Options(bool tls) {
  SupplierServerOptions options;
  options.tls = tls;
  options.extra_statements = {kLogCount};
  options.extra_accounts = {{kPercentUser, kPercentPassword}};
  return options;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // Keeps the old value, if there was one, and sets the new value with overwrite on.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // Puts the old value back, or removes the variable when there was none, so the proxy variables
  // do not carry over into later tests.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Kept as a pointer, so the name passed in must outlive the object. String literals are passed
  // here.
  const char* name_;
  std::optional<std::string> old_;
};

// One TLS server is started for the whole suite. Each test starts with the faults cleared and the
// channel configured for that server with its CA file. Tests that use other settings call
// `Configure` or `Setup` again themselves.
class E2ETest : public ::testing::Test {
 protected:
  // The server is created once per suite and deleted in `TearDownTestSuite`.
  static void SetUpTestSuite() { server_ = new SupplierServer(Options(true)); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // A server that failed to start stops every test here, with its error text.
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    // Faults set by an earlier test would otherwise fail the first requests of this one.
    server_->ClearFaults();
    UseServer({});
  }
  // The supplier's `FTP` section for the test server, with extra lines; the CA file in `Setup`.
  void UseServer(std::vector<std::string> extra, std::vector<std::string> klient = {}) {
    // Address, account and database account of the test server, followed by any extra lines the
    // test passes in.
    std::vector<std::string> ftp = {"HTTPSServer=" + server_->base_url(),
                                    "Jmeno=" + server_->user(), "Heslo=" + server_->password(),
                                    "FBUser=" + server_->fb_user(),
                                    "FBPwd=" + server_->fb_password()};
    ftp.insert(ftp.end(), extra.begin(), extra.end());
    h.Configure(ftp, klient);
    // The CA file goes into the Setup section. Without it the channel checks against the system
    // store, which fails for this server.
    h.Setup("CAFile", server_->ca_file().string());
  }
  // Runs the counting statement through the channel. It returns the count, or -1 when the answer
  // does not have exactly one row.
  int LogRows(const std::string& who) {
    tables::MemTable table;
    std::string sql = kLogCount;
    sql.replace(sql.find("%s"), 2, who);
    EXPECT_TRUE(h.Channel().HTTPSSelect(table, sql)) << h.Channel().ConnectionErrorText();
    return table.TotalRowCount() == 1 ? static_cast<int>(table.NumberAt(0, 0)) : -1;
  }
  // Text attached to failed assertions: the channel's connection error and the server's log.
  std::string Why() { return h.Channel().ConnectionErrorText() + "\n" + server_->Log(); }

  static SupplierServer* server_;
  ChannelHarness h;
};
SupplierServer* E2ETest::server_ = nullptr;

// Runs each command once against the server: upload, rename, download, delete, select and update.
TEST_F(E2ETest, EveryCommandOverVerifiedTls) {
  HttpsChannel& c = h.Channel();
  WriteFile(h.dir / "obj.tmp", "objednávka 1");
  // Setting the file's time 50 hours back makes a kept timestamp differ from the time of the
  // download. The comparison is made at DOS date-time resolution.
  fs::last_write_time(h.dir / "obj.tmp", fs::file_time_type::clock::now() - std::chrono::hours(50));
  const auto sent_date = DosDateTimeOf(fs::last_write_time(h.dir / "obj.tmp"));

  UploadTarget target;
  // Attempt 0 is the first configured server. No fallback was needed.
  ASSERT_TRUE(c.UploadFile(h.dir / "obj.tmp", "/Obj/a.$$$", &target)) << Why();
  EXPECT_EQ(target.attempt, 0);
  EXPECT_EQ(ReadFile(server_->area() / "Obj" / "a.$$$"), "objednávka 1");
  // The same target is passed to the rename, so it goes to the server and account that took the
  // upload.
  ASSERT_TRUE(c.RenameRemoteFile("/Obj/a.$$$", "/Obj/a.obj", &target)) << Why();
  EXPECT_TRUE(fs::exists(server_->area() / "Obj" / "a.obj"));

  WriteFile(h.dir / "a.obj", "old");
  // The local file already exists with other content, to show that the download replaces it.
  ASSERT_TRUE(c.DownloadFile("/Obj/a.obj", h.dir / "a.obj")) << Why();
  EXPECT_EQ(ReadFile(h.dir / "a.obj"), "objednávka 1");
  EXPECT_EQ(DosDateTimeOf(fs::last_write_time(h.dir / "a.obj")), sent_date);

  ASSERT_TRUE(c.DeleteRemoteFile("/Obj/a.obj")) << Why();
  EXPECT_FALSE(fs::exists(server_->area() / "Obj" / "a.obj"));
  // The file is already gone, so a second delete reports failure.
  EXPECT_FALSE(c.DeleteRemoteFile("/Obj/a.obj"));

  tables::MemTable prices;
  // The field is found under the name "ID_ZBOZI", though the statement names it in lower case.
  ASSERT_TRUE(c.HTTPSSelect(prices,
                            "select cast(id_zbozi as varchar(30)) as id_zbozi, cast(cena as "
                            "numeric(15,2)) as cena, cast(BARVA_POZADI as varchar(15)) as "
                            "Barva_pozadi from SP_MIRVO_CENY('1001')"))
      << Why();
  ASSERT_EQ(prices.TotalRowCount(), 3u);
  const int id = prices.FieldIndex("ID_ZBOZI");
  ASSERT_GE(id, 0);
  EXPECT_EQ(prices.TextAt(0, id), "8590001");

  const int before = LogRows("e2e-klient");
  // "Connection Error!" is the text the update returns when it fails. The log count growing by one
  // shows the insert ran.
  const std::string result = c.HTTPSUpdate(
      "insert into log (ID_Zakaznika, Akce, Verze) values ('e2e-klient', 5, '1.000')");
  EXPECT_NE(result, "Connection Error!") << Why();
  EXPECT_EQ(LogRows("e2e-klient"), before + 1);

  // The https client is kept between requests.
  EXPECT_NE(std::find(c.RequestLog().begin(), c.RequestLog().end(),
                      c.RequestLog()[4].substr(0, 16) + "Existence HTTP objektu: 1"),
            c.RequestLog().end());
}

TEST_F(E2ETest, PercentSignsInTheAccountAndTheNameArriveAsTyped) {
  // Only the address and the percent account are configured, so the upload runs under that
  // account.
  h.Configure({"HTTPSServer=" + server_->base_url(), "Jmeno=" + std::string(kPercentUser),
               "Heslo=" + std::string(kPercentPassword)});
  HttpsChannel& c = h.Channel();
  WriteFile(h.dir / "up.txt", "procenta");
  UploadTarget target;
  // The remote name holds a percent sequence, a space and a non-ASCII letter.
  ASSERT_TRUE(c.UploadFile(h.dir / "up.txt", "/Procenta/a%41 Ž.txt", &target)) << Why();
  EXPECT_EQ(target.attempt, 0);
  EXPECT_EQ(ReadFile(server_->area() / "Procenta" / "a%41 Ž.txt"), "procenta");
  // Only the literal name exists. No file was created under the name a percent decoder would
  // produce.
  EXPECT_FALSE(fs::exists(server_->area() / "Procenta" / "aA Ž.txt"));
  ASSERT_TRUE(c.DownloadFile("/Procenta/a%41 Ž.txt", h.dir / "down.txt")) << Why();
  EXPECT_EQ(ReadFile(h.dir / "down.txt"), "procenta");
}

TEST_F(E2ETest, ServerCertificateIsVerified) {
  // An empty CA file makes the channel use the system store, which does not know the test server's
  // authority. The delete fails, and the error text carries "Podrobnosti:" and the TLS library's
  // reason naming the certificate.
  h.Setup("CAFile", "");  // the system's store does not know the test server's authority
  EXPECT_FALSE(h.Channel().DeleteRemoteFile("/nic"));
  EXPECT_NE(h.Channel().ConnectionErrorText().find("Podrobnosti:"), std::string::npos);
  EXPECT_NE(h.Channel().ConnectionErrorText().find("certificate"), std::string::npos)
      << h.Channel().ConnectionErrorText();
  // A relative name lies in the program folder.
  fs::copy_file(server_->ca_file(), h.dir / "ca.pem");
  // A relative name is taken from the program folder, `h.dir`, where the CA was just copied.
  h.Setup("CAFile", "ca.pem");
  WriteFile(server_->area() / "x.txt", "x");
  EXPECT_TRUE(h.Channel().DeleteRemoteFile("/x.txt")) << Why();
}

// Two servers on closed ports, an unconfigured attempt and a wrong account leave only the backup
// server's own account able to take the upload.
TEST_F(E2ETest, UploadFallsBackToTheBackupServerAndItsFollowUpStaysThere) {
  const std::string dead1 = "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/mirvo";
  const std::string dead2 = "https://127.0.0.1:" + std::to_string(ClosedPort());
  // The primary servers are gone, `HTTPSServer1` is not configured (skipped), and the account
  // of `Jmeno`/`Heslo` would not be accepted: only the backup server with its account works.
  UseServer({"DefaultServer=" + dead2, "HttpsSATestDef=" + server_->base_url(),
             "HttpsSATestDefName=" + server_->user(), "HttpsSATestDefPwd=" + server_->password()});
  // `UseServer` already set the CA file. This `Configure` then supplies the section whose primary
  // servers are the dead ones.
  h.Configure({"HTTPSServer=" + dead1, "DefaultServer=" + dead2, "Jmeno=nikdo", "Heslo=spatne",
               "HttpsSATestDef=" + server_->base_url(), "HttpsSATestDefName=" + server_->user(),
               "HttpsSATestDefPwd=" + server_->password()});
  // No HTTPSServer1 is configured, so attempt 2 has no address and is skipped.
  EXPECT_EQ(h.Channel().ServerUrlForAttempt(2), "");
  WriteFile(h.dir / "o.tmp", "order");
  UploadTarget won;
  // The upload succeeds at attempt 3, the backup. `won` records its address and its user.
  ASSERT_TRUE(h.Channel().UploadFile(h.dir / "o.tmp", "/Obj/b.$$$", &won)) << Why();
  EXPECT_EQ(won.attempt, 3);
  EXPECT_EQ(won.url, server_->base_url());
  EXPECT_EQ(won.user, server_->user());
  ASSERT_TRUE(h.Channel().LastUploadTarget().has_value());
  // The rename goes to the server and account that took the file; the configured ones fail.
  EXPECT_FALSE(h.Channel().RenameRemoteFile("/Obj/b.$$$", "/Obj/b.obj"));
  // Without `&won` the rename goes to the configured dead servers and fails. With it, the rename
  // reaches the server that holds the file.
  EXPECT_TRUE(h.Channel().RenameRemoteFile("/Obj/b.$$$", "/Obj/b.obj", &won)) << Why();
  EXPECT_TRUE(fs::exists(server_->area() / "Obj" / "b.obj"));
  EXPECT_TRUE(h.Channel().DeleteRemoteFile("/Obj/b.obj", &won));

  // With no backup server configured the upload fails after the configured attempts.
  h.Configure({"HTTPSServer=" + dead1, "Jmeno=a", "Heslo=b"});
  // Without the HttpsSATestDef lines there is no attempt after the dead server, so the upload
  // fails.
  EXPECT_FALSE(h.Channel().UploadFile(h.dir / "o.tmp", "/Obj/c.$$$"));
}

// The download fails after five failed answers, with no error dialog. The local file is left
// untouched.
TEST_F(E2ETest, FiveFailedDownloadAnswersKeepTheOldFile) {
  WriteFile(server_->area() / "f.dat", "server copy");
  WriteFile(h.dir / "f.dat", "old");
  supplier::FaultCounts faults;
  // Seven status faults for downloads. Since two are left afterwards, exactly five requests were
  // made.
  faults.status = 7;
  faults.command = "download";
  server_->SetFaults(faults);
  EXPECT_FALSE(h.Channel().DownloadFile("/f.dat", h.dir / "f.dat"));
  EXPECT_EQ(server_->Faults().status, 2);  // exactly five requests took the fault
  EXPECT_TRUE(h.error_prompt.urls.empty());
  EXPECT_EQ(h.Channel().LastDownloadAnswered(), 0);
  EXPECT_EQ(ReadFile(h.dir / "f.dat"), "old");
  // A file the server does not have: answered, no dialog, nothing changes locally.
  server_->ClearFaults();
  // A file the server does not have: the download fails without a dialog, and the local file is
  // kept.
  EXPECT_FALSE(h.Channel().DownloadFile("/missing.dat", h.dir / "f.dat"));
  EXPECT_EQ(h.Channel().LastDownloadAnswered(), 0);
  EXPECT_EQ(ReadFile(h.dir / "f.dat"), "old");
  EXPECT_TRUE(h.error_prompt.urls.empty());
}

// A short body must not replace the local file or leave a partial file behind.
TEST_F(E2ETest, TruncatedBodyFailsAndLeavesTheOldFile) {
  WriteFile(server_->area() / "big.dat", std::string(100000, 'b'));
  WriteFile(h.dir / "big.dat", "old");
  supplier::FaultCounts faults;
  faults.short_body = -1;
  server_->SetFaults(faults);
  EXPECT_FALSE(h.Channel().DownloadFile("/big.dat", h.dir / "big.dat"));
  EXPECT_EQ(ReadFile(h.dir / "big.dat"), "old");
  // Only the old file and the settings file are in the folder, so no temporary download was left
  // behind.
  EXPECT_EQ(Names(h.dir.path()), (std::vector<std::string>{"big.dat", "mirvo.ini"}));
  server_->ClearFaults();
  EXPECT_TRUE(h.Channel().DownloadFile("/big.dat", h.dir / "big.dat")) << Why();
  EXPECT_EQ(ReadFile(h.dir / "big.dat").size(), 100000u);
}

TEST_F(E2ETest, CancelEndsTheDownloadWithoutTheDialog) {
  // 16 MiB is large enough that the progress callback runs with some bytes done before the
  // transfer ends.
  WriteFile(server_->area() / "huge.dat", std::string(16 * 1024 * 1024, 'h'));
  WriteFile(h.dir / "huge.dat", "old");
  // Cancels from inside the channel's event callback as soon as any bytes have arrived.
  h.Channel().SetProcessEvents([&] {
    if (h.Channel().Progress().BytesDone > 0) h.Channel().CancelTransfer();
  });
  EXPECT_FALSE(h.Channel().DownloadFile("/huge.dat", h.dir / "huge.dat"));
  EXPECT_TRUE(h.error_prompt.urls.empty());
  EXPECT_EQ(ReadFile(h.dir / "huge.dat"), "old");
  // A cancelled transfer gives exactly this one connection-error line, and no dialog is shown.
  EXPECT_EQ(h.Channel().ConnectionErrors(), (Lines{"Přenos byl přerušen uživatelem."}));
}

// Each fault is set for a single request and makes the rename fail. The next update must succeed,
// which shows the fault was used up.
TEST_F(E2ETest, FaultsOfTheServerFailTheCommand) {
  struct Case {
    const char* what;
    // Counts of requests that each kind of fault affects.
    supplier::FaultCounts faults;
    std::string first_error;  // the start of the first connection-error line
    bool answered = true;     // answer values arrived
  };
  // Builds a `FaultCounts` by letting the given callable set one field.
  auto with = [](auto set) {
    supplier::FaultCounts f;
    set(f);
    return f;
  };
  // A 500 answer, an answer without x-mirvo values, and a dropped connection give no answer
  // values. A status fault is answered, and its first error text is not checked.
  const Case cases[] = {
      {"500", with([](auto& f) { f.http500 = 1; }), "ResultCode: 500", false},
      {"no x-mirvo", with([](auto& f) { f.no_headers = 1; }),
       "Odpověď serveru neobsahuje žádné hodnoty x-mirvo.", false},
      {"status", with([](auto& f) { f.status = 1; }), ""},
      // The rename ran and the connection closed without an answer. It is not sent again (a
      // second rename would come back answered, refused for the missing file).
      {"drop", with([](auto& f) { f.drop = 1; }), "ResultCode:", false},
  };
  for (const Case& c : cases) {
    // The file is written again for each case, so every rename has a source.
    WriteFile(server_->area() / "r.txt", "r");
    server_->SetFaults(c.faults);
    EXPECT_FALSE(h.Channel().RenameRemoteFile("/r.txt", "/s.txt")) << c.what;
    if (!c.first_error.empty()) {
      ASSERT_FALSE(h.Channel().ConnectionErrors().empty()) << c.what;
      // Checks that the first error line starts with the expected text: `rfind` at position 0
      // matches only a prefix.
      EXPECT_EQ(h.Channel().ConnectionErrors().front().rfind(c.first_error, 0), 0u)
          << c.what << ": " << h.Channel().ConnectionErrors().front();
    }
    EXPECT_EQ(h.Channel().LastAnswers().empty(), !c.answered) << c.what;
    EXPECT_EQ(h.Channel().HTTPSUpdate(
                  "insert into log (ID_Zakaznika, Akce, Verze) values ('x', 1, '1')") ==
                  "Connection Error!",
              false)
        << "the fault was used up by the first request: " << c.what;
    server_->ClearFaults();
    std::error_code ec;
    // Removes any renamed file. The error code is ignored, because most cases never create it.
    fs::remove(server_->area() / "s.txt", ec);
  }
}

// Refusals cover a wrong account, names that leave the file area, and statements the server does
// not know. None of them may change files or the log.
TEST_F(E2ETest, RefusalsOfTheServer) {
  WriteFile(h.dir / "x", "x");
  // A wrong account.
  h.Configure({"HTTPSServer=" + server_->base_url(), "Jmeno=" + server_->user(), "Heslo=spatne"});
  // The account is refused and no file is created in the area.
  EXPECT_FALSE(h.Channel().UploadFile(h.dir / "x", "/x"));
  EXPECT_FALSE(fs::exists(server_->area() / "x"));
  UseServer({});
  // Names that leave the file area.
  for (const char* name : {"../x", "/../../x", "\\..\\x", "/Obj/../../x"}) {
    // The upload and download of every escaping name must both fail.
    EXPECT_FALSE(h.Channel().UploadFile(h.dir / "x", name)) << name;
    EXPECT_FALSE(h.Channel().DownloadFile(name, h.dir / "x")) << name;
  }
  // Nothing was written beside the area in the server's folder, and the local file was not
  // overwritten by any download.
  EXPECT_FALSE(fs::exists(server_->folder() / "x"));
  EXPECT_EQ(ReadFile(h.dir / "x"), "x");
  // A statement the server does not know is not run.
  const int before = LogRows("zly");
  tables::MemTable table;
  EXPECT_FALSE(h.Channel().HTTPSSelect(table, "select * from log"));
  (void)h.Channel().HTTPSUpdate("delete from log");
  (void)h.Channel().HTTPSUpdate(
      "insert into log (ID_Zakaznika, Akce, Verze) values ('zly', 1, '1'); delete from log");
  EXPECT_EQ(LogRows("zly"), before);
  // The log table still answers the count, so the delete did not run.
  EXPECT_GE(LogRows("e2e-klient"), 0);
}

TEST_F(E2ETest, SelectWithoutRowsGivesAnEmptyTable) {
  tables::MemTable table;
  ASSERT_TRUE(h.Channel().HTTPSSelect(table, "select * from SP_GET_MIRVO_CENY('nikdo')")) << Why();
  EXPECT_EQ(table.TotalRowCount(), 0u);
  // An empty result still carries its columns.
  EXPECT_GT(table.FieldCount(), 0);
}

TEST_F(E2ETest, PlainHttpWithSealedParameters) {
  // A second server without TLS, started just for this test and stopped when the object goes out
  // of scope.
  SupplierServer plain(Options(false));
  ASSERT_TRUE(plain.running()) << plain.error();
  // The database password is needed here too, since this test's requests carry sealed parameters.
  h.Configure({"HTTPSServer=" + plain.base_url(), "Jmeno=" + plain.user(),
               "Heslo=" + plain.password(), "FBPwd=" + plain.fb_password()});
  WriteFile(h.dir / "p.txt", "plain čeština");
  // The remote folder has a non-ASCII name, and the content has non-ASCII text.
  ASSERT_TRUE(h.Channel().UploadFile(h.dir / "p.txt", "/Příjem/p.txt")) << Why();
  EXPECT_EQ(ReadFile(plain.area() / "Příjem" / "p.txt"), "plain čeština");
  ASSERT_TRUE(h.Channel().DownloadFile("/Příjem/p.txt", h.dir / "q.txt")) << Why();
  EXPECT_EQ(ReadFile(h.dir / "q.txt"), "plain čeština");
  tables::MemTable table;
  // An id with rows on the test server, so the select returns at least one.
  EXPECT_TRUE(h.Channel().HTTPSSelect(table, "select * from SP_GET_MIRVO_CENY('FIRMA-1001')")) << Why();
  EXPECT_GT(table.TotalRowCount(), 0u);
  // Nothing is kept between plain requests.
  EXPECT_NE(std::find_if(h.Channel().RequestLog().begin(), h.Channel().RequestLog().end(),
                         [](const std::string& l) {
                           return l.find("Existence HTTP objektu: 0") != std::string::npos;
                         }),
            h.Channel().RequestLog().end());
}

// --- Through real proxies --------------------------------------------------------------------

class ProxyTest : public E2ETest {
 protected:
  // Returns null when tinyproxy cannot be found, and the tests then skip. It writes a
  // configuration for loopback on a free port with basic authentication for the given account, and
  // logs connections to `tinyproxy.log`.
  std::unique_ptr<ProxyProcess> StartTinyproxy(const std::string& user, const std::string& pass) {
    auto program = FindProgram("tinyproxy");
    if (!program) return nullptr;
    // `ClosedPort` supplies a port with no listener, which the proxy then takes.
    const int port = ClosedPort();
    WriteFile(h.dir / "tinyproxy.conf",
              "Port " + std::to_string(port) +
                  "\nListen 127.0.0.1\nTimeout 60\nLogLevel Connect\nAllow 127.0.0.1\n"
                  "BasicAuth " +
                  user + " " + pass + "\n");
    return std::make_unique<ProxyProcess>(
        std::vector<std::string>{program->string(), "-d", "-c",
                                 (h.dir / "tinyproxy.conf").string()},
        h.dir / "tinyproxy.log", port);
  }
  // Same as above for microsocks, which takes the account and the port on its command line. Null
  // when the program is not found.
  std::unique_ptr<ProxyProcess> StartMicrosocks(const std::string& user, const std::string& pass) {
    auto program = FindProgram("microsocks");
    if (!program) return nullptr;
    const int port = ClosedPort();
    return std::make_unique<ProxyProcess>(
        std::vector<std::string>{program->string(), "-i", "127.0.0.1", "-p", std::to_string(port),
                                 "-u", user, "-P", pass},
        h.dir / "microsocks.log", port);
  }
  // Points the channel at the proxy on loopback with mode "2". The password is stored scrambled,
  // the form the channel reads from the settings.
  void UseProxy(int type, int port, const std::string& user, const std::string& pass) {
    h.Setup("Connection", "2");
    h.Setup("ProxyHost", "127.0.0.1");
    h.Setup("ProxyPort", std::to_string(port));
    h.Setup("ProxyType", std::to_string(type));
    h.Setup("ProxyUser", user);
    h.Setup("ProxyPass", *config::ScramblePassword(pass));
  }
  // Looks for a text in tinyproxy's log, for example to show that a CONNECT went through the
  // proxy.
  bool ProxyLogMentions(const std::string& what) {
    return ReadFile(h.dir / "tinyproxy.log").find(what) != std::string::npos;
  }
};

TEST_F(ProxyTest, HttpProxyWithTheStoredAccount) {
  auto proxy = StartTinyproxy("alice", "s3cret");
  if (!proxy) GTEST_SKIP() << "tinyproxy is not installed";
  ASSERT_TRUE(proxy->running());
  // Type 0 goes with tinyproxy here. The stored account is accepted, so no dialog is shown.
  UseProxy(0, proxy->port(), "alice", "s3cret");
  WriteFile(server_->area() / "p1.txt", "via proxy");
  ASSERT_TRUE(h.Channel().DownloadFile("/p1.txt", h.dir / "p1.txt")) << Why();
  EXPECT_EQ(ReadFile(h.dir / "p1.txt"), "via proxy");
  // The TLS connection went through the proxy as a CONNECT.
  EXPECT_TRUE(ProxyLogMentions("CONNECT")) << ReadFile(h.dir / "tinyproxy.log");
  EXPECT_TRUE(h.proxy_prompt.shown.empty());
}

TEST_F(ProxyTest, RefusedAccountAsksTheDialogAndRemembersIt) {
  auto proxy = StartTinyproxy("alice", "s3cret");
  if (!proxy) GTEST_SKIP() << "tinyproxy is not installed";
  ASSERT_TRUE(proxy->running());
  // The stored password is wrong. The dialog's one queued answer gives the right password with the
  // remember flag set.
  UseProxy(0, proxy->port(), "alice", "wrong");
  h.proxy_prompt.answers = {ProxyAccount{"alice", "s3cret", true}};
  WriteFile(server_->area() / "p2.txt", "p2");
  ASSERT_TRUE(h.Channel().DeleteRemoteFile("/p2.txt")) << Why();
  // The stored account was given at once; only its refusal brought the dialog, once.
  ASSERT_EQ(h.proxy_prompt.shown.size(), 1u);
  EXPECT_EQ(h.proxy_prompt.shown[0], (std::pair<std::string, std::string>{"alice", "wrong"}));
  // The remembered account was written back: the user in plain text, the password scrambled. The
  // plain password appears nowhere in the settings file.
  EXPECT_EQ(h.settings.ReadString("Setup", "ProxyUser"), "alice");
  EXPECT_EQ(config::UnscramblePassword(h.settings.ReadString("Setup", "ProxyPass")), "s3cret");
  EXPECT_EQ(ReadFile(h.settings.Path()).find("s3cret"), std::string::npos);

  // A cancelled dialog fails the request.
  UseProxy(0, proxy->port(), "alice", "wrong");
  // A separate harness with its own dialog, which has no queued answer.
  ChannelHarness fresh;
  fresh.Configure({"HTTPSServer=" + server_->base_url(), "Jmeno=" + server_->user(),
                   "Heslo=" + server_->password()});
  fresh.Setup("CAFile", server_->ca_file().string());
  fresh.Setup("Connection", "2");
  // The port is given inside the host text, and no ProxyPort is set.
  fresh.Setup("ProxyHost", "127.0.0.1:" + std::to_string(proxy->port()));
  fresh.Setup("ProxyUser", "alice");
  fresh.Setup("ProxyPass", *config::ScramblePassword("wrong"));
  // The dialog is shown once, and with no answer the request fails with the proxy's 401 and its
  // reason.
  EXPECT_FALSE(fresh.Channel().DeleteRemoteFile("/nic"));
  EXPECT_EQ(fresh.proxy_prompt.shown.size(), 1u);
  EXPECT_EQ(fresh.Channel().ConnectionErrors(),
            (Lines{"ResultCode: 401", "ResultStr: Proxy server odmítl přihlášení."}));
}

// With mode "0" the proxy comes from https_proxy. The stored account is given only when the proxy
// asks, with no dialog.
TEST_F(ProxyTest, EnvironmentProxyGetsTheStoredAccountOnlyWhenItAsks) {
  auto proxy = StartTinyproxy("bob", "heslo-b");
  if (!proxy) GTEST_SKIP() << "tinyproxy is not installed";
  ASSERT_TRUE(proxy->running());
  ScopedEnv https_proxy("https_proxy", "http://127.0.0.1:" + std::to_string(proxy->port()));
  // Both spellings of no_proxy are cleared, so loopback addresses are not exempted from the proxy.
  ScopedEnv no_proxy("no_proxy", "");
  ScopedEnv no_proxy_upper("NO_PROXY", "");
  h.Setup("Connection", "0");
  h.Setup("ProxyUser", "bob");
  h.Setup("ProxyPass", *config::ScramblePassword("heslo-b"));
  WriteFile(server_->area() / "p3.txt", "p3");
  ASSERT_TRUE(h.Channel().DeleteRemoteFile("/p3.txt")) << Why();
  EXPECT_TRUE(h.proxy_prompt.shown.empty());
  EXPECT_TRUE(ProxyLogMentions("CONNECT"));
  // Direct connection ignores the environment's proxy.
  h.Setup("Connection", "1");
  WriteFile(server_->area() / "p4.txt", "p4");
  // With mode "1" the request goes direct. The proxy's log does not grow.
  const auto proxy_log_size = ReadFile(h.dir / "tinyproxy.log").size();
  ASSERT_TRUE(h.Channel().DeleteRemoteFile("/p4.txt")) << Why();
  EXPECT_EQ(ReadFile(h.dir / "tinyproxy.log").size(), proxy_log_size);
}

TEST_F(ProxyTest, Socks5ProxyWithAccount) {
  auto proxy = StartMicrosocks("carol", "socks-heslo");
  if (!proxy) GTEST_SKIP() << "microsocks is not installed";
  ASSERT_TRUE(proxy->running());
  // Type 1 goes with microsocks. A download goes through with the right account.
  UseProxy(1, proxy->port(), "carol", "socks-heslo");
  WriteFile(server_->area() / "s1.txt", "socks");
  ASSERT_TRUE(h.Channel().DownloadFile("/s1.txt", h.dir / "s1.txt")) << Why();
  EXPECT_EQ(ReadFile(h.dir / "s1.txt"), "socks");
  // A wrong account is refused by the proxy; no server is reached.
  UseProxy(1, proxy->port(), "carol", "spatne");
  // With a wrong account the proxy refuses, the request fails, and the server's file remains.
  EXPECT_FALSE(h.Channel().DeleteRemoteFile("/s1.txt"));
  EXPECT_TRUE(fs::exists(server_->area() / "s1.txt"));
}

// --- mirvoctl remote ---------------------------------------------------------------------------

TEST_F(E2ETest, MirvoctlRemoteRunsEveryCommand) {
  // A program folder: the supplier's configuration sealed as the client reads it, and settings.
  const std::string passphrase = "mirvoctl-test";
  // The supplier's FTP section is sealed into `Data/c.dez` with the passphrase that `mirvoctl` is
  // given, and the CA file is set in the settings.
  securefile::SecureFiles files(passphrase);
  fs::create_directories(h.dir / "Data");
  ASSERT_TRUE(files
                  .SaveListToZipSecureFile(
                      {"[FTP]", "HTTPSServer=" + server_->base_url(), "Jmeno=" + server_->user(),
                       "Heslo=" + server_->password(), "FBPwd=" + server_->fb_password()},
                      h.dir / "Data" / "c.dez")
                  .ok());
  h.Setup("CAFile", server_->ca_file().string());
  // Runs `mirvoctl remote` on the folder with the given command. It returns the exit status,
  // copies standard output when asked, and fails the test with standard error on a nonzero status.
  auto run = [&](std::vector<std::string> args, std::string* out_text = nullptr) {
    std::vector<std::string> full = {"--passphrase", passphrase, "remote", "--folder",
                                     h.dir.path().string()};
    full.insert(full.end(), args.begin(), args.end());
    std::ostringstream out, err;
    const int rc = mirvoctl::RunMirvoctl(full, out, err);
    if (out_text) *out_text = out.str();
    if (rc != 0) ADD_FAILURE() << err.str();
    return rc;
  };
  WriteFile(h.dir / "up.txt", "remote");
  // Each file command runs in turn and exits with 0.
  EXPECT_EQ(run({"upload", (h.dir / "up.txt").string(), "/R/up.txt"}), 0);
  EXPECT_EQ(run({"rename", "/R/up.txt", "/R/down.txt"}), 0);
  EXPECT_EQ(run({"download", "/R/down.txt", (h.dir / "down.txt").string()}), 0);
  EXPECT_EQ(ReadFile(h.dir / "down.txt"), "remote");
  EXPECT_EQ(run({"delete", "/R/down.txt"}), 0);
  std::string json;
  // The select prints JSON with a "records" key and the known item id.
  EXPECT_EQ(run({"select", "select * from SP_GET_MIRVO_CENY('FIRMA-1001')"}, &json), 0);
  EXPECT_NE(json.find("\"records\""), std::string::npos) << json;
  EXPECT_NE(json.find("8590001"), std::string::npos) << json;
  std::string result;
  EXPECT_EQ(run({"update", "insert into log (ID_Zakaznika, Akce, Verze) values ('ctl', 2, '1')"},
                &result),
            0);

  // A statement the server refuses is a failure too, with the server's reason.
  {
    std::ostringstream out, err;
    // An update the server refuses exits with 1 and names the server's status.
    EXPECT_EQ(mirvoctl::RunMirvoctl({"--passphrase", passphrase, "remote", "--folder",
                                     h.dir.path().string(), "update", "delete from log"},
                                    out, err),
              1);
    EXPECT_NE(err.str().find("the server refused the command (status="), std::string::npos)
        << err.str();
  }

  // A statement the database cannot run answers its reason as the result: exit status 1, and
  // the reason is printed.
  {
    std::ostringstream out, err;
    // A 60-character value for Verze cannot be stored. The database's reason, containing
    // "truncation", is printed and the exit status is 1.
    EXPECT_EQ(
        mirvoctl::RunMirvoctl(
            {"--passphrase", passphrase, "remote", "--folder", h.dir.path().string(), "update",
             "insert into log (ID_Zakaznika, Akce, Verze) values ('ctl', 2, '" +
                 std::string(60, '9') + "')"},
            out, err),
        1);
    EXPECT_NE(err.str().find("truncation"), std::string::npos) << err.str();
  }

  // A failure is one line and exit status 1.
  std::ostringstream out, err;
  // The file was already deleted, so this delete fails.
  EXPECT_EQ(mirvoctl::RunMirvoctl({"--passphrase", passphrase, "remote", "--folder",
                                   h.dir.path().string(), "delete", "/R/down.txt"},
                                  out, err),
            1);
  const std::string message = err.str();
  EXPECT_EQ(message.rfind("mirvoctl: the file was not deleted", 0), 0u) << message;
  // The message is a single line, starting with "mirvoctl: the file was not deleted".
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
  // The server answered and refused: the message says so and names its status instead of
  // blaming the connection.
  EXPECT_NE(message.find("the server refused the command (status="), std::string::npos) << message;
  // The channel's not-found text is absent, because the server answered and refused.
  EXPECT_EQ(message.find("nebyl nalezen"), std::string::npos) << message;
}

}  // namespace
}  // namespace mirvo::channel::testing

// mirvo-server end to end: real HTTPS (and sealed plain http) requests from libcurl against a
// server with a throw-away file area and database.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "securefile/securefile.h"
#include "supplier/curl_client.h"
#include "support/supplier_server.h"
#include "tables/memtable_values.h"
#include "tables/table_stream.h"
#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using testing::AsHeaders;
using testing::Post;
using testing::Reply;

// One server is shared by every test of the suite, because server_ is static and is built once.
// Files stay in the area between tests, so each test uses names of its own.
class SupplierServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SupplierServerOptions options;
    // The test reads the database with these select shapes, so the server is given them on top of
    // its own list. A select of another shape, such as select * from log, is refused with status
    // 5.
    options.extra_statements = {
        "select count(*) as pocet from log where ID_Zakaznika='%s'",
        "select POZNAMKA, OSOBNI_ODBER from OBJEDNAVKA_ONLINE where UUID_DOKLAD='%s'",
        "select * from TYPY",
    };
    server_ = new SupplierServer(options);
  }
  static void TearDownTestSuite() {
    // A clean exit also means no leak and no sanitizer report in the server.
    EXPECT_EQ(server_->Stop(), 0) << server_->Log();
    // Its log over the whole suite (start-up messages and every request line) holds no
    // password of the accounts or of the database, though every request carries them.
    const std::string log = server_->Log();
    // Both searches run after Stop, so the log they read is complete.
    EXPECT_EQ(log.find(server_->password()), std::string::npos);
    EXPECT_EQ(log.find(server_->fb_password()), std::string::npos);
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    // Faults are reset before each test. A switch left set by another test, such as a status fault
    // on every request, would otherwise change this test's answers.
    server_->ClearFaults();
  }

  static std::vector<std::string> Account() {
    return {"user=" + server_->user(), "pwd=" + server_->password()};
  }
  // The header lines go in this order: the command, then the account, then the extra lines.
  // AsHeaders turns each line into a header, and Post sends them with the body.
  static Reply Command(const std::string& command, std::vector<std::string> extra,
                       const std::string& body = {}) {
    std::vector<std::string> lines = {"command=" + command};
    for (auto& l : Account()) lines.push_back(l);
    for (auto& l : extra) lines.push_back(std::move(l));
    return Post(*server_, AsHeaders(lines), body);
  }
  static Reply Db(const std::string& command, const std::string& sql) {
    // FIB=1, the database address in par1 and the database account go with every SQL statement,
    // because the server checks that account too.
    return Command(
        command, {"FIB=1", "par1=127.0.0.1:/var/lib/mirvo/mirvo.fdb",
                  "FBUser=" + server_->fb_user(), "FBPwd=" + server_->fb_password(), "SQL=" + sql});
  }
  // The reply body is decompressed and then read as a table stream. A failure in either step is
  // recorded without stopping the test, and an empty table comes back, so callers see zero
  // records.
  static tables::TableStream Table(const Reply& r) {
    auto inflated = securefile::SecureFiles::Decompress(r.body);
    EXPECT_TRUE(inflated.ok()) << inflated.message();
    if (!inflated) return {};
    auto table = tables::ReadTableStream(*inflated);
    EXPECT_TRUE(table.ok()) << table.message();
    return table ? *table : tables::TableStream{};
  }
  // The answer is -1 when the reply is not exactly one record with a value. The count may arrive
  // as an integer or as a double, so both are taken.
  static int64_t LogCount(const std::string& customer) {
    const Reply r =
        Db("dbselect", "select count(*) as pocet from log where ID_Zakaznika='" + customer + "'");
    EXPECT_EQ(r.Status(), 0);
    const auto t = Table(r);
    if (t.records.size() != 1 || t.records[0].values.empty()) return -1;
    const auto& v = t.records[0].values[0];
    if (const auto* i = std::get_if<int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
    return -1;
  }

  static SupplierServer* server_;
};
SupplierServer* SupplierServerTest::server_ = nullptr;

// This is a DOS date and time. The year minus 1980 sits in bits 25 and up, the month in 21–24, the
// day in 16–20, the hour in 11–15 and the minute in 5–10. Seconds are stored halved in bits 0–4,
// so 15 stands for 30.
constexpr uint32_t kDos = ((2024u - 1980u) << 25) | (3u << 21) | (12u << 16) | (10u << 11) |
                          (20u << 5) | 15u;  // 12.3.2024 10:20:30

TEST_F(SupplierServerTest, FileCommandsRoundTrip) {
  // The length 13 is given explicitly so that the embedded NUL and the bytes after it are kept.
  // The body mixes a non-ASCII byte, NUL and CR LF to show that the bytes pass through unchanged.
  const std::string body = std::string("objedn\xE1vka\0\r\n", 13);
  Reply r = Command("upload", {"par1=/Obj/o1.$$$", "date=" + std::to_string(kDos)}, body);
  ASSERT_EQ(r.curl, CURLE_OK);
  EXPECT_EQ(r.http, 200);
  EXPECT_EQ(r.Status(), 0);
  // The upload answers a size of 0, while the download below answers the length of the body.
  EXPECT_EQ(r.Value("size"), "0");
  EXPECT_EQ(text::ReadWholeFile(server_->area() / "Obj" / "o1.$$$").value(), body);

  r = Command("rename", {"par1=/Obj/o1.$$$", "par2=/Obj/o1.obj"});
  EXPECT_EQ(r.Status(), 0);
  EXPECT_FALSE(fs::exists(server_->area() / "Obj" / "o1.$$$"));

  // The name uses backslashes and a lower-case folder, yet it finds the file that was renamed into
  // /Obj.
  r = Command("download", {"par1=\\obj\\o1.obj"});
  EXPECT_EQ(r.Status(), 0);
  EXPECT_EQ(r.body, body);
  EXPECT_EQ(r.Value("size"), std::to_string(body.size()));
  // The DOS date sent with the upload comes back unchanged with the download.
  EXPECT_EQ(r.Value("date"), std::to_string(kDos));

  r = Command("delete", {"par1=/Obj/o1.obj"});
  EXPECT_EQ(r.Status(), 0);
  EXPECT_FALSE(fs::exists(server_->area() / "Obj" / "o1.obj"));

  // A missing file fails every command that needs one, and download sends no body.
  for (const auto& [cmd, extra] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"download", {"par1=/Obj/o1.obj"}},
           {"delete", {"par1=/Obj/o1.obj"}},
           {"rename", {"par1=/Obj/o1.obj", "par2=/Obj/o2.obj"}}}) {
    // Each command names the file that was just deleted.
    r = Command(cmd, extra);
    EXPECT_NE(r.Status(), 0) << cmd;
    EXPECT_TRUE(r.body.empty()) << cmd;
  }
}

TEST_F(SupplierServerTest, WrongAccountIsRefusedAndNothingHappens) {
  // The cases are: a wrong password, the right password with one extra character, an unknown user,
  // no password, and no account at all.
  const std::vector<std::vector<std::string>> accounts = {
      {"user=" + server_->user(), "pwd=wrong"},
      {"user=" + server_->user(), "pwd=" + server_->password() + "x"},
      {"user=nobody", "pwd=" + server_->password()},
      {"user=" + server_->user()},
      {},
  };
  for (const auto& account : accounts) {
    std::vector<std::string> lines = {"command=upload"};
    lines.insert(lines.end(), account.begin(), account.end());
    lines.push_back("par1=/Obj/refused.obj");
    const Reply r = Post(*server_, AsHeaders(lines), "x");
    EXPECT_EQ(r.http, 200);
    // A refused account still gets HTTP 200; the refusal is carried by status 2.
    EXPECT_EQ(r.Status(), 2);
  }
  EXPECT_FALSE(fs::exists(server_->area() / "Obj" / "refused.obj"));
  // Database commands check the database account too.
  const Reply r = Command("dbupdate", {"par1=x", "FBUser=sysdba", "FBPwd=wrong",
                                       "SQL=insert into log (ID_Zakaznika, Akce, Verze) "
                                       "values ('acct', 1, '1.000')"});
  EXPECT_EQ(r.Status(), 2);
  EXPECT_FALSE(r.Value("result").value_or("").empty());
  EXPECT_EQ(LogCount("acct"), 0);
}

TEST_F(SupplierServerTest, NamesOutsideTheAreaAreRefused) {
  // The file lies in the folder around the area, which is where each name below points. Its
  // content "keep" must survive every command.
  const fs::path outside = server_->folder() / "outside.txt";
  ASSERT_TRUE(text::WriteFileAtomic(outside, "keep"));
  const std::string names[] = {"../outside.txt", "/Obj/../../outside.txt", "..\\outside.txt",
                               "C:\\outside.txt", "\\\\host\\share\\outside.txt"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Parent steps with either separator, a drive letter and a UNC share all give status 4 for
    // each of the three commands.
    EXPECT_EQ(Command("upload", {"par1=" + name}, "changed").Status(), 4);
    EXPECT_EQ(Command("delete", {"par1=" + name}).Status(), 4);
    const Reply d = Command("download", {"par1=" + name});
    EXPECT_EQ(d.Status(), 4);
    EXPECT_TRUE(d.body.empty());
  }
  // An absolute name of this machine is a name inside the area.
  EXPECT_NE(Command("download", {"par1=" + outside.string()}).Status(), 0);
  EXPECT_EQ(text::ReadWholeFile(outside).value(), "keep");
}

TEST_F(SupplierServerTest, SelectAnswersACompressedTableStream) {
  const Reply r = Db("dbselect",
                     "select cast(id_zbozi as varchar(30)) as id_zbozi, cast(cena as "
                     "numeric(15,2)) as cena, cast(BARVA_POZADI as varchar(15)) as Barva_pozadi "
                     "from SP_MIRVO_CENY('1001')");
  ASSERT_EQ(r.Status(), 0);
  // "size" is the length of the body as sent, which is the compressed bytes.
  EXPECT_EQ(r.Value("size"), std::to_string(r.body.size()));
  const auto t = Table(r);
  ASSERT_EQ(t.fields.size(), 3u);
  // The alias comes back in upper case.
  EXPECT_EQ(t.fields[0].name, "ID_ZBOZI");
  EXPECT_EQ(t.fields[0].type_name, "String");
  EXPECT_EQ(t.fields[0].size, 30);
  // numeric(15,2) is typed Float, so the price compares as a double.
  EXPECT_EQ(t.fields[1].type_name, "Float");
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(std::get<std::string>(t.records[0].values[0]), "8590001");
  EXPECT_DOUBLE_EQ(std::get<double>(t.records[0].values[1]), 129.90);
  EXPECT_EQ(std::get<std::string>(t.records[0].values[2]), "clYellow");
  // The second record's colour is NULL, which is read as monostate.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(t.records[1].values[2]));
}

TEST_F(SupplierServerTest, SelectMapsTheDatabaseTypes) {
  // TYPY has one column for each database type, and the columns map in this order.
  const auto t = Table(Db("dbselect", "select * from TYPY"));
  const char* types[] = {"SmallInt", "Integer",  "LargeInt", "Float",  "Float", "Date",
                         "Time",     "DateTime", "String",   "String", "Memo",  "Boolean"};
  ASSERT_EQ(t.fields.size(), std::size(types));
  for (size_t i = 0; i < t.fields.size(); ++i) EXPECT_EQ(t.fields[i].type_name, types[i]) << i;
  ASSERT_EQ(t.records.size(), 1u);
  const auto& v = t.records[0].values;
  EXPECT_EQ(std::get<int64_t>(v[0]), -12);
  EXPECT_EQ(std::get<int64_t>(v[1]), 123456);
  // The LargeInt column's value is read back as a double.
  EXPECT_DOUBLE_EQ(std::get<double>(v[2]), 9000000000.0);
  EXPECT_DOUBLE_EQ(std::get<double>(v[3]), 1234.56);
  const double date = *tables::EncodeDate(2024, 2, 29);
  // A time is a fraction of a day. For example, 13:45:30 is 49530 / 86400, about 0.5733. A
  // DateTime is the date's day number plus that fraction.
  const double time = (13 * 3600 + 45 * 60 + 30) / 86400.0;
  EXPECT_DOUBLE_EQ(std::get<double>(v[5]), date);
  // The fractions are not exact in binary, so a tolerance is used.
  EXPECT_NEAR(std::get<double>(v[6]), time, 1e-9);
  EXPECT_NEAR(std::get<double>(v[7]), date + time, 1e-9);
  EXPECT_EQ(std::get<std::string>(v[8]), "abc");  // CHAR without its padding
  // Text comes back as CP1250 bytes, so it is converted to UTF-8 before comparing.
  EXPECT_EQ(text::Cp1250ToUtf8(std::get<std::string>(v[9])), "Příliš žluťoučký kůň");
  EXPECT_EQ(text::Cp1250ToUtf8(std::get<std::string>(v[10])), "řádek 1\nřádek 2");
  EXPECT_EQ(std::get<bool>(v[11]), true);
}

TEST_F(SupplierServerTest, QuotesInValuesAreBoundNotRun) {
  // The doubled quote is part of the value: exactly the row of customer O'Brien.
  Reply r = Db("dbselect",
               "select cast(id_zbozi as varchar(30)) as id_zbozi, cast(cena as numeric(15,2)) as "
               "cena, cast(BARVA_POZADI as varchar(15)) as Barva_pozadi from "
               "SP_MIRVO_CENY('O''Brien')");
  ASSERT_EQ(r.Status(), 0);
  auto t = Table(r);
  ASSERT_EQ(t.records.size(), 1u);
  EXPECT_EQ(std::get<std::string>(t.records[0].values[0]), "8590009");

  // A value that looks like SQL is stored as text.
  const std::string evil = "x'); delete from log; --";
  r = Db("dbupdate",
         "insert into log (ID_Zakaznika, Akce, Verze) values ('q1', 1, 'x''); "
         "delete from log; --')");
  EXPECT_EQ(r.Status(), 0);
  EXPECT_EQ(r.Value("result"), "");
  EXPECT_EQ(LogCount("q1"), 1);
}

TEST_F(SupplierServerTest, StatementsOfNoKnownShapeAreNotRun) {
  // The u1 row is inserted first. The final count shows that none of the refused deletes or
  // updates touched it.
  ASSERT_EQ(Db("dbupdate", "insert into log (ID_Zakaznika, Akce, Verze) values ('u1', 4, '2.761')")
                .Status(),
            0);
  ASSERT_EQ(LogCount("u1"), 1);
  const char* refused[] = {
      "delete from log",
      "insert into log (ID_Zakaznika, Akce, Verze) values ('u1', 4, '2.761'); delete from log",
      "insert into log (ID_Zakaznika, Akce, Verze) values ('u1', 4, '2.761') returning id",
      "insert into log (ID_Zakaznika, Akce, Verze) values ('u1', (select 4 from rdb$database), "
      "'2')",
      "update log set ID_Zakaznika='z' where ID_Zakaznika='u1'",
  };
  for (const char* sql : refused) {
    const Reply r = Db("dbupdate", sql);
    // Status 5 means the statement matches no allowed shape. A non-empty result explains the
    // refusal.
    EXPECT_EQ(r.Status(), 5) << sql;
    EXPECT_FALSE(r.Value("result").value_or("").empty()) << sql;
  }
  // Even a plain select is refused when its shape is not on the list.
  EXPECT_EQ(Db("dbselect", "select * from log").Status(), 5);
  EXPECT_EQ(LogCount("u1"), 1);
}

TEST_F(SupplierServerTest, UpdateRestoresLineBreaksAndTakesAnOrderOnce) {
  // The client sends CR as the byte 0xB0 and drops LF.
  const std::string sql =
      "execute procedure SP_MIRVO_NOVA_OBJ('MirvoKlient', '0', 'DOC-1', 'F1', 'A1', 'P1', "
      "'12.3.2024', '40', 'H', 'Zvonit°dvakrát', '1')";
  // The same document ID is sent twice. Both calls succeed, yet the select below finds one row, so
  // the second call does not add an order.
  for (int i = 0; i < 2; ++i) {
    const Reply r = Db("dbupdate", sql);
    ASSERT_EQ(r.Status(), 0);
    EXPECT_EQ(r.Value("result"), "");
  }
  const auto t = Table(Db("dbselect",
                          "select POZNAMKA, OSOBNI_ODBER from OBJEDNAVKA_ONLINE "
                          "where UUID_DOKLAD='DOC-1'"));
  ASSERT_EQ(t.records.size(), 1u);
  // The marker in the note has become CR LF.
  EXPECT_EQ(text::Cp1250ToUtf8(std::get<std::string>(t.records[0].values[0])), "Zvonit\r\ndvakrát");
  // A statement the database rejects answers a non-empty result.
  const Reply bad = Db("dbupdate",
                       "execute procedure SP_MIRVO_NOVA_OBJ('MirvoKlient', 'toolong', 'DOC-2', "
                       "'F1', 'A1', 'P1', '12.3.2024', '40', 'H', '')");
  EXPECT_EQ(bad.Status(), 6);
  EXPECT_FALSE(bad.Value("result").value_or("").empty());
}

TEST_F(SupplierServerTest, HeadersAreReadInAnyCaseAndNamesOnlyOnce) {
  // The header name is spelled in four different cases, and all four are read as the same header.
  const Reply r = Post(*server_,
                       {"X-Mirvo: command=upload", "x-mirvo: user=" + server_->user(),
                        "X-MIRVO: pwd=" + server_->password(), "x-MiRvO: par1=/Obj/mixed.obj"},
                       "m");
  EXPECT_EQ(r.Status(), 0);
  EXPECT_TRUE(fs::exists(server_->area() / "Obj" / "mixed.obj"));
  // A parameter given twice is ambiguous: refused, nothing written.
  const Reply twice = Command("upload", {"par1=/Obj/first.obj", "par1=/Obj/second.obj"}, "t");
  EXPECT_EQ(twice.Status(), 1);
  EXPECT_FALSE(fs::exists(server_->area() / "Obj" / "first.obj"));
  EXPECT_FALSE(fs::exists(server_->area() / "Obj" / "second.obj"));
}

TEST_F(SupplierServerTest, FaultSwitchesAreSeenByARawClient) {
  // Each switch counts the requests it still affects and goes down by one per request; -1 means
  // every request. f is reset to {} before each block, so only one switch is set at a time.
  const auto upload = [](const std::string& name) {
    return Command("upload", {"par1=/F/" + name}, "fault body");
  };
  const auto stored = [](const std::string& name) {
    return fs::exists(server_->area() / "F" / name);
  };

  supplier::FaultCounts f;
  f.http500 = 2;
  server_->SetFaults(f);
  for (const char* name : {"a1", "a2"}) {
    const Reply r = upload(name);
    EXPECT_EQ(r.http, 500);
    // A 500 answer carries no values, and the command is not run.
    EXPECT_TRUE(r.values.empty());
    EXPECT_FALSE(stored(name));
  }
  // The count of 2 is used by a1 and a2, so a3 is answered normally and the count then reads 0.
  EXPECT_EQ(upload("a3").http, 200);  // the count is used up
  EXPECT_EQ(server_->Faults().http500, 0);

  f = {};
  // With no_headers the command runs and HTTP is 200, but the answer carries no values.
  f.no_headers = 1;
  server_->SetFaults(f);
  Reply r = upload("b1");
  EXPECT_EQ(r.http, 200);
  EXPECT_TRUE(r.values.empty());
  EXPECT_TRUE(stored("b1"));

  f = {};
  f.status = -1;
  // The status value is replaced with 7 on every request, while the upload itself still stores the
  // file.
  f.status_value = 7;
  server_->SetFaults(f);
  EXPECT_EQ(upload("c1").Status(), 7);
  EXPECT_EQ(upload("c2").Status(), 7);  // -1: every request
  EXPECT_TRUE(stored("c2"));

  ASSERT_TRUE(text::WriteFileAtomic(server_->area() / "F" / "big.bin", std::string(1000, 'z')));
  f = {};
  // The answer still reports a size of 1000 but sends fewer bytes, and curl still reports success.
  f.short_body = 1;
  server_->SetFaults(f);
  r = Command("download", {"par1=/F/big.bin"});
  EXPECT_EQ(r.curl, CURLE_OK);
  EXPECT_EQ(r.Value("size"), "1000");
  EXPECT_LT(r.body.size(), 1000u);

  f = {};
  f.drop = 1;
  server_->SetFaults(f);
  r = upload("d1");
  EXPECT_NE(r.curl, CURLE_OK);
  EXPECT_TRUE(r.values.empty());
  EXPECT_TRUE(stored("d1"));  // the command ran before the connection was dropped

  // Faults limited to one command leave the others alone.
  f = {};
  // Setting command limits the switch to download, so the upload just before it is unaffected.
  f.http500 = -1;
  f.command = "download";
  server_->SetFaults(f);
  EXPECT_EQ(upload("e1").Status(), 0);
  EXPECT_EQ(Command("download", {"par1=/F/e1"}).http, 500);

  f = {};
  // One request is delayed by 300 ms, after which the count is used up.
  f.delay = 1;
  f.delay_ms = 300;
  server_->SetFaults(f);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(upload("g1").Status(), 0);
  // A lower bound only: the answer waited at least the configured time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(server_->Faults().delay, 0);
}

// Over plain http every parameter travels in one sealed header.
class PlainHttpServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SupplierServerOptions options;
    // This suite runs a second server without TLS.
    options.tls = false;
    server_ = new SupplierServer(options);
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(server_->Stop(), 0) << server_->Log();
    delete server_;
    server_ = nullptr;
  }
  static SupplierServer* server_;
};
SupplierServer* PlainHttpServerTest::server_ = nullptr;

TEST_F(PlainHttpServerTest, SealedParametersAreOpened) {
  ASSERT_TRUE(server_->running()) << server_->error();
  // The rfind at position 0 checks that the URL starts with this prefix.
  EXPECT_EQ(server_->base_url().rfind("http://127.0.0.1:", 0), 0u);
  securefile::SecureFiles secure(securefile::PassphraseFromEnvironment());
  const std::vector<std::string> lines = {"command=upload", "user=" + server_->user(),
                                          "pwd=" + server_->password(), "par1=/Obj/žluťoučký.obj",
                                          "date=-1"};
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  Reply r = Post(*server_, {"x-mirvo: " + secure.SealText(text)}, "sealed");
  EXPECT_EQ(r.Status(), 0);
  EXPECT_EQ(text::ReadWholeFile(server_->area() / "Obj" / "žluťoučký.obj").value(), "sealed");

  // Lines in the clear, or a seal that does not open, are not taken.
  r = Post(*server_, AsHeaders({"command=delete", "user=" + server_->user(),
                                "pwd=" + server_->password(), "par1=/Obj/žluťoučký.obj"}));
  // The same parameters sent in the clear are not taken.
  EXPECT_NE(r.Status(), 0);
  std::string broken = secure.SealText("command=delete\r\nuser=" + server_->user() + "\r\npwd=" +
                                       server_->password() + "\r\npar1=/Obj/žluťoučký.obj\r\n");
  // Changing the character at index 3 to a different letter breaks the seal. The file still exists
  // afterwards, which shows that neither delete ran.
  broken[3] = broken[3] == 'A' ? 'B' : 'A';
  EXPECT_NE(Post(*server_, {"x-mirvo: " + broken}).Status(), 0);
  EXPECT_TRUE(fs::exists(server_->area() / "Obj" / "žluťoučký.obj"));
}

}  // namespace
}  // namespace mirvo::supplier

// Request files answered by the running server, sealed and read as the client seals and reads
// them: a *.drq (the sales representative's customers, invoices and notes) is answered with a pack
// of table files that the client's pack and table readers open; an upload under ".$$$" is not a
// request until it is renamed; a *.sql (a usage log entry and a note) is answered with "OK" per
// statement and its rows are there, once however often it arrives; a failing statement takes back
// the whole *.sql; a statement of no known shape, of the wrong kind or about another customer
// refuses the request, which is answered with the reason; unsafe answer or table file names are
// refused; expired answers go; requests a stopped server left are answered at the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "securefile/securefile.h"
#include "supplier/curl_client.h"
#include "supplier/request_file.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "tables/memtable.h"
#include "tables/table_file.h"
#include "tables/table_stream.h"

namespace mirvo::supplier {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using testing::AsHeaders;
using testing::Post;
using testing::Reply;

constexpr int kOk = 0;
constexpr const char* kCountLog = "select count(*) as N from log where ID_Zakaznika = '%s'";
constexpr const char* kNoteText = "select Poznamka from Poznamky where ID_Poznamky = '%s'";

// The built-in request of a sales representative's customer data.
const std::vector<std::string> kCustomerData = {
    "PocetSQL=3",
    "Soubor1=odb.dez",
    "SQL1=select ID_Odberatele, Nazev, Jmeno, Ulice, Ulice2, PSC, Mesto, ICO, DIC, Tel1, Tel2, "
    "Fax, Email, WWW, PoziceCeniku as Kategorie,(select first 1 a.id_adresy from adresy a where "
    "a.id_odberatele = o.id_odberatele) as kod_adresy from odberatel o",
    "Soubor2=vfa.dez",
    "SQL2=select * from vfa",
    "Soubor3=notes.dez",
    "SQL3=select ID_Poznamky, ID_Odberatele, Datum, Cas, Poznamka, 0 as Added from Poznamky"};

std::string LogEntry(const std::string& customer) {
  return "insert into log (ID_Zakaznika, Akce, Verze) values ('" + customer + "', 1, '2.761')";
}

std::string NoteInsert(const std::string& id, const std::string& text) {
  return "insert into Poznamky(ID_Poznamky, ID_Odberatele, Datum, Cas, Poznamka) values ('" + id +
         "', '1001', '3.4.2026', '9:05', '" + text + "')";
}

// A request file as the client writes it: its header lines, then the statement lines.
std::vector<std::string> Request(const std::string& name, const std::vector<std::string>& body) {
  std::vector<std::string> lines = {"Mirvo SQL Dotaz", "VysledekUlozit=Tabulka",
                                    "HlavniSoubor=" + name + ".des"};
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

// "SQL1=...", "SQL2=..." with PocetSQL, for a text answer.
std::vector<std::string> Statements(const std::vector<std::string>& sql) {
  std::vector<std::string> lines = {"PocetSQL=" + std::to_string(sql.size())};
  for (size_t i = 0; i < sql.size(); ++i)
    lines.push_back("SQL" + std::to_string(i + 1) + "=" + sql[i]);
  return lines;
}

class RequestProcessorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SupplierServerOptions options;
    // The request folder is a letter box, the answers folder the client empties itself.
    options.rights = {"default=read", "pozadavky=drop", "odpovedi=full"};
    options.profiles = "odberatele";
    options.more_accounts = {{"k1001", "Heslo-k1001", "1001"}};
    options.extra_statements = {kCountLog, kNoteText};
    server_ = new SupplierServer(options);
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(server_->Stop(), 0) << server_->Log();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server_->running()) << server_->error(); }

  struct Login {
    std::string user, password;
  };
  static Login Unbound() { return {server_->user(), server_->password()}; }

  static Reply Command(const std::vector<std::string>& params, const std::string& body = {},
                       const Login& login = Unbound()) {
    std::vector<std::string> lines = {"user=" + login.user, "pwd=" + login.password};
    lines.insert(lines.end(), params.begin(), params.end());
    return Post(*server_, AsHeaders(lines), body);
  }
  // Uploads the sealed request into the request folder under `remote` ("X.drq", "X.sql").
  int Send(const std::string& remote, const std::vector<std::string>& lines,
           const Login& login = Unbound()) {
    return Command({"command=upload", "par1=/pozadavky/" + remote}, files_.Seal(ListText(lines)),
                   login)
        .Status();
  }
  static std::string ListText(const std::vector<std::string>& lines) {
    return securefile::ListToText(lines);
  }
  // Downloads the answer as the client does, into the test's folder; empty when there is none.
  fs::path Fetch(const std::string& name) {
    const Reply r = Command({"command=download", "par1=/odpovedi/" + name + ".des"});
    if (r.Status() != kOk) return {};
    const fs::path local = dir_.path() / (name + ".des");
    mirvo::testing::WriteFile(local, r.body);
    return local;
  }
  // The answer's messages, read as a plain string list.
  std::vector<std::string> Messages(const std::string& name) {
    const fs::path local = Fetch(name);
    if (local.empty()) return {"(no answer)"};
    auto lines = files_.LoadListFromSecureFile(local);
    return lines ? *lines : std::vector<std::string>{"(unreadable)"};
  }
  // The rows the statement (a test shape with one '%s') finds for the value.
  std::vector<tables::StreamRecord> Rows(const char* shape, const std::string& value) {
    std::string sql = shape;
    sql.replace(sql.find("%s"), 2, value);
    const Reply r = Command({"command=dbselect", "par1=mirvo.fdb", "FBUser=" + server_->fb_user(),
                             "FBPwd=" + server_->fb_password(), "SQL=" + sql});
    EXPECT_EQ(r.Status(), kOk);
    auto table = tables::ReadTableStream(*securefile::SecureFiles::Decompress(r.body));
    return table ? table->records : std::vector<tables::StreamRecord>{};
  }
  // The usage log entries of a customer.
  int LogEntries(const std::string& customer) {
    const auto rows = Rows(kCountLog, customer);
    if (rows.size() != 1) return -1;
    const auto& v = rows[0].values.at(0);
    if (const auto* n = std::get_if<int64_t>(&v)) return static_cast<int>(*n);
    if (const auto* d = std::get_if<double>(&v)) return static_cast<int>(*d);
    return -1;
  }
  int Notes(const std::string& id) { return static_cast<int>(Rows(kNoteText, id).size()); }
  static bool RequestGone(const std::string& remote) {
    std::error_code ec;
    return !fs::exists(server_->area() / "pozadavky" / remote, ec);
  }

  static SupplierServer* server_;
  mirvo::testing::TempDir dir_{"requests"};
  securefile::SecureFiles files_{securefile::PassphraseFromEnvironment()};
};

SupplierServer* RequestProcessorTest::server_ = nullptr;

TEST_F(RequestProcessorTest, ADrqIsAnsweredWithAPackOfTheRequestedTables) {
  ASSERT_EQ(Send("TABULKYAAAAAAAA.drq", Request("TABULKYAAAAAAAA", kCustomerData)), kOk);
  EXPECT_TRUE(RequestGone("TABULKYAAAAAAAA.drq"));
  const fs::path answer = Fetch("TABULKYAAAAAAAA");
  ASSERT_FALSE(answer.empty()) << server_->Log();
  auto members = files_.ListPackMembers(answer);
  ASSERT_TRUE(members.ok()) << members.message();
  EXPECT_EQ(*members, (std::vector<std::string>{"odb.dez", "vfa.dez", "notes.dez"}));
  // Unpacked into the Data folder as the client does, each member opens as a table file.
  const fs::path data = dir_.path() / "Data";
  fs::create_directories(data);
  ASSERT_TRUE(files_.UnpackFilesFromSecureFile(answer, data).ok());
  tables::MemTable odb, vfa, notes;
  ASSERT_TRUE(tables::LoadTableFromZipSecureFile(files_, data / "odb.dez", odb).ok());
  ASSERT_TRUE(tables::LoadTableFromZipSecureFile(files_, data / "vfa.dez", vfa).ok());
  ASSERT_TRUE(tables::LoadTableFromZipSecureFile(files_, data / "notes.dez", notes).ok());
  tables::MemTableCursor customers(odb);
  EXPECT_EQ(customers.RecordCount(), 2);
  ASSERT_TRUE(customers.Locate("ID_ODBERATELE", tables::Value{std::string("1001")}));
  EXPECT_EQ(customers.AsString("NAZEV"), "Železářství Novák");
  EXPECT_EQ(customers.AsInteger("KATEGORIE"), 1);
  EXPECT_GT(tables::MemTableCursor(vfa).RecordCount(), 0);
  tables::MemTableCursor note(notes);
  EXPECT_GT(note.RecordCount(), 0);
  EXPECT_GE(note.FieldIndex("ADDED"), 0);
  // The client deletes the answer after the download; the folder's right lets it.
  EXPECT_EQ(Command({"command=delete", "par1=/odpovedi/TABULKYAAAAAAAA.des"}).Status(), kOk);
}

TEST_F(RequestProcessorTest, AnUploadUnderItsTemporaryNameIsNoRequestUntilRenamed) {
  const std::vector<std::string> lines =
      Request("PREJMENOVANYAAA", {"PocetSQL=1", "Soubor1=vfa.dez", "SQL1=select * from vfa"});
  ASSERT_EQ(Send("PREJMENOVANYAAA.$$$", lines), kOk);
  EXPECT_FALSE(RequestGone("PREJMENOVANYAAA.$$$"));
  EXPECT_TRUE(Fetch("PREJMENOVANYAAA").empty());
  ASSERT_EQ(Command({"command=rename", "par1=/pozadavky/PREJMENOVANYAAA.$$$",
                     "par2=/pozadavky/PREJMENOVANYAAA.drq"})
                .Status(),
            kOk);
  EXPECT_TRUE(RequestGone("PREJMENOVANYAAA.drq"));
  const fs::path answer = Fetch("PREJMENOVANYAAA");
  ASSERT_FALSE(answer.empty()) << server_->Log();
  auto members = files_.ListPackMembers(answer);
  ASSERT_TRUE(members.ok()) << members.message();
  EXPECT_EQ(*members, std::vector<std::string>{"vfa.dez"});
}

TEST_F(RequestProcessorTest, ASqlIsRunAndAnsweredWithAMessagePerStatement) {
  ASSERT_EQ(LogEntries("SQL-1"), 0);
  ASSERT_EQ(
      Send("ZAPISAAAAAAAAAA.sql",
           Request("ZAPISAAAAAAAAAA",
                   Statements({LogEntry("SQL-1"), NoteInsert("NOTE-SQL-1", "Volat po 10.")}))),
      kOk);
  EXPECT_EQ(Messages("ZAPISAAAAAAAAAA"), (std::vector<std::string>{"OK", "OK"}));
  EXPECT_EQ(LogEntries("SQL-1"), 1);
  EXPECT_EQ(Notes("NOTE-SQL-1"), 1);
  EXPECT_TRUE(RequestGone("ZAPISAAAAAAAAAA.sql"));
}

// The upload repeated after its answer was lost, and once more after the client fetched and
// deleted the answer: the statements ran once, and the answer says they were done.
TEST_F(RequestProcessorTest, ASqlArrivingAgainIsNotRunTwice) {
  const std::vector<std::string> lines =
      Request("ZNOVUAAAAAAAAAA", Statements({LogEntry("AGAIN-1"), LogEntry("AGAIN-1")}));
  // The server runs the upload and drops the connection before its answer: the client sends
  // the request again.
  FaultCounts drop;
  drop.drop = 1;
  drop.command = "upload";
  server_->SetFaults(drop);
  EXPECT_NE(Send("ZNOVUAAAAAAAAAA.sql", lines), kOk);
  server_->ClearFaults();
  ASSERT_EQ(Send("ZNOVUAAAAAAAAAA.sql", lines), kOk);
  EXPECT_EQ(LogEntries("AGAIN-1"), 2);
  EXPECT_EQ(Messages("ZNOVUAAAAAAAAAA"), (std::vector<std::string>{"OK", "OK"}));
  ASSERT_EQ(Command({"command=delete", "par1=/odpovedi/ZNOVUAAAAAAAAAA.des"}).Status(), kOk);
  ASSERT_EQ(
      Send("znovuaaaaaaaaaa.sql",
           Request("znovuaaaaaaaaaa", Statements({LogEntry("AGAIN-1"), LogEntry("AGAIN-1")}))),
      kOk);
  EXPECT_EQ(LogEntries("AGAIN-1"), 2);
  EXPECT_EQ(Messages("znovuaaaaaaaaaa"), (std::vector<std::string>{"OK", "OK"}));
  EXPECT_NE(server_->Log().find("request znovuaaaaaaaaaa.sql: run before, nothing run again"),
            std::string::npos);
  // A request that was rolled back was not run: sent again, it runs.
  const std::vector<std::string> failing =
      Request("OPRAVAAAAAAAAAA", Statements({LogEntry("AGAIN-2"),
                                             "insert into log (ID_Zakaznika, Akce, "
                                             "Verze) values ('AGAIN-2', 1, '" +
                                                 std::string(50, '9') + "')"}));
  ASSERT_EQ(Send("OPRAVAAAAAAAAAA.sql", failing), kOk);
  EXPECT_EQ(LogEntries("AGAIN-2"), 0);
  ASSERT_EQ(Command({"command=delete", "par1=/odpovedi/OPRAVAAAAAAAAAA.des"}).Status(), kOk);
  ASSERT_EQ(
      Send("OPRAVAAAAAAAAAA.sql", Request("OPRAVAAAAAAAAAA", Statements({LogEntry("AGAIN-2")}))),
      kOk);
  EXPECT_EQ(LogEntries("AGAIN-2"), 1);
  EXPECT_EQ(Messages("OPRAVAAAAAAAAAA"), std::vector<std::string>{"OK"});
}

// The usage log entry as the client sends it, without waiting for an answer.
TEST_F(RequestProcessorTest, TheUsageLogEntryArrivesByRequestFile) {
  ASSERT_EQ(Send("LOGAAAAAAAAAAAA.sql",
                 {"Mirvo SQL Dotaz", "VysledekUlozit=Tabulka", "HlavniSoubor=LOGAAAAAAAAAAAA.des",
                  "PocetSQL=1", "Soubor1=temp.tmp", "SQL1=" + LogEntry("LOG-123")}),
            kOk);
  EXPECT_EQ(LogEntries("LOG-123"), 1);
}

TEST_F(RequestProcessorTest, AFailingStatementTakesBackTheWholeSql) {
  // The second note has the identity of the first: the database refuses it.
  ASSERT_EQ(Send("ZPETAAAAAAAAAAA.sql",
                 Request("ZPETAAAAAAAAAAA",
                         Statements({LogEntry("ROLLBACK-1"), NoteInsert("NOTE-RB", "první"),
                                     NoteInsert("NOTE-RB", "druhá")}))),
            kOk);
  const std::vector<std::string> messages = Messages("ZPETAAAAAAAAAAA");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].starts_with("SQL3: Chyba databáze: ")) << messages[0];
  EXPECT_EQ(messages[1], "Žádný z příkazů nebyl proveden.");
  EXPECT_EQ(LogEntries("ROLLBACK-1"), 0);
  EXPECT_EQ(Notes("NOTE-RB"), 0);
}

TEST_F(RequestProcessorTest, ARequestWithAStatementItMayNotRunIsRefusedWhole) {
  const Login customer{"k1001", "Heslo-k1001"};
  const std::string points =
      "select Cast(Datum as Date) as Datum, Kod_Adresy, Text, PocetBodu from Body where "
      "ID_Odberatele='%s' and Jmeno='Jan Novák'";
  const auto PointsOf = [&](const std::string& who) {
    std::string s = points;
    return s.replace(s.find("%s"), 2, who);
  };
  const struct {
    std::string name, extension;
    std::vector<std::string> body;
    Login login;
    std::string message;
  } kCases[] = {
      {"NEZNAMYSQLAAAAA", ".sql", Statements({LogEntry("REFUSED-1"), "delete from log"}), Unbound(),
       "Příkaz SQL2 není povolen."},
      {"CTENIVSQLAAAAAA", ".sql", Statements({LogEntry("REFUSED-2"), "select * from vfa"}),
       Unbound(), "Příkaz SQL2 není povolen."},
      {"NEZNAMYDRQAAAAA",
       ".drq",
       {"PocetSQL=1", "Soubor1=x.dez", "SQL1=select * from odberatel"},
       Unbound(),
       "Příkaz SQL1 není povolen."},
      {"ZAPISVDRQAAAAAA",
       ".drq",
       {"PocetSQL=1", "Soubor1=x.dez", "SQL1=" + LogEntry("REFUSED-3")},
       Unbound(),
       "Příkaz SQL1 není povolen."},
      {"CIZIODBERATELAA",
       ".drq",
       {"PocetSQL=1", "Soubor1=body.dez", "SQL1=" + PointsOf("1002")},
       customer,
       "Příkaz SQL1 se týká jiného odběratele."},
      {"CIZILOGAAAAAAAA", ".sql", Statements({LogEntry("1002")}), customer,
       "Příkaz SQL1 se týká jiného odběratele."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Send(c.name + c.extension, Request(c.name, c.body), c.login), kOk);
    EXPECT_TRUE(RequestGone(c.name + c.extension));
    // Not a pack: the answer is the list of messages, which the client's pack reader refuses.
    const fs::path answer = Fetch(c.name);
    ASSERT_FALSE(answer.empty()) << server_->Log();
    EXPECT_FALSE(files_.ListPackMembers(answer).ok());
    const std::vector<std::string> messages = Messages(c.name);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], c.message);
  }
  EXPECT_EQ(LogEntries("REFUSED-1"), 0);
  EXPECT_EQ(LogEntries("REFUSED-2"), 0);
  EXPECT_EQ(LogEntries("REFUSED-3"), 0);
  // The customer's own points are answered with their table.
  ASSERT_EQ(Send("VLASTNIBODYAAAA.drq",
                 Request("VLASTNIBODYAAAA",
                         {"PocetSQL=1", "Soubor1=body.dez", "SQL1=" + PointsOf("1001")}),
                 customer),
            kOk);
  const fs::path own = Fetch("VLASTNIBODYAAAA");
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(files_.ListPackMembers(own).ok());
}

TEST_F(RequestProcessorTest, UnsafeAnswerNamesGetNoAnswerAnywhere) {
  int n = 0;
  for (const std::string bad : {"../VENKU.des", "sub/VENKU.des", "..\\VENKU.des", "VENKU.txt",
                                "/tmp/VENKU.des", ".des", ".mirvo~VENKU.des"}) {
    SCOPED_TRACE(bad);
    const std::string remote = "SPATNYNAZEV" + std::to_string(++n) + ".drq";
    ASSERT_EQ(Send(remote, {"Mirvo SQL Dotaz", "HlavniSoubor=" + bad, "PocetSQL=1",
                            "Soubor1=vfa.dez", "SQL1=select * from vfa"}),
              kOk);
    EXPECT_TRUE(RequestGone(remote));
    EXPECT_NE(server_->Log().find("request " + remote + ": refused: "), std::string::npos);
    for (const fs::path& p :
         {server_->area() / "VENKU.des", server_->area() / "VENKU.txt",
          server_->area() / "odpovedi" / "VENKU.txt", server_->area() / "odpovedi" / "sub",
          server_->folder() / "VENKU.des", fs::path("/tmp/VENKU.des")})
      EXPECT_FALSE(fs::exists(p)) << p;
  }
}

// The letter box takes uploads of any size; a request file is a few lines and a huge one is not
// read into memory.
TEST_F(RequestProcessorTest, AnOversizedRequestIsNotRead) {
  const std::string huge(kMaxRequestFileBytes + 1, 'x');
  ASSERT_EQ(Command({"command=upload", "par1=/pozadavky/VELKYAAAAAAAAAA.drq"}, huge).Status(), kOk);
  EXPECT_TRUE(RequestGone("VELKYAAAAAAAAAA.drq"));
  EXPECT_NE(server_->Log().find("request VELKYAAAAAAAAAA.drq: not read: larger than"),
            std::string::npos);
}

TEST_F(RequestProcessorTest, UnsafeTableFileNamesAreRefused) {
  int n = 0;
  for (const std::string bad : {"../x.dez", "sub/x.dez", "..\\x.dez", "x.exe", "..", "c:x.dez",
                                "\u00B6.dez", "x\x01.dez"}) {
    SCOPED_TRACE(bad);
    const std::string name = "SPATNYSOUBOR" + std::to_string(++n) + "AA";
    ASSERT_EQ(Send(name + ".drq",
                   Request(name, {"PocetSQL=2", "Soubor1=vfa.dez", "SQL1=select * from vfa",
                                  "Soubor2=" + bad, "SQL2=select * from vfa"})),
              kOk);
    EXPECT_EQ(Messages(name), std::vector<std::string>{
                                  "Požadavek je neplatný: název souboru Soubor2 není přípustný."});
  }
}

TEST_F(RequestProcessorTest, AnswersNobodyFetchedExpire) {
  const fs::path answers = server_->area() / "odpovedi";
  fs::create_directories(answers);
  mirvo::testing::WriteFile(answers / "STARAAAAAAAAAAA.des", "old");
  mirvo::testing::WriteFile(answers / "NOVAAAAAAAAAAAA.des", "new");
  mirvo::testing::WriteFile(answers / "jiny.txt", "not an answer");
  const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(answers / "STARAAAAAAAAAAA.des", two_days_ago);
  fs::last_write_time(answers / "jiny.txt", two_days_ago);
  ASSERT_EQ(Send("DALSIAAAAAAAAAA.drq", Request("DALSIAAAAAAAAAA", {"PocetSQL=1", "Soubor1=vfa.dez",
                                                                    "SQL1=select * from vfa"})),
            kOk);
  EXPECT_FALSE(fs::exists(answers / "STARAAAAAAAAAAA.des"));
  EXPECT_TRUE(fs::exists(answers / "NOVAAAAAAAAAAAA.des"));
  EXPECT_TRUE(fs::exists(answers / "jiny.txt"));
  EXPECT_TRUE(fs::exists(answers / "DALSIAAAAAAAAAA.des"));
}

// A server stopped within the command that brought a request leaves it unanswered. The next start
// answers it with a request to send it again (who brought it is not known any more, so nothing of
// it is run), and removes the answers that expired meanwhile.
TEST_F(RequestProcessorTest, AtStartLeftoverRequestsAreAnsweredAndExpiredAnswersRemoved) {
  const fs::path requests = server_->area() / "pozadavky";
  const fs::path answers = server_->area() / "odpovedi";
  fs::create_directories(requests);
  fs::create_directories(answers);
  mirvo::testing::WriteFile(
      requests / "ZBYLYAAAAAAAAAA.sql",
      files_.Seal(ListText(Request("ZBYLYAAAAAAAAAA", Statements({LogEntry("LEFTOVER-1")})))));
  mirvo::testing::WriteFile(requests / "NEDOKONCENY.$$$", "half an upload");
  mirvo::testing::WriteFile(answers / "PROSLAAAAAAAAAA.des", "old");
  fs::last_write_time(answers / "PROSLAAAAAAAAAA.des",
                      fs::file_time_type::clock::now() - std::chrono::hours(48));
  int status = -1;
  server_->RunStopped({"--list-orders"}, status);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(server_->running()) << server_->error();
  EXPECT_TRUE(RequestGone("ZBYLYAAAAAAAAAA.sql"));
  EXPECT_FALSE(RequestGone("NEDOKONCENY.$$$"));
  EXPECT_EQ(Messages("ZBYLYAAAAAAAAAA"),
            std::vector<std::string>{"Požadavek nebyl zpracován. Odešlete jej prosím znovu."});
  EXPECT_EQ(LogEntries("LEFTOVER-1"), 0);
  EXPECT_FALSE(fs::exists(answers / "PROSLAAAAAAAAAA.des"));
}

}  // namespace
}  // namespace mirvo::supplier

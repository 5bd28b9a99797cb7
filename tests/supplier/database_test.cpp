// Opening the back-office database, with the embedded engine and (MIRVO_TEST_FIREBIRD=server) on
// a Firebird server over the network: a missing database is created with the schema, an existing
// one is opened as it is, and a schema that fails leaves nothing behind, so that the next start
// creates it afresh.
#include <gtest/gtest.h>

#include "securefile/securefile.h"
#include "supplier/database.h"
#include "supplier/request_processor.h"
#include "support/firebird_server.h"
#include "support/temp_files.h"

namespace mirvo::supplier {
namespace {

using testing::FirebirdServer;
using testing::TempDir;
using testing::UseFirebirdServer;
using testing::WriteFile;

// The embedded engine keeps one lock folder for the life of the process.
const fs::path& LockFolder() {
  static TempDir folder("mirvo-database-lock");
  return folder.path();
}

// The settings a server would have for `file`, on the test run's Firebird server when asked for.
DatabaseSettings SettingsFor(const fs::path& file, const fs::path& schema) {
  DatabaseSettings settings;
  settings.schema = schema;
  settings.lock_folder = LockFolder();
  if (UseFirebirdServer()) {
    const FirebirdServer& firebird = FirebirdServer::Shared();
    settings.database = firebird.DatabaseName(file);
    settings.user = firebird.user();
    settings.password = firebird.password();
  } else {
    settings.database = file.string();
  }
  return settings;
}

size_t Rows(Database& db, const std::string& sql) {
  auto table = db.Select(sql, {});
  EXPECT_TRUE(table.ok()) << table.message();
  return table ? table->records.size() : 0;
}

class DatabaseOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (UseFirebirdServer()) {
      ASSERT_TRUE(FirebirdServer::Shared().running()) << FirebirdServer::Shared().error();
    }
    WriteFile(dir / "schema.sql",
              "CREATE TABLE T (ID INTEGER, POPIS VARCHAR(20));\n"
              "INSERT INTO T (ID, POPIS) VALUES (1, 'ze schématu');\n");
  }
  TempDir dir{"mirvo-database"};
};

TEST_F(DatabaseOpen, CreatesAMissingDatabaseOnceAndThenOpensItAsItIs) {
  const DatabaseSettings settings = SettingsFor(dir / "back-office.fdb", dir / "schema.sql");
  {
    auto db = Database::Open(settings);
    ASSERT_TRUE(db.ok()) << db.message();
    EXPECT_EQ(Rows(**db, "select ID from T"), 1u);
    BoundValue id{BoundValue::Kind::Integer, {}, 2};
    BoundValue text{BoundValue::Kind::Text, "druhý", 0};
    ASSERT_TRUE((*db)->Execute("insert into T (ID, POPIS) values (?, ?)", {id, text}).ok());
  }
  EXPECT_TRUE(fs::exists(dir / "back-office.fdb"));
  // The next start finds it: the schema is not applied again and the row written stays.
  auto db = Database::Open(settings);
  ASSERT_TRUE(db.ok()) << db.message();
  EXPECT_EQ(Rows(**db, "select ID from T"), 2u);
  EXPECT_EQ(Rows(**db, "select ID from T where POPIS = 'druhý'"), 1u);
}

// Several statements in one transaction: a failure in any of them leaves none of them done, so an
// order's header is never there without its lines.
TEST_F(DatabaseOpen, StatementsOfOneTransactionAreDoneAllOrNone) {
  auto db = Database::Open(SettingsFor(dir / "back-office.fdb", dir / "schema.sql"));
  ASSERT_TRUE(db.ok()) << db.message();
  ASSERT_TRUE((*db)->Execute("create table U (ID INTEGER NOT NULL PRIMARY KEY)", {}).ok());
  auto id = [](int64_t n) { return BoundValue{BoundValue::Kind::Integer, {}, n}; };
  const std::string insert_t = "insert into T (ID, POPIS) values (?, 'dávka')";
  const std::string insert_u = "insert into U (ID) values (?)";
  const struct {
    std::vector<Database::Step> steps;
    bool ok;
  } kCases[] = {
      // the last one breaks the key: the first two are rolled back
      {{{insert_t, {id(10)}}, {insert_u, {id(1)}}, {insert_u, {id(1)}}}, false},
      // a statement that does not prepare
      {{{insert_t, {id(11)}}, {"insert into NIC (ID) values (?)", {id(2)}}}, false},
      // a null where none may be
      {{{insert_t, {id(12)}}, {insert_u, {BoundValue{}}}}, false},
      {{{insert_t, {id(13)}}, {insert_u, {id(3)}}, {insert_u, {id(4)}}}, true},
  };
  for (const auto& c : kCases) EXPECT_EQ((*db)->ExecuteAll(c.steps).ok(), c.ok);
  EXPECT_EQ(Rows(**db, "select ID from T where POPIS = 'dávka'"), 1u);
  EXPECT_EQ(Rows(**db, "select ID from T where ID = 13"), 1u);
  EXPECT_EQ(Rows(**db, "select ID from U"), 2u);
  // The attachment is fit for the next statement after a rollback.
  EXPECT_TRUE((*db)->Execute(insert_u, {id(5)}).ok());
  EXPECT_EQ(Rows(**db, "select ID from U"), 3u);
}

TEST_F(DatabaseOpen, AFailingSchemaLeavesNoDatabaseBehind) {
  WriteFile(dir / "broken.sql",
            "CREATE TABLE T (ID INTEGER);\nCREATE TABLE T (ID INTEGER);\n");  // twice
  const fs::path file = dir / "back-office.fdb";
  auto broken = Database::Open(SettingsFor(file, dir / "broken.sql"));
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.message().find("Error in the database schema"), std::string::npos)
      << broken.message();
  EXPECT_FALSE(fs::exists(file));
  // A good schema next time makes the database afresh.
  auto db = Database::Open(SettingsFor(file, dir / "schema.sql"));
  ASSERT_TRUE(db.ok()) << db.message();
  EXPECT_EQ(Rows(**db, "select ID from T"), 1u);
}

TEST_F(DatabaseOpen, AnUnreadableSchemaCreatesNothing) {
  const fs::path file = dir / "back-office.fdb";
  auto db = Database::Open(SettingsFor(file, dir / "missing.sql"));
  ASSERT_FALSE(db.ok());
  EXPECT_NE(db.message().find("Cannot read the database schema"), std::string::npos)
      << db.message();
  EXPECT_FALSE(fs::exists(file));
}

// Only a database that is not there is created: a refused account must not end in a second
// database or in a confusing "cannot create" message.
TEST_F(DatabaseOpen, ARefusedAccountIsReportedAndCreatesNothing) {
  if (!UseFirebirdServer()) GTEST_SKIP() << "the embedded engine takes any account";
  const fs::path file = dir / "back-office.fdb";
  ASSERT_TRUE(Database::Open(SettingsFor(file, dir / "schema.sql")).ok());
  DatabaseSettings wrong = SettingsFor(file, dir / "schema.sql");
  wrong.password = "not-the-password";
  auto db = Database::Open(wrong);
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.message().rfind("Cannot attach to the database: ", 0), 0u) << db.message();
  EXPECT_EQ(db.message().find("create"), std::string::npos) << db.message();
  // The message goes to the server's start-up output: the password it was given is not in it.
  EXPECT_EQ(db.message().find("not-the-password"), std::string::npos) << db.message();

  wrong = SettingsFor(dir / "other.fdb", dir / "schema.sql");
  wrong.password = "not-the-password";
  EXPECT_FALSE(Database::Open(wrong).ok());
  EXPECT_FALSE(fs::exists(dir / "other.fdb"));
}

// A database made before the server recorded the request files it ran gets that record at start,
// and a request arriving twice is then run once.
TEST_F(DatabaseOpen, AnOlderDatabaseGetsTheRecordOfRequestsAtStart) {
  auto db = Database::Open(SettingsFor(dir / "older.fdb", dir / "schema.sql"));
  ASSERT_TRUE(db.ok()) << db.message();
  auto statements = StatementList::FromText("insert into T (ID, POPIS) values (%d, '%s')");
  ASSERT_TRUE(statements.ok());
  const AccessPolicy access;
  FileArea area(dir / "area");
  RequestProcessor::Settings settings;
  settings.passphrase = securefile::PassphraseFromEnvironment();
  RequestProcessor requests(area, db->get(), *statements, access, settings);
  ASSERT_TRUE(requests.PrepareDatabase().ok());
  EXPECT_EQ(Rows(**db, "select * from POZADAVKY"), 0u);
  ASSERT_TRUE(requests.PrepareDatabase().ok());  // the next start finds it

  const securefile::SecureFiles files(settings.passphrase);
  const std::vector<std::string> request = {
      "HlavniSoubor=STARSIAAAAAAAAA.des", "PocetSQL=1",
      "SQL1=insert into T (ID, POPIS) values (7, 'ze žádosti')"};
  for (const char* expected : {": 1 statement(s) run", ": run before, nothing run again"}) {
    fs::create_directories(dir / "area" / "pozadavky");
    ASSERT_TRUE(files.SaveListToSecureFile(request, dir / "area" / "pozadavky" / "S.sql").ok());
    const std::string log = requests.Process("/pozadavky/S.sql", "klient");
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "area" / "pozadavky" / "S.sql"));
    fs::remove(dir / "area" / "odpovedi" / "STARSIAAAAAAAAA.des");
  }
  EXPECT_EQ(Rows(**db, "select ID from T where POPIS = 'ze žádosti'"), 1u);
  EXPECT_EQ(Rows(**db, "select * from POZADAVKY where HLAVNI_SOUBOR = 'STARSIAAAAAAAAA.DES'"), 1u);
}

}  // namespace
}  // namespace mirvo::supplier

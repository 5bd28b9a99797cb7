// Server configuration, password hashes and the schema script splitter.
#include <gtest/gtest.h>

#include "supplier/database.h"
#include "supplier/password_hash.h"
#include "supplier/server_config.h"

namespace mirvo::supplier {
namespace {

TEST(PasswordHash, VerifiesOnlyTheSamePasswordAndWellFormedHashes) {
  auto hash = HashPassword("Heslo-ěšč", 1000);
  ASSERT_TRUE(hash.ok());
  EXPECT_EQ(hash->find("Heslo"), std::string::npos);
  EXPECT_TRUE(VerifyPassword("Heslo-ěšč", *hash));
  EXPECT_FALSE(VerifyPassword("heslo-ěšč", *hash));
  EXPECT_FALSE(VerifyPassword("", *hash));
  // Two hashes of one password differ by their salt.
  EXPECT_NE(*HashPassword("Heslo-ěšč", 1000), *hash);
  const std::string bad[] = {"",
                             "Heslo-ěšč",
                             "pbkdf2-sha256$0$00$00",
                             "pbkdf2-sha256$1000$zz$00",
                             "sha1$1000$00$00",
                             hash->substr(0, hash->size() - 2)};
  for (const std::string& h : bad) EXPECT_FALSE(VerifyPassword("Heslo-ěšč", h)) << h;
}

TEST(ServerConfig, ReadsSectionsAndResolvesPathsFromTheConfigFolder) {
  auto c = ParseServerConfig(
      "[Server]\nlisten=127.0.0.1\nport=8443\ntls=1\npath=/mirvo\nstate=st\n"
      "[area]\nroot=/srv/area\n"
      "[database]\ndatabase=127.0.0.1:/var/lib/x.fdb\nstatement1=select 1 from t\n"
      "[client]\nFBUser=SYSDBA\nFBPwd=x\ndb=127.0.0.1:/var/lib/mirvo/mirvo.fdb\n"
      "[accounts]\nKlient=pbkdf2-sha256$1$00$00\n",
      "/etc/mirvo");
  ASSERT_TRUE(c.ok()) << c.message();
  EXPECT_EQ(c->port, 8443);
  EXPECT_EQ(c->state, fs::path("/etc/mirvo/st"));
  EXPECT_EQ(c->area, fs::path("/srv/area"));
  EXPECT_EQ(c->certificate, fs::path("/etc/mirvo/st/server.crt"));
  EXPECT_EQ(c->database, "127.0.0.1:/var/lib/x.fdb");
  EXPECT_EQ(c->extra_statements.size(), 1u);
  EXPECT_EQ(c->fb_password, "x");
  EXPECT_EQ(c->expected_db, "127.0.0.1:/var/lib/mirvo/mirvo.fdb");
  ASSERT_EQ(c->accounts.size(), 1u);
  EXPECT_EQ(c->accounts[0].user, "Klient");
}

TEST(ServerConfig, RefusesPlainHttpAwayFromLoopbackAndBadValues) {
  const char* bad[] = {"[server]\ntls=0\nlisten=0.0.0.0\n",
                       "[server]\ntls=0\nlisten=127.example.org\n",
                       "[server]\nport=70000\n",
                       "[server]\nport=x\n",
                       "[server]\ntls=maybe\n",
                       "[server]\npath=mirvo\n"};
  for (const char* text : bad) EXPECT_FALSE(ParseServerConfig(text, "/tmp").ok()) << text;
  for (const char* loopback : {"127.0.0.1", "127.0.0.2", "::1", "localhost"})
    EXPECT_TRUE(
        ParseServerConfig(std::string("[server]\ntls=0\nlisten=") + loopback + "\n", "/tmp").ok())
        << loopback;
}

TEST(DatabaseName, TellsServersFromFiles) {
  EXPECT_TRUE(IsRemoteDatabaseName("127.0.0.1:/var/lib/mirvo/mirvo.fdb"));
  EXPECT_TRUE(IsRemoteDatabaseName("db.example/3051:mirvo"));
  EXPECT_FALSE(IsRemoteDatabaseName("/var/lib/mirvo/mirvo.fdb"));
  EXPECT_FALSE(IsRemoteDatabaseName("/tmp/a:b.fdb"));
  EXPECT_FALSE(IsRemoteDatabaseName("mirvo.fdb"));
}

TEST(SqlScript, SplitsAtTerminatorsOutsideQuotesAndComments) {
  const auto parts = SplitSqlScript(
      "-- comment; not a statement\n"
      "CREATE TABLE A (X VARCHAR(10) DEFAULT ';');\n"
      "/* ; */ INSERT INTO A VALUES ('a;b');\n"
      "SET TERM ^ ;\n"
      "CREATE PROCEDURE P AS BEGIN EXIT; END^\n"
      "SET TERM ; ^\n"
      "INSERT INTO A VALUES ('c');");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "CREATE TABLE A (X VARCHAR(10) DEFAULT ';')");
  EXPECT_EQ(parts[1], "INSERT INTO A VALUES ('a;b')");
  EXPECT_EQ(parts[2], "CREATE PROCEDURE P AS BEGIN EXIT; END");
  EXPECT_EQ(parts[3], "INSERT INTO A VALUES ('c')");
}

}  // namespace
}  // namespace mirvo::supplier

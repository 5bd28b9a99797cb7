// Server configuration, fault switches, password hashes and the schema script splitter.
#include <gtest/gtest.h>

#include "securefile/securefile.h"
#include "supplier/database.h"
#include "supplier/faults.h"
#include "supplier/password_hash.h"
#include "supplier/server_config.h"

namespace mirvo::supplier {
namespace {

// Hashes a password with non-ASCII letters at 1000 rounds, then checks that only the exact same
// text verifies; one letter in another case, or an empty password, must fail against the same
// hash.
TEST(PasswordHash, VerifiesOnlyTheSamePasswordAndWellFormedHashes) {
  auto hash = HashPassword("Heslo-ěšč", 1000);
  ASSERT_TRUE(hash.ok());
  // The stored hash must not carry the password's text in clear, so a search for its first word
  // finds nothing.
  EXPECT_EQ(hash->find("Heslo"), std::string::npos);
  EXPECT_TRUE(VerifyPassword("Heslo-ěšč", *hash));
  EXPECT_FALSE(VerifyPassword("heslo-ěšč", *hash));
  EXPECT_FALSE(VerifyPassword("", *hash));
  // Two hashes of one password differ by their salt.
  EXPECT_NE(*HashPassword("Heslo-ěšč", 1000), *hash);
  // Each of these must be refused: an empty hash, the plain password itself, zero rounds, letters
  // that are not hex digits in the third field, another scheme name, and a real hash with its last
  // two characters cut off.
  const std::string bad[] = {"",
                             "Heslo-ěšč",
                             "pbkdf2-sha256$0$00$00",
                             "pbkdf2-sha256$1000$zz$00",
                             "sha1$1000$00$00",
                             hash->substr(0, hash->size() - 2)};
  // The password is the right one in every case, so a true result here could only come from
  // accepting the malformed hash.
  for (const std::string& h : bad) EXPECT_FALSE(VerifyPassword("Heslo-ěšč", h)) << h;
}

// Relative paths are joined to the configuration folder given as the second argument,
// "/etc/mirvo", while absolute ones stay as written; section names match in any case, as
// "[Server]" shows.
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
  // state=st is relative, so it becomes /etc/mirvo/st; the certificate is not named in the text
  // and so defaults to server.crt inside that state folder.
  EXPECT_EQ(c->state, fs::path("/etc/mirvo/st"));
  EXPECT_EQ(c->area, fs::path("/srv/area"));
  EXPECT_EQ(c->certificate, fs::path("/etc/mirvo/st/server.crt"));
  // The database name is kept as the text after "=", not resolved as a path, since it holds a
  // server part before the colon.
  EXPECT_EQ(c->database, "127.0.0.1:/var/lib/x.fdb");
  // The single statement1 line gives exactly one extra statement.
  EXPECT_EQ(c->extra_statements.size(), 1u);
  EXPECT_EQ(c->fb_password, "x");
  EXPECT_EQ(c->expected_db, "127.0.0.1:/var/lib/mirvo/mirvo.fdb");
  ASSERT_EQ(c->accounts.size(), 1u);
  // Account names keep their spelling, capital letter included.
  EXPECT_EQ(c->accounts[0].user, "Klient");
}

// Each case parses a short INI text and reads one setting back as a string through a plain
// function pointer, so numbers, flags and paths share one loop; the lambdas capture nothing, which
// lets them convert to Read.
TEST(ServerConfig, EveryKeyReachesItsSetting) {
  using Read = std::string (*)(const ServerConfig&);
  const struct {
    const char* ini;
    Read read;
    std::string expected;
  } cases[] = {
      {"[server]\nlisten=::1", [](const ServerConfig& c) { return c.listen; }, "::1"},
      {"[SERVER]\nPath=/x", [](const ServerConfig& c) { return c.path; }, "/x"},
      {"[server]\ntls=off", [](const ServerConfig& c) { return std::to_string(c.tls); }, "0"},
      {"[server]\nlog=no", [](const ServerConfig& c) { return std::to_string(c.log_requests); },
       "0"},
      {"[server]\ncertificate=tls/c.pem",
       [](const ServerConfig& c) { return c.certificate.string(); }, "/etc/mirvo/tls/c.pem"},
      {"[server]\nkey=/k.pem", [](const ServerConfig& c) { return c.key.string(); }, "/k.pem"},
      {"[server]\nca_file=tls/ca.pem", [](const ServerConfig& c) { return c.ca_file.string(); },
       "/etc/mirvo/tls/ca.pem"},
      {"[area]\nroot=a", [](const ServerConfig& c) { return c.area.string(); }, "/etc/mirvo/a"},
      {"[database]\nuser=MIRVO", [](const ServerConfig& c) { return c.db_user; }, "MIRVO"},
      {"[database]\npassword=p", [](const ServerConfig& c) { return c.db_password; }, "p"},
      {"[database]\nschema=s.sql", [](const ServerConfig& c) { return c.schema.string(); },
       "/etc/mirvo/s.sql"},
      {"[database]\nstatements=st.txt", [](const ServerConfig& c) { return c.statements.string(); },
       "/etc/mirvo/st.txt"},
      // "statements" names the list; "statement" and "statementN" are shapes of their own.
      {"[database]\nstatement=select 1\nstatements=st.txt\nStatement7=select 2",
       [](const ServerConfig& c) {
         // The extra statements keep the order of their lines, "statement" before "Statement7",
         // while "statements" sets the list's path and adds nothing here.
         return c.extra_statements.at(0) + "|" + c.extra_statements.at(1);
       },
       "select 1|select 2"},
      {"[client]\nfbuser=X", [](const ServerConfig& c) { return c.fb_user; }, "X"},
      // Unknown keys and sections are passed over.
      {"[server]\nlisten2=x\n[other]\nlisten=0.0.0.0",
       [](const ServerConfig& c) { return c.listen; }, "127.0.0.1"},
      // Files the configuration does not name live in the state folder.
      {"[server]\nstate=s", [](const ServerConfig& c) { return c.database; },
       "/etc/mirvo/s/mirvo.fdb"},
      {"[server]\nstate=/var/s", [](const ServerConfig& c) { return c.ca_file.string(); },
       "/var/s/ca.pem"},
      {"[orders]\nfolder=Obj/Nove", [](const ServerConfig& c) { return c.orders_folder; },
       "Obj/Nove"},
      {"", [](const ServerConfig& c) { return c.orders_folder; }, "objednavky"},
      {"[orders]\npassphrase=jine heslo", [](const ServerConfig& c) { return c.orders_passphrase; },
       "jine heslo"},
      // Without a passphrase of their own, orders are sealed as the client seals them.
      {"", [](const ServerConfig& c) { return c.orders_passphrase; },
       securefile::PassphraseFromEnvironment()},
      // Request files: the demo supplier's folders, sealed as the client seals them, answers
      // kept a day.
      {"", [](const ServerConfig& c) { return c.requests_folder + "|" + c.answers_folder; },
       "pozadavky|odpovedi"},
      {"[requests]\nfolder=Dotazy/Nove\nanswers=Odpovedi",
       [](const ServerConfig& c) { return c.requests_folder + "|" + c.answers_folder; },
       "Dotazy/Nove|Odpovedi"},
      {"", [](const ServerConfig& c) { return c.requests_passphrase; },
       securefile::PassphraseFromEnvironment()},
      {"[requests]\npassphrase=jine heslo",
       [](const ServerConfig& c) { return c.requests_passphrase; }, "jine heslo"},
      {"", [](const ServerConfig& c) { return std::to_string(c.answer_ttl_seconds); }, "86400"},
      {"[requests]\nanswer_ttl=0",
       [](const ServerConfig& c) { return std::to_string(c.answer_ttl_seconds); }, "0"},
      {"[requests]\nanswer_ttl=3600",
       [](const ServerConfig& c) { return std::to_string(c.answer_ttl_seconds); }, "3600"},
  };
  // Every case is parsed against "/etc/mirvo", so each expected relative path starts there.
  for (const auto& c : cases) {
    auto config = ParseServerConfig(c.ini, "/etc/mirvo");
    ASSERT_TRUE(config.ok()) << c.ini << ": " << config.message();
    EXPECT_EQ(c.read(*config), c.expected) << c.ini;
  }
}

// Bad values are refused, and so is tls=0 on a listen address that is not loopback;
// "127.example.org" begins like a loopback address yet fails, so a text prefix alone does not
// pass.
TEST(ServerConfig, RefusesPlainHttpAwayFromLoopbackAndBadValues) {
  const char* bad[] = {"[server]\ntls=0\nlisten=0.0.0.0\n",
                       "[server]\ntls=0\nlisten=127.example.org\n",
                       "[server]\nport=70000\n",
                       "[server]\nport=x\n",
                       "[server]\ntls=maybe\n",
                       "[server]\nlog=maybe\n",
                       "[server]\npath=mirvo\n",
                       "[accounts]\n=pbkdf2-sha256$1$00$00\n",
                       "[orders]\nfolder=..\n",
                       "[orders]\nfolder=\n",
                       "[orders]\npassphrase=\n",
                       "[requests]\nfolder=..\n",
                       "[requests]\nanswers=\n",
                       "[requests]\npassphrase=\n",
                       "[requests]\nanswer_ttl=-1\n",
                       "[requests]\nanswer_ttl=1 day\n",
                       "[requests]\nanswer_ttl=9999999999\n"};
  // Each text is parsed on its own and every one must fail.
  for (const char* text : bad) EXPECT_FALSE(ParseServerConfig(text, "/tmp").ok()) << text;
  // The administrator is told which entry is wrong, as it is spelled.
  EXPECT_NE(ParseServerConfig("[Server]\nPort=x\n", "/tmp").message().find("[server] Port"),
            std::string::npos);
  // tls=0 is accepted on these four: two addresses starting with 127, the IPv6 loopback and the
  // name localhost.
  for (const char* loopback : {"127.0.0.1", "127.0.0.2", "::1", "localhost"})
    EXPECT_TRUE(
        ParseServerConfig(std::string("[server]\ntls=0\nlisten=") + loopback + "\n", "/tmp").ok())
        << loopback;
}

// Folders in [rights] and the profiles setting are keyed in lower case without the slashes around
// them, so "\Odb\" becomes the single part "odb" and "Obj=DROP" gives Drop to "obj".
TEST(ServerConfig, ReadsRightsProfilesAndBindings) {
  auto c = ParseServerConfig(
      "[accounts]\nklient=h\nklient7=h\n"
      "[area]\nroot=area\nprofiles=\\Odb\\\n"
      "[Rights]\nCenik=read\nObj=DROP\nTmp=full\ndefault=none\n"
      "[account_customer]\nklient7=ODB 0007\n",
      "/etc/mirvo");
  ASSERT_TRUE(c.ok()) << c.message();
  EXPECT_EQ(c->access.profiles, std::vector<std::string>{"odb"});
  EXPECT_EQ(c->access.rights.For({"obj"}), FolderRight::Drop);
  // "tmp/x" has no line of its own, so the nearest configured folder, "tmp", decides: Full.
  EXPECT_EQ(c->access.rights.For({"tmp", "x"}), FolderRight::Full);
  EXPECT_EQ(c->access.rights.For({"cenik"}), FolderRight::Read);
  // A folder with no line falls to the default line, here none.
  EXPECT_EQ(c->access.rights.For({"upgrade"}), FolderRight::None);
  ASSERT_EQ(c->access.customers.size(), 1u);
  // The customer ID is kept exactly as written, capitals and inner space included.
  EXPECT_EQ(c->access.customers.at("klient7"), "ODB 0007");
  // Without a [rights] section every folder has the default, read.
  auto plain = ParseServerConfig("[area]\nroot=area\n", "/etc/mirvo");
  ASSERT_TRUE(plain.ok()) << plain.message();
  EXPECT_EQ(plain->access.rights.For({"obj"}), FolderRight::Read);
  EXPECT_TRUE(plain->access.customers.empty());
}

// Every case must fail, and its message must contain each listed part: the line number, the entry
// as spelled and what is wrong with it.
TEST(ServerConfig, RefusesBadAccessLinesNamingThem) {
  const std::string accounts = "[accounts]\nklient=h\nklient7=h\n[area]\nprofiles=Odb\n";
  const struct {
    std::string ini;
    std::vector<std::string> message_parts;
  } cases[] = {
      {"[rights]\nCenik=read\nObj=wirte\n", {"line 3", "[rights] Obj=wirte", "\"wirte\""}},
      {"[rights]\n\n; comment\nObj\n", {"line 4", "[rights] Obj", "folder=right"}},
      {"[rights]\nObj=drop ; orders\n", {"line 2", "unknown right"}},
      {"[rights]\n../x=full\n", {"line 2", "\"..\""}},
      {"[rights]\nObj=drop\nOBJ/=full\n", {"line 3", "twice"}},
      {"[rights]\ndefault=read\ndefault=full\n", {"line 3", "default right"}},
      {"[rights]\n=full\n", {"line 2", "no folder"}},
      {accounts + "[account_customer]\nklient7\n",
       {"line 7", "[account_customer] klient7", "account=customer ID"}},
      {accounts + "[account_customer]\nklient7=\n", {"line 7", "no customer ID"}},
      {accounts + "[account_customer]\n=1001\n", {"line 7", "no account"}},
      {accounts + "[account_customer]\nklient7=1001\nklient7=1002\n", {"line 8", "twice"}},
      // Account names are exact, as at the login.
      {accounts + "[account_customer]\nKlient7=1001\n", {"Klient7", "[accounts] does not list"}},
      {"[accounts]\nklient7=h\n[account_customer]\nklient7=1001\n", {"[area] profiles="}},
      {"[area]\nprofiles=..\n", {"[area] profiles"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    auto config = ParseServerConfig(c.ini, "/tmp");
    ASSERT_FALSE(config.ok());
    // The parts are checked one by one, so the rest of the message may be worded freely.
    for (const std::string& part : c.message_parts)
      EXPECT_NE(config.message().find(part), std::string::npos) << config.message();
  }
}

// Each count gets a distinct value, drop a negative one, so two swapped keys or a lost sign would
// show in the written text.
TEST(FaultSwitches, EveryCountIsWrittenAndReadBack) {
  FaultCounts f;
  f.http500 = 1;
  f.no_headers = 2;
  f.status = 3;
  f.status_value = 4;
  f.delay = 5;
  f.delay_ms = 6;
  f.short_body = 7;
  f.drop = -1;
  f.command = "download";
  // The server writes the file back in this form after every request that took a count.
  const std::string ini =
      "[faults]\nhttp500=1\nno_headers=2\nstatus=3\nstatus_value=4\ndelay=5\ndelay_ms=6\n"
      "short_body=7\ndrop=-1\ncommand=download\n";
  // FaultsToIni writes every key in this fixed order, one per line, under a [faults] header.
  EXPECT_EQ(FaultsToIni(f), ini);
  // Reading that text and writing it again gives the same text back.
  EXPECT_EQ(FaultsToIni(ParseFaults(ini)), ini);
  // Values that are no number fall back to each key's default; the command is any case.
  const FaultCounts d = ParseFaults(
      "[Faults]\nHTTP500=x\nstatus_value=\ndelay_ms=1s\ndrop=2\nCommand=DownLoad\n[other]\nstatus="
      "1\n");
  // Traced: HTTP500=x falls back to 0, the empty status_value to 9 and "1s" for delay_ms to 1000,
  // while drop=2 is a number and kept; the command is written in lower case, and status=1 under
  // [other] is ignored, so status stays 0.
  EXPECT_EQ(FaultsToIni(d),
            "[faults]\nhttp500=0\nno_headers=0\nstatus=0\nstatus_value=9\ndelay=0\n"
            "delay_ms=1000\nshort_body=0\ndrop=2\ncommand=download\n");
}

// As the cases show, a name counts as remote when a host, here with or without "/port", comes
// before the colon; an absolute path, even one with a colon later on, and a bare file name are
// local.
TEST(DatabaseName, TellsServersFromFiles) {
  EXPECT_TRUE(IsRemoteDatabaseName("127.0.0.1:/var/lib/mirvo/mirvo.fdb"));
  EXPECT_TRUE(IsRemoteDatabaseName("db.example/3051:mirvo"));
  EXPECT_FALSE(IsRemoteDatabaseName("/var/lib/mirvo/mirvo.fdb"));
  EXPECT_FALSE(IsRemoteDatabaseName("/tmp/a:b.fdb"));
  EXPECT_FALSE(IsRemoteDatabaseName("mirvo.fdb"));
}

// The splitter passes over terminators inside quotes and comments, follows SET TERM, leaves out
// comments and the SET TERM lines, and cuts the terminator off each part; the last statement needs
// none.
TEST(SqlScript, SplitsAtTerminatorsOutsideQuotesAndComments) {
  const auto parts = SplitSqlScript(
      "-- comment; not a statement\n"
      "CREATE TABLE A (X VARCHAR(10) DEFAULT ';');\n"
      "/* ; */ INSERT INTO A VALUES ('a;b');\n"
      "SET TERM ^ ;\n"
      "CREATE PROCEDURE P AS BEGIN EXIT; END^\n"
      "SET TERM ; ^\n"
      "INSERT INTO A VALUES ('c');");
  // Four parts: the comment line and both SET TERM lines give no statement.
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "CREATE TABLE A (X VARCHAR(10) DEFAULT ';')");
  EXPECT_EQ(parts[1], "INSERT INTO A VALUES ('a;b')");
  // The ";" after EXIT stays inside the procedure, because "^" is the terminator at that point.
  EXPECT_EQ(parts[2], "CREATE PROCEDURE P AS BEGIN EXIT; END");
  // After "SET TERM ; ^" the terminator is ";" again, and the final statement counts even without
  // one.
  EXPECT_EQ(parts[3], "INSERT INTO A VALUES ('c')");
}

}  // namespace
}  // namespace mirvo::supplier

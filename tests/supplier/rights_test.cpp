// Folder rights and accounts bound to one customer, through the running server: every file
// command under every right, by an unbound and a bound account, with the whole area compared
// before and after; own and other customers' profiles and statements; statements sent with the
// command of the other kind; a configuration with a bad line.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "securefile/securefile.h"
#include "supplier/curl_client.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "tables/table_stream.h"

namespace mirvo::supplier {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::ReadFile;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using mirvo::testing::WriteFile;
using testing::AsHeaders;
using testing::Post;
using testing::Reply;

constexpr int kOk = 0, kNameRefused = 4, kStatementRefused = 5, kRightRefused = 8;

constexpr const char* kLogCount = "select count(*) as pocet from log where ID_Zakaznika='%s'";
constexpr const char* kOnlineOrder =
    "select count(*) as pocet from OBJEDNAVKA_ONLINE where UUID_DOKLAD='%s'";

struct Login {
  std::string user, password;
};

// Every file and folder of the area by its path below the area, with the file's bytes.
using Snapshot = std::map<std::string, std::string>;

Snapshot Snap(const fs::path& area) {
  Snapshot s;
  for (auto it = fs::recursive_directory_iterator(area); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), area).generic_string();
    s[rel] = it->is_directory() ? "<folder>" : ReadFile(it->path());
  }
  return s;
}

// The folders of the test server's rights; X has no line of its own and "" is the area's root,
// both under the default, read.
const char* const kFolders[] = {"R", "D", "F", "N", "F/Inbox", "X", ""};

std::string Prefixed(const std::string& folder, const std::string& file) {
  return folder.empty() ? file : folder + "/" + file;
}

class RightsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SupplierServerOptions options;
    options.rights = {"R=read", "D=drop", "F=full", "N=none", "f/inbox=drop", "Odb=read"};
    options.profiles = "Odb";
    options.more_accounts = {{"k7", "Heslo-k7", "1001"}};
    options.extra_statements = {kLogCount, kOnlineOrder};
    server_ = new SupplierServer(options);
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(server_->Stop(), 0) << server_->Log();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server_->running()) << server_->error(); }

  static Login Unbound() { return {server_->user(), server_->password()}; }
  static Login Bound() { return {"k7", "Heslo-k7"}; }

  // In every folder "old.txt" and a temporary upload "t.$$$"; two profiles in Odb.
  static void Seed() {
    const fs::path area = server_->area();
    fs::remove_all(area);
    for (const std::string folder : kFolders) {
      fs::create_directories(area / folder);
      WriteFile(area / Prefixed(folder, "old.txt"), "old " + folder);
      WriteFile(area / Prefixed(folder, "t.$$$"), "tmp " + folder);
    }
    fs::create_directories(area / "Odb");
    WriteFile(area / "Odb" / "1001.dez", "profile 1001");
    WriteFile(area / "Odb" / "1002.dez", "profile 1002");
  }

  static Reply Command(const Login& login, const std::string& command,
                       std::vector<std::string> extra, const std::string& body = {}) {
    std::vector<std::string> lines = {"command=" + command, "user=" + login.user,
                                      "pwd=" + login.password};
    for (auto& l : extra) lines.push_back(std::move(l));
    return Post(*server_, AsHeaders(lines), body);
  }
  static Reply Db(const Login& login, const std::string& command, const std::string& sql) {
    return Command(login, command,
                   {"FIB=1", "par1=mirvo.fdb", "FBUser=" + server_->fb_user(),
                    "FBPwd=" + server_->fb_password(), "SQL=" + sql});
  }
  static int Rows(const Reply& r) {
    auto inflated = securefile::SecureFiles::Decompress(r.body);
    if (!inflated) return -1;
    auto table = tables::ReadTableStream(*inflated);
    return table ? static_cast<int>(table->records.size()) : -1;
  }
  static std::string Filled(const char* shape, const std::string& value) {
    std::string sql = shape;
    sql.replace(sql.find("%s"), 2, value);
    return sql;
  }
  // The count a count(*) statement of the unbound account answers: how the tests look into the
  // database.
  static int CountRows(const char* shape, const std::string& value) {
    const Reply r = Db(Unbound(), "dbselect", Filled(shape, value));
    EXPECT_EQ(r.Status(), kOk);
    auto inflated = securefile::SecureFiles::Decompress(r.body);
    if (!inflated) return -1;
    auto table = tables::ReadTableStream(*inflated);
    if (!table || table->records.size() != 1 || table->records[0].values.empty()) return -1;
    const auto& v = table->records[0].values[0];
    if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<int>(*i);
    if (const auto* d = std::get_if<double>(&v)) return static_cast<int>(*d);
    return -1;
  }

  static SupplierServer* server_;
};
SupplierServer* RightsTest::server_ = nullptr;

struct FileCase {
  const char* command;
  std::string par1, par2;
  int status;
  std::vector<std::string> removed;                      // area paths gone afterwards
  std::vector<std::pair<std::string, std::string>> put;  // area paths and their bytes afterwards
};

// Uploads send "new"; a download's answer is checked against the file it names.
std::vector<FileCase> FileCases() {
  return {
      // download: read and full; a drop folder hands nothing out, not even to the one who dropped
      {"download", "/R/old.txt", "", kOk, {}, {}},
      {"download", "/D/old.txt", "", kRightRefused, {}, {}},
      {"download", "/F/old.txt", "", kOk, {}, {}},
      {"download", "/N/old.txt", "", kRightRefused, {}, {}},
      {"download", "/X/old.txt", "", kOk, {}, {}},
      {"download", "/old.txt", "", kOk, {}, {}},
      // upload: drop takes new names only, full replaces too
      {"upload", "/R/new.txt", "", kRightRefused, {}, {}},
      {"upload", "/D/new.obj", "", kOk, {}, {{"D/new.obj", "new"}}},
      {"upload", "/D/old.txt", "", kRightRefused, {}, {}},
      {"upload", "/d/OLD.TXT", "", kRightRefused, {}, {}},
      {"upload", "/F/old.txt", "", kOk, {}, {{"F/old.txt", "new"}}},
      {"upload", "/F/Inbox/old.txt", "", kRightRefused, {}, {}},
      {"upload", "/F/Inbox/new.txt", "", kOk, {}, {{"F/Inbox/new.txt", "new"}}},
      {"upload", "/N/new.txt", "", kRightRefused, {}, {}},
      {"upload", "/X/new.txt", "", kRightRefused, {}, {}},
      {"upload", "/Q/new.txt", "", kRightRefused, {}, {}},  // and no folder Q is made
      // delete: full only
      {"delete", "/R/old.txt", "", kRightRefused, {}, {}},
      {"delete", "/D/old.txt", "", kRightRefused, {}, {}},
      {"delete", "/F/old.txt", "", kOk, {"F/old.txt"}, {}},
      {"delete", "/F/Inbox/old.txt", "", kRightRefused, {}, {}},
      {"delete", "/N/old.txt", "", kRightRefused, {}, {}},
      {"delete", "/old.txt", "", kRightRefused, {}, {}},
      // rename: an order finished in its drop folder; anything out of a full folder
      {"rename", "/D/t.$$$", "/D/t.obj", kOk, {"D/t.$$$"}, {{"D/t.obj", "tmp D"}}},
      {"rename", "/D/t.$$$", "/D/old.txt", kRightRefused, {}, {}},
      {"rename", "/D/old.txt", "/D/renamed.txt", kRightRefused, {}, {}},
      {"rename", "/D/t.$$$", "/F/t.obj", kRightRefused, {}, {}},
      {"rename", "/R/t.$$$", "/R/t.obj", kRightRefused, {}, {}},
      {"rename", "/N/t.$$$", "/N/t.obj", kRightRefused, {}, {}},
      {"rename",
       "/F/old.txt",
       "/F/Inbox/moved.txt",
       kOk,
       {"F/old.txt"},
       {{"F/Inbox/moved.txt", "old F"}}},
      {"rename", "/F/old.txt", "/F/Inbox/old.txt", kRightRefused, {}, {}},
      {"rename", "/F/t.$$$", "/F/old.txt", kOk, {"F/t.$$$"}, {{"F/old.txt", "tmp F"}}},
      {"rename", "/F/old.txt", "/R/x.txt", kRightRefused, {}, {}},
      // a name that climbs out of its folder is refused before any right is looked at
      {"upload", "/F/../R/new.txt", "", kNameRefused, {}, {}},
  };
}

TEST_F(RightsTest, EveryFileCommandUnderEveryRight) {
  for (const Login& login : {Unbound(), Bound()}) {
    for (const FileCase& c : FileCases()) {
      SCOPED_TRACE(login.user + " " + c.command + " " + c.par1 + " " + c.par2);
      Seed();
      Snapshot expected = Snap(server_->area());
      std::vector<std::string> extra = {"par1=" + c.par1};
      if (!c.par2.empty()) extra.push_back("par2=" + c.par2);
      const Reply r =
          Command(login, c.command, extra, c.command == std::string("upload") ? "new" : "");
      ASSERT_EQ(r.http, 200);
      EXPECT_EQ(r.Status(), c.status);
      if (c.command == std::string("download") && c.status == kOk) {
        EXPECT_EQ(r.body, expected.at(c.par1.substr(1)));
      } else {
        EXPECT_TRUE(r.body.empty());
      }
      for (const std::string& gone : c.removed) expected.erase(gone);
      for (const auto& [path, bytes] : c.put) expected[path] = bytes;
      // On a refusal nothing at all changed: no file, no folder, no temporary left behind.
      EXPECT_EQ(Snap(server_->area()), expected);
    }
  }
}

TEST_F(RightsTest, ABoundAccountDownloadsOnlyItsOwnProfile) {
  Seed();
  const Snapshot before = Snap(server_->area());
  const struct {
    Login login;
    std::string name;
    int status;
    std::string body;
  } cases[] = {
      {Bound(), "/Odb/1001.dez", kOk, "profile 1001"},
      {Bound(), "\\odb\\1001.DEZ", kOk, "profile 1001"},
      {Bound(), "/Odb/1002.dez", kRightRefused, ""},
      {Bound(), "/Odb/old.txt", kRightRefused, ""},
      {Unbound(), "/Odb/1002.dez", kOk, "profile 1002"},
      {Unbound(), "/Odb/1001.dez", kOk, "profile 1001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login.user + " " + c.name);
    const Reply r = Command(c.login, "download", {"par1=" + c.name});
    EXPECT_EQ(r.Status(), c.status);
    EXPECT_EQ(r.body, c.body);
  }
  // Its own profile is still under the folder's right.
  EXPECT_EQ(Command(Bound(), "upload", {"par1=/Odb/1001.dez"}, "changed").Status(), kRightRefused);
  EXPECT_EQ(Snap(server_->area()), before);
}

constexpr const char* kPrices =
    "select cast(id_zbozi as varchar(30)) as id_zbozi, cast(cena as numeric(15,2)) as cena, "
    "cast(BARVA_POZADI as varchar(15)) as Barva_pozadi from SP_MIRVO_CENY('%s')";
constexpr const char* kOrders =
    "select ID_Objednavky, ID_Odberatele, Datum, Cas, Celkem, Jmeno, Nazev, Mesto, Poznamka from "
    "Objednavka where ID_Odberatele='%s' order by datum";

TEST_F(RightsTest, StatementsNamingACustomerRunOnlyForTheBoundOne) {
  const struct {
    Login login;
    const char* shape;
    std::string customer;
    int status;
    int rows;
  } reads[] = {
      {Bound(), kPrices, "1001", kOk, 3},
      {Bound(), kPrices, "O''Brien", kRightRefused, -1},
      {Unbound(), kPrices, "O''Brien", kOk, 1},
      {Bound(), kOrders, "1001", kOk, 2},
      {Bound(), kOrders, "1002", kRightRefused, -1},
      {Unbound(), kOrders, "1002", kOk, 1},
  };
  for (const auto& c : reads) {
    SCOPED_TRACE(c.login.user + " " + Filled(c.shape, c.customer));
    const Reply r = Db(c.login, "dbselect", Filled(c.shape, c.customer));
    EXPECT_EQ(r.Status(), c.status);
    if (c.rows >= 0) {
      EXPECT_EQ(Rows(r), c.rows);
    } else {
      EXPECT_TRUE(r.body.empty());
    }
  }

  const std::string log = "insert into log (ID_Zakaznika, Akce, Verze) values ('%s', 1, '1.000')";
  const struct {
    Login login;
    std::string customer;
    int status;
  } writes[] = {
      {Bound(), "1001", kOk},
      {Bound(), "1002", kRightRefused},
      {Bound(), "1001 ", kRightRefused},  // the ID exactly
      {Unbound(), "1003", kOk},
  };
  for (const auto& c : writes) {
    SCOPED_TRACE(c.login.user + " " + c.customer);
    const int before = CountRows(kLogCount, c.customer);
    const Reply r = Db(c.login, "dbupdate", Filled(log.c_str(), c.customer));
    EXPECT_EQ(r.Status(), c.status);
    EXPECT_EQ(r.Value("result").value_or("").empty(), c.status == kOk);
    EXPECT_EQ(CountRows(kLogCount, c.customer), before + (c.status == kOk ? 1 : 0));
  }
}

TEST_F(RightsTest, EachDatabaseCommandRunsOnlyStatementsOfItsKind) {
  const std::string order =
      "execute procedure SP_MIRVO_NOVA_OBJ('MirvoKlient', '0', '%s', 'F1', 'A1', 'P1', "
      "'12.3.2024', '40', 'H', '')";
  // An order placed through dbselect is not taken, by any account.
  for (const Login& login : {Unbound(), Bound()}) {
    const std::string id = "DOC-SELECT-" + login.user;
    const Reply r = Db(login, "dbselect", Filled(order.c_str(), id));
    EXPECT_EQ(r.Status(), kStatementRefused) << login.user;
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(CountRows(kOnlineOrder, id), 0) << login.user;
  }
  const Reply log = Db(Unbound(), "dbselect",
                       "insert into log (ID_Zakaznika, Akce, Verze) values ('kind', 1, '1.000')");
  EXPECT_EQ(log.Status(), kStatementRefused);
  EXPECT_EQ(CountRows(kLogCount, "kind"), 0);
  // A reading statement is not run by dbupdate; the client is told why.
  const Reply read = Db(Unbound(), "dbupdate", "select * from SP_MIRVO_JE_ZAMKLA ('OBJ-1')");
  EXPECT_EQ(read.Status(), kStatementRefused);
  EXPECT_FALSE(read.Value("result").value_or("").empty());
  // The same order through dbupdate is taken: the kind was the reason.
  ASSERT_EQ(Db(Unbound(), "dbupdate", Filled(order.c_str(), "DOC-UPDATE")).Status(), kOk);
  EXPECT_EQ(CountRows(kOnlineOrder, "DOC-UPDATE"), 1);
}

TEST(RightsConfiguration, ABadLineStopsTheServerWithItsNumber) {
  SupplierServerOptions options;
  options.rights = {"Cenik=read", "Obj=wirte"};
  SupplierServer server(options);
  ASSERT_FALSE(server.running());
  EXPECT_NE(server.error().find("[rights] Obj=wirte"), std::string::npos) << server.error();
  EXPECT_NE(server.error().find("unknown right"), std::string::npos) << server.error();
}

}  // namespace
}  // namespace mirvo::supplier

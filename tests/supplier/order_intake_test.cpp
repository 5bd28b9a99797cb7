// Orders arriving in the orders folder of the running server, made by the client's own order file
// writer: an upload renamed to ".obj" is taken with its lines (two lines of one item kept apart)
// and seen by the statistics statement; a repeated rename, a repeated upload and the same order in
// another file answer as the first and change nothing, a repeated rename brings in an order a
// stopped server did not take; a damaged file and an upload never renamed
// store nothing; a batch pack brings each of its orders, a pack with a member outside its folder
// brings none and writes nothing; an order without a document identifier is known by its file;
// a customer's account brings its own orders only.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/price_tables.h"
#include "order/order_file.h"
#include "securefile/pack.h"
#include "securefile/securefile.h"
#include "supplier/curl_client.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "tables/table_stream.h"
#include "text/cp1250.h"

namespace mirvo::supplier {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::ReadFile;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using testing::AsHeaders;
using testing::Post;
using testing::Reply;

constexpr int kOk = 0;

struct Line {
  std::string ean;
  double cena = 0, ks = 0;
};

struct Order {
  std::string uuid;  // empty: the file names no document
  std::string customer = "1001";
  std::vector<Line> lines;
  std::string dealer = {};  // a sales representative's order: its ID, `uuid` in `Odberatel`
};

// The sealed order file exactly as the client writes it.
std::string OrderFileBytes(const Order& o, const fs::path& folder) {
  catalog::PriceTables tables;
  catalog::DefinePriceTableFields(tables);
  for (const Line& l : o.lines) {
    tables::MemTableCursor c(tables.obj);
    EXPECT_TRUE(c.Append().ok());
    EXPECT_TRUE(c.SetString("EAN", l.ean).ok());
    EXPECT_TRUE(c.SetString("Nazev", "Zboží " + l.ean).ok());
    EXPECT_TRUE(c.SetFloat("DPH", 21).ok());
    EXPECT_TRUE(c.SetFloat("Cena", l.cena).ok());
    EXPECT_TRUE(c.SetFloat("CenaS", l.cena).ok());
    EXPECT_TRUE(c.SetFloat("ks", l.ks).ok());
    EXPECT_TRUE(c.SetString("MJ", "ks").ok());
    EXPECT_TRUE(c.Post().ok());
  }
  order::OrderFileLists lists;
  lists.customer = {"ID=" + o.customer, "Firma=Železářství Novák"};
  if (!o.dealer.empty()) {
    lists.customer = {"ID=" + o.dealer, "OdbID=" + o.customer, "OdbNazev=Stavebniny Dvořák",
                      "UUID_DOKLAD=" + o.uuid};
  } else if (!o.uuid.empty()) {
    lists.header.SetValues("UUID_Doklad", o.uuid);
  }
  lists.header.SetValues("IDAdresy", "A1");
  lists.header.SetValues("Jmeno", "Jan Novák");
  lists.header.SetValues("Mesto", "Brno");
  lists.note = {"Dodat ráno"};
  order::OrderFileWrite write;
  write.date = "3.4.2026";
  write.time = "9:05:07";
  write.version = "0.100";
  write.totals.total = 674.6;
  const securefile::SecureFiles files(securefile::PassphraseFromEnvironment());
  const fs::path file = folder / "order.obj";
  auto written = order::WriteOrderFile(tables.obj, file, true, lists, write, files);
  EXPECT_TRUE(written.ok()) << written.message();
  return ReadFile(file);
}

class OrderIntakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SupplierServerOptions options;
    // The orders folder is a letter box, as a supplier sets it up.
    options.rights = {"default=full", "objednavky=drop"};
    options.more_config = {"[orders]", "folder=objednavky"};
    options.profiles = "odberatele";
    options.more_accounts = {{"k1001", "Heslo-k1001", "1001"}};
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
  // The sales representative's account, bound to no customer.
  static Login Unbound() { return {server_->user(), server_->password()}; }

  static int Upload(const std::string& name, const std::string& bytes,
                    const Login& login = Unbound()) {
    return Post(*server_,
                AsHeaders({"command=upload", "user=" + login.user, "pwd=" + login.password,
                           "par1=/objednavky/" + name}),
                bytes)
        .Status();
  }
  static int Rename(const std::string& from, const std::string& to,
                    const Login& login = Unbound()) {
    return Post(*server_,
                AsHeaders({"command=rename", "user=" + login.user, "pwd=" + login.password,
                           "par1=/objednavky/" + from, "par2=/objednavky/" + to}))
        .Status();
  }
  // Upload as name.$$$ and rename to name + extension, as the client sends an order.
  static std::pair<int, int> Send(const std::string& name, const std::string& bytes,
                                  const std::string& extension = ".obj",
                                  const Login& login = Unbound()) {
    return {Upload(name + ".$$$", bytes, login), Rename(name + ".$$$", name + extension, login)};
  }

  // The lines of --list-orders that name this order document.
  static std::vector<std::string> Listed(const std::string& uuid) {
    int status = -1;
    const std::string out = server_->RunStopped({"--list-orders"}, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(server_->running()) << server_->error();
    std::vector<std::string> found;
    size_t pos = 0;
    while (pos < out.size()) {
      size_t end = out.find('\n', pos);
      if (end == std::string::npos) end = out.size();
      const std::string line = out.substr(pos, end - pos);
      if (line.starts_with("{\"UUID_DOKLAD\":\"" + uuid + "\",")) found.push_back(line);
      pos = end + 1;
    }
    return found;
  }

  // Nothing left where packs are unpacked (the folder itself is removed at each start).
  static bool StagingEmpty() {
    const fs::path staging = server_->folder() / "state" / "intake";
    std::error_code ec;
    return !fs::exists(staging, ec) || fs::is_empty(staging, ec);
  }

  static SupplierServer* server_;
  mirvo::testing::TempDir dir_{"order-intake"};
};

SupplierServer* OrderIntakeTest::server_ = nullptr;

TEST_F(OrderIntakeTest, AnOrderIsTakenOnceWhateverArrivesAgain) {
  const std::string bytes = OrderFileBytes(
      {"DOC-A", "1001", {{"8590001", 129.9, 4}, {"8590002", 15.5, 10}, {"8590001", 110, 2}}},
      dir_.path());
  ASSERT_TRUE(Listed("DOC-A").empty());
  // The upload alone is not an order yet.
  ASSERT_EQ(Upload("A.$$$", bytes), kOk);
  EXPECT_TRUE(Listed("DOC-A").empty());
  ASSERT_EQ(Rename("A.$$$", "A.obj"), kOk);
  const std::vector<std::string> first = Listed("DOC-A");
  ASSERT_EQ(first.size(), 1u);
  // The lines in their order, the item of two lines on both.
  EXPECT_NE(first[0].find("\"ID_ODBERATELE\":\"1001\""), std::string::npos) << first[0];
  EXPECT_NE(first[0].find("\"DATUM\":\"2026-04-03\",\"CAS\":\"09:05:07\""), std::string::npos)
      << first[0];
  EXPECT_NE(first[0].find("\"SOUBOR\":\"A.obj\""), std::string::npos) << first[0];
  EXPECT_NE(first[0].find("\"CELKEM\":674.60"), std::string::npos) << first[0];
  EXPECT_NE(
      first[0].find("\"POLOZEK\":3,\"POLOZKY\":[{\"ID_ZBOZI\":\"8590001\",\"KS\":4.000,"
                    "\"CENA\":129.90},{\"ID_ZBOZI\":\"8590002\",\"KS\":10.000,\"CENA\":15.50},"
                    "{\"ID_ZBOZI\":\"8590001\",\"KS\":2.000,\"CENA\":110.00}]"),
      std::string::npos)
      << first[0];

  // The rename sent again after its answer was lost, the same upload and rename once more, the
  // same order in a file of another name: each answered as the first, nothing else stored.
  EXPECT_EQ(Rename("A.$$$", "A.obj"), kOk);
  EXPECT_EQ(Send("A", bytes), std::make_pair(kOk, kOk));
  EXPECT_FALSE(fs::exists(server_->area() / "objednavky" / "A.$$$"));
  EXPECT_EQ(Send("B", bytes), std::make_pair(kOk, kOk));
  EXPECT_EQ(Upload("E.obj", bytes), kOk);  // uploaded straight under its final name
  EXPECT_EQ(Listed("DOC-A"), first);
  for (const char* file : {"B.obj", "E.obj"})
    EXPECT_NE(server_->Log().find(std::string("order DOC-A from ") + file +
                                  ": taken before, nothing changed"),
              std::string::npos)
        << file;

  // A rename of another file onto a finished order is still refused.
  ASSERT_EQ(Upload("C.$$$", "something else"), kOk);
  EXPECT_EQ(Rename("C.$$$", "A.obj"), 8);

  // The customer's statistics see the order.
  const Reply stats = Post(
      *server_, AsHeaders({"command=dbselect", "user=" + server_->user(),
                           "pwd=" + server_->password(), "par1=mirvo.fdb",
                           "FBUser=" + server_->fb_user(), "FBPwd=" + server_->fb_password(),
                           "SQL=select ID_Objednavky, ID_Odberatele, Datum, Cas, Celkem, Jmeno, "
                           "Nazev, Mesto, Poznamka from Objednavka where ID_Odberatele='1001' "
                           "order by datum"}));
  ASSERT_EQ(stats.Status(), kOk);
  auto table = tables::ReadTableStream(*securefile::SecureFiles::Decompress(stats.body));
  ASSERT_TRUE(table.ok());
  bool seen = false;
  for (const auto& rec : table->records)
    if (std::get<std::string>(rec.values[0]) == "DOC-A") {
      seen = true;
      EXPECT_EQ(text::Cp1250ToUtf8(std::get<std::string>(rec.values[5])), "Jan Novák");
      EXPECT_EQ(text::Cp1250ToUtf8(std::get<std::string>(rec.values[8])), "Dodat ráno");
    }
  EXPECT_TRUE(seen);
}

// A server stopped hard between a rename and its answer: the file is in place, the order may not
// be taken. The client's repeated rename is answered as done and brings the order in.
TEST_F(OrderIntakeTest, ARepeatedRenameTakesAnOrderTheFirstDidNotBringIn) {
  fs::create_directories(server_->area() / "objednavky");
  mirvo::testing::WriteFile(server_->area() / "objednavky" / "R.obj",
                            OrderFileBytes({"DOC-R", "1001", {{"8590002", 15.5, 1}}}, dir_.path()));
  ASSERT_TRUE(Listed("DOC-R").empty());
  ASSERT_TRUE(fs::is_regular_file(server_->area() / "objednavky" / "R.obj"));
  EXPECT_EQ(Rename("R.$$$", "R.obj"), kOk) << server_->Log();
  EXPECT_EQ(Listed("DOC-R").size(), 1u);
  // Only the rename of that very upload counts as done before.
  EXPECT_EQ(Rename("S.$$$", "R.obj"), 3);
}

TEST_F(OrderIntakeTest, DamagedFilesAndUnfinishedUploadsStoreNothing) {
  const std::string good = OrderFileBytes({"DOC-D", "1001", {{"8590001", 10, 1}}}, dir_.path());
  std::string cut = good.substr(0, good.size() - 5);
  std::string flipped = good;
  flipped[10] = static_cast<char>(flipped[10] ^ 0x55);
  const struct {
    std::string name, bytes;
  } kDamaged[] = {{"D1", cut}, {"D2", flipped}, {"D3", "not an order at all"}, {"D4", ""}};
  for (const auto& d : kDamaged) {
    // The rename answers as the file area does; the order is not taken, and the log says why.
    EXPECT_EQ(Send(d.name, d.bytes), std::make_pair(kOk, kOk)) << d.name;
    EXPECT_NE(server_->Log().find("order " + d.name + ".obj not taken: "), std::string::npos)
        << d.name;
  }
  EXPECT_TRUE(Listed("DOC-D").empty());
  // An upload that is never renamed stays a file.
  ASSERT_EQ(Upload("U.$$$", good), kOk);
  EXPECT_TRUE(Listed("DOC-D").empty());
}

TEST_F(OrderIntakeTest, ABatchPackBringsEachOfItsOrders) {
  const fs::path members = dir_.path() / "members";
  fs::create_directories(members);
  mirvo::testing::WriteFile(members / "p1-ABC-1001.obj",
                            OrderFileBytes({"DOC-P1", "1001", {{"8590001", 1, 1}}}, dir_.path()));
  mirvo::testing::WriteFile(
      members / "p2-XYZ-1002.obj",
      OrderFileBytes({"DOC-P2", "1002", {{"8590003", 2490, 1}, {"8590003", 2400, 1}}},
                     dir_.path()));
  const securefile::SecureFiles files(securefile::PassphraseFromEnvironment());
  ASSERT_TRUE(files
                  .PackFilesToSecureFile(members, {"p1-ABC-1001.obj", "p2-XYZ-1002.obj"},
                                         dir_.path() / "pack.des")
                  .ok());
  const std::string pack = ReadFile(dir_.path() / "pack.des");
  EXPECT_EQ(Send("DAVKA1", pack, ".des"), std::make_pair(kOk, kOk));
  // The staging folder is emptied after each pack (looked at before a restart removes it).
  EXPECT_TRUE(StagingEmpty());
  ASSERT_EQ(Listed("DOC-P1").size(), 1u);
  const auto p2 = Listed("DOC-P2");
  ASSERT_EQ(p2.size(), 1u);
  EXPECT_NE(p2[0].find("\"ID_ODBERATELE\":\"1002\""), std::string::npos) << p2[0];
  EXPECT_NE(p2[0].find("\"POLOZEK\":2"), std::string::npos) << p2[0];
  // The same pack under another name brings nothing new.
  EXPECT_EQ(Send("DAVKA2", pack, ".des"), std::make_pair(kOk, kOk));
  EXPECT_EQ(Listed("DOC-P2"), p2);
}

// A pack directory as the client's packer writes it, with names it would never write.
std::string RawPack(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string directory, data;
  for (const auto& [name, bytes] : members) {
    directory += text::Utf8ToCp1250(name) + "\xB6" + std::to_string(bytes.size()) + "\xB6" +
                 "1444286464\r\n";
    data += bytes;
  }
  const uint32_t n = static_cast<uint32_t>(directory.size());
  std::string payload;
  for (int i = 0; i < 4; ++i) payload.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  payload += directory + data;
  return securefile::SecureFiles(securefile::PassphraseFromEnvironment()).Seal(payload);
}

TEST_F(OrderIntakeTest, APackWithAMemberOutsideItsFolderIsRefusedWhole) {
  const std::string order = OrderFileBytes({"DOC-X", "1001", {{"8590001", 1, 1}}}, dir_.path());
  const fs::path state = server_->folder() / "state";
  for (const std::string bad : {"../x.obj", "sub/x.obj", "..", "/tmp/x.obj"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Send("ZLA", RawPack({{"ok.obj", order}, {bad, order}}), ".des"),
              std::make_pair(kOk, kOk));
    EXPECT_NE(server_->Log().find("batch ZLA.des not taken: "), std::string::npos);
    EXPECT_FALSE(fs::exists(state / "x.obj"));
    EXPECT_FALSE(fs::exists(state / "intake" / "x.obj"));
    EXPECT_TRUE(StagingEmpty());
    EXPECT_TRUE(Listed("DOC-X").empty());
    // The pack stays in the folder; the next one needs a free name.
    fs::remove(server_->area() / "objednavky" / "ZLA.des");
  }
}

TEST_F(OrderIntakeTest, AnOrderWithoutDocumentIsKnownByItsFileName) {
  const std::string bytes = OrderFileBytes({"", "1001", {{"8590002", 15.5, 3}}}, dir_.path());
  EXPECT_EQ(Send("20260403-090507-QRS-1001", bytes), std::make_pair(kOk, kOk));
  EXPECT_EQ(Listed("20260403-090507-QRS-1001").size(), 1u);
  EXPECT_NE(server_->Log().find("(no UUID_DOKLAD: identified by its file name)"),
            std::string::npos);
}

TEST_F(OrderIntakeTest, ASalesRepresentativesOrderIsKnownByItsCustomerSection) {
  const std::string bytes =
      OrderFileBytes({"DOC-DEALER", "1002", {{"8590003", 2490, 1}}, "dealer1"}, dir_.path());
  EXPECT_EQ(Send("OBCHODNIK", bytes), std::make_pair(kOk, kOk));
  const auto listed = Listed("DOC-DEALER");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(listed[0].find("\"ID_ODBERATELE\":\"1002\",\"DEALER\":\"dealer1\""), std::string::npos)
      << listed[0];
}

TEST_F(OrderIntakeTest, ACustomersAccountBringsItsOwnOrdersOnly) {
  const Login customer{"k1001", "Heslo-k1001"};
  const std::string own = OrderFileBytes({"DOC-K1", "1001", {{"8590001", 1, 1}}}, dir_.path());
  const std::string other = OrderFileBytes({"DOC-K2", "1002", {{"8590001", 1, 1}}}, dir_.path());
  EXPECT_EQ(Send("K1", own, ".obj", customer), std::make_pair(kOk, kOk));
  EXPECT_EQ(Send("K2", other, ".obj", customer), std::make_pair(kOk, kOk));
  EXPECT_EQ(Listed("DOC-K1").size(), 1u);
  EXPECT_TRUE(Listed("DOC-K2").empty());
  EXPECT_NE(server_->Log().find("order K2.obj not taken: it is for customer 1002, the account "
                                "acts for 1001 only"),
            std::string::npos);
  // The same order sent by the sales representative's account is taken.
  EXPECT_EQ(Send("K3", other), std::make_pair(kOk, kOk));
  EXPECT_EQ(Listed("DOC-K2").size(), 1u);
}

}  // namespace
}  // namespace mirvo::supplier

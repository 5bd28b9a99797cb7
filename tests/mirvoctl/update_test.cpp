// The price-list update of a demo program folder against the running reference server: the
// customer's profile and price-list pack lie in the server's file area; an update installs the
// newer price list and revalidates the open order, and whatever the server or the pack does
// wrong, `Data` stays byte for byte as it was and the program keeps the old price list.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/session.h"
#include "config/passwords.h"
#include "config/settings_file.h"
#include "mirvoctl/demo_folder.h"
#include "mirvoctl/order_commands.h"
#include "securefile/pack.h"
#include "securefile/securefile.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "text/cp1250.h"

namespace mirvo::mirvoctl {
namespace {

using mirvo::testing::ReadFile;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using mirvo::testing::WriteFile;

SupplierServerOptions DemoServer() {
  SupplierServerOptions o;
  o.user = "demo";
  o.password = "demo-2026";
  o.rights = {"default=read"};
  return o;
}

// A password as the settings and the profile keep it: scrambled, as UTF-8 text.
inline std::string Scrambled(std::string_view password) {
  // The scrambler gives CP1250 bytes; converting them to UTF-8 lets the result be written as a
  // settings value or a profile line.
  return text::Cp1250ToUtf8(*config::ScramblePassword(password));
}

// Maps each regular file under dir, keyed by its path relative to dir, to its full contents;
// directories are not entries. Relative keys let two different folders be compared, so equal
// snapshots mean the same set of files with the same bytes, and an empty folder gives an empty
// map.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
  return out;
}

// Calls `at_download` when the dialog reaches the pack's download (after the profile's).
class FaultView : public update::UpdateView {
 public:
  explicit FaultView(std::function<void()> at_download) : at_download_(std::move(at_download)) {}
  void ShowStatus(std::string_view text) override {
    // Only the exact status text of the pack download fires the callback, so the profile download
    // before it meets no fault; an empty function does nothing, which is how tests without faults
    // use this view.
    if (text == "Stahuji ceník" && at_download_) at_download_();
  }

 private:
  std::function<void()> at_download_;
};

// The server, the passphrase, the newer price list and its pack are built once per suite in static
// members; each test gets a fresh demo folder wired to that server, with the server's profile and
// pack reset to the good ones.
class UpdateTest : public ::testing::Test {
 protected:
  // Order matters here: the newer folder must exist before its Data is listed, and the pack is
  // built from that listing before its bytes are kept.
  static void SetUpTestSuite() {
    server_ = new SupplierServer(DemoServer());
    temp_ = new mirvo::testing::TempDir("mirvoctl-update");
    files_ = new securefile::SecureFiles(securefile::PassphraseFromEnvironment());
    // The newer price list: the same supplier's data from another run of its generator.
    newer_ = new fs::path(*temp_ / "newer");
    // The item count matches the 600 that the tests pass to Codes.
    const Outcome demo = RunCtl({"demo", newer_->string(), "--items", "600", "--seed", "6"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    std::vector<std::string> names;
    // Only the top level of Data is listed; each name found here is handed to the pack builder.
    for (const auto& e : fs::directory_iterator(*newer_ / "Data"))
      names.push_back(e.path().filename().string());
    // The server's file area gets the two folders that PutPack and PutProfile write into.
    fs::create_directories(server_->area() / "ceniky");
    fs::create_directories(server_->area() / "odberatele");
    ASSERT_TRUE(files_->PackFilesToSecureFile(*newer_ / "Data", names, *newer_ / "VO.cen").ok());
    // The good pack's bytes are kept so SetUp can serve them again before each test and
    // RefusedPacks can damage a copy.
    good_pack_ = new std::string(ReadFile(*newer_ / "VO.cen"));
  }
  static void TearDownTestSuite() {
    // The server is stopped before anything is deleted; a non-zero stop result prints its log.
    EXPECT_EQ(server_->Stop(), 0) << server_->Log();
    delete server_;
    delete good_pack_;
    delete newer_;
    delete files_;
    delete temp_;
  }
  // Faults are cleared first so an armed fault from one test cannot reach the next; then a fresh
  // demo folder is pointed at the server and its CA file, and the server gets a profile with a
  // newer version plus the good pack.
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    server_->ClearFaults();
    folder_ = std::make_unique<mirvo::testing::TempDir>("update-case");
    dir_ = MakeDemo(*folder_);
    config::SettingsFile settings(dir_ / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString("Setup", "Server", server_->base_url()).ok());
    ASSERT_TRUE(settings.WriteString("Setup", "CAFile", server_->ca_file().string()).ok());
    PutProfile("DEMO001", "demo2026");
    PutPack(*good_pack_);
    // Recorded before any update: ExpectUnchanged compares against it, and the order tests take a
    // code from it.
    old_codes_ = Codes(dir_, AnyRow, 600);
  }

  // The customer's profile on the server: the demo's own with a newer price-list version.
  void PutProfile(const std::string& id, const std::string& password) {
    auto lines = files_->LoadListFromZipSecureFile(dir_ / "mirvo.adr");
    ASSERT_TRUE(lines.ok());
    for (std::string& line : *lines) {
      // rfind(prefix, 0) == 0 is a starts-with test; version 2 is what the update reports as
      // newer.
      if (line.rfind("VerzeCeniku=", 0) == 0) line = "VerzeCeniku=2";
      if (line.rfind("Heslo=", 0) == 0) line = "Heslo=" + Scrambled(password);
    }
    ASSERT_TRUE(
        files_->SaveListToZipSecureFile(*lines, server_->area() / "odberatele" / (id + ".dez"))
            .ok());
  }
  static void PutPack(const std::string& bytes) {
    // Overwrites the pack the server serves; any later update in the same test downloads whatever
    // was put last.
    WriteFile(server_->area() / "ceniky" / "VO.cen", bytes);
  }
  // A pack whose directory is written by hand (names the pack builder refuses).
  static std::string RawPack(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string directory, bytes;
    for (const auto& [name, content] : members) {
      directory += name + "\xB6" + std::to_string(content.size()) + "\xB6" + "0\r\n";
      bytes += content;
    }
    std::string payload(4, '\0');
    const uint32_t d = static_cast<uint32_t>(directory.size());
    // Little-endian: byte i holds bits 8i to 8i+7, low byte first.
    for (size_t i = 0; i < 4; ++i) payload[i] = static_cast<char>((d >> (8 * i)) & 0xFF);
    // Sealed with the same SecureFiles object that built the good pack, so these packs differ from
    // it in the directory and members they carry.
    return files_->Seal(payload + directory + bytes);
  }

  // One update as the dialog runs it, in a session started on the folder.
  app::InstallReport Update(std::vector<std::string>& shown,
                            std::function<void()> at_download = {}) {
    auto session = StartSession(dir_, "", /*order_read_only=*/false);
    EXPECT_TRUE(session.ok()) << session.message();
    if (!session) return {};
    FaultView view(std::move(at_download));
    // Messages are read only after Download returns, so shown holds everything it displayed; the
    // session ends when this function returns.
    app::InstallReport report = (*session)->updating().Download(view, /*batch=*/true);
    shown = (*session)->HeadlessMessages();
    return report;
  }
  // The refusal left everything as it was.
  void ExpectUnchanged(const std::map<std::string, std::string>& before, const char* name) {
    EXPECT_EQ(Snapshot(dir_ / "Data"), before) << name;
    EXPECT_FALSE(fs::exists(dir_ / "d.rar")) << name;
    EXPECT_EQ(Codes(dir_, AnyRow, 600), old_codes_) << name;
  }

  // Suite-wide objects are raw pointers made in SetUpTestSuite and deleted in TearDownTestSuite,
  // and every test shares them; the three fields below them are per test.
  static SupplierServer* server_;
  static mirvo::testing::TempDir* temp_;
  static securefile::SecureFiles* files_;
  static fs::path* newer_;
  static std::string* good_pack_;
  std::unique_ptr<mirvo::testing::TempDir> folder_;
  fs::path dir_;
  std::vector<std::string> old_codes_;
};
SupplierServer* UpdateTest::server_ = nullptr;
mirvo::testing::TempDir* UpdateTest::temp_ = nullptr;
securefile::SecureFiles* UpdateTest::files_ = nullptr;
fs::path* UpdateTest::newer_ = nullptr;
std::string* UpdateTest::good_pack_ = nullptr;

// The order line added first is what the update must revalidate, hence 1 lines checked in the
// output.
TEST_F(UpdateTest, InstallsTheNewerPriceListAndRevalidatesTheOpenOrder) {
  const Outcome add = RunCtl({"order", "add", dir_.string(), old_codes_[0], "2"});
  ASSERT_EQ(add.status, 0) << add.err;

  const Outcome update = RunCtl({"update", dir_.string()});
  ASSERT_EQ(update.status, 0) << update.err << update.out;
  EXPECT_NE(update.out.find("profile: price list VO.cen version 2 (newer)"), std::string::npos)
      << update.out;
  EXPECT_NE(update.out.find("price list installed"), std::string::npos) << update.out;
  EXPECT_NE(update.out.find("open order revalidated: 1 lines checked"), std::string::npos)
      << update.out;
  // z.dez is the file that the no-price-list case below leaves out; it is compared alone before
  // the whole Data folder, so a mismatch is reported at the price list itself.
  EXPECT_EQ(ReadFile(dir_ / "Data" / "z.dez"), ReadFile(*newer_ / "Data" / "z.dez"));
  // After the update the codes are the newer folder's, not old_codes_.
  EXPECT_EQ(Codes(dir_, AnyRow, 600), Codes(*newer_, AnyRow, 600));
  EXPECT_EQ(Snapshot(dir_ / "Data"), Snapshot(*newer_ / "Data"));
  EXPECT_FALSE(fs::exists(dir_ / "d.rar"));
  // The profile the server gave is the one in force now.
  EXPECT_EQ(ReadFile(dir_ / "mirvo.adr"), ReadFile(server_->area() / "odberatele" / "DEMO001.dez"));
}

// Each fault is armed only at the pack download, after the profile has come back fine, so the
// newer version is known but the pack never arrives whole; every case must give NotPrepared and
// the same single message.
TEST_F(UpdateTest, FaultsOnThePackDownloadLeaveDataAsItWas) {
  struct Case {
    const char* name;
    supplier::FaultCounts faults;
  };
  const Case cases[] = {
      {"http 500", {.http500 = -1, .command = "download"}},
      {"no answer values", {.no_headers = -1, .command = "download"}},
      {"short body", {.short_body = -1, .command = "download"}},
      {"dropped connection", {.drop = -1, .command = "download"}},
  };
  // Taken once: every case must leave Data exactly as SetUp made it.
  const auto before = Snapshot(dir_ / "Data");
  for (const Case& c : cases) {
    // Cleared before and after each case so no fault survives into the next case or into a later
    // test.
    server_->ClearFaults();
    std::vector<std::string> shown;
    const app::InstallReport r = Update(shown, [&] { server_->SetFaults(c.faults); });
    server_->ClearFaults();
    EXPECT_EQ(r.download.outcome, update::DownloadOutcome::NotPrepared) << c.name;
    EXPECT_FALSE(r.download.update_result) << c.name;
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Váš ceník dosud nebyl vytvořen.\rPokuste se prosím o stažení znovu "
                         "později."}))
        << c.name;
    ExpectUnchanged(before, c.name);
  }
}

TEST_F(UpdateTest, RefusedPacksLeaveDataAsItWas) {
  std::string damaged = *good_pack_;
  // Flips one bit at a third of the way in: for a 3000-byte pack, byte 1000 is XORed with 0x10.
  damaged[damaged.size() / 3] ^= 0x10;
  struct Case {
    const char* name;
    std::string pack;
  };
  // The ../x member would land in the folder's root as x, and the loop checks that it is never
  // written; the last case carries c.dez without the price list.
  const Case cases[] = {
      {"damaged pack", damaged},
      {"member leaving the folder",
       RawPack({{"z.dez", ReadFile(*newer_ / "Data" / "z.dez")}, {"../x", "outside"}})},
      {"no price list", RawPack({{"c.dez", ReadFile(*newer_ / "Data" / "c.dez")}})},
  };
  const auto before = Snapshot(dir_ / "Data");
  for (const Case& c : cases) {
    // Each case replaces the served pack; the good pack is not put back between cases.
    PutPack(c.pack);
    std::vector<std::string> shown;
    const app::InstallReport r = Update(shown);
    EXPECT_EQ(r.download.outcome, update::DownloadOutcome::Corrupted) << c.name;
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Stažený soubor je poškozen. Stáhněte jej prosím znovu."}))
        << c.name;
    ExpectUnchanged(before, c.name);
    EXPECT_FALSE(fs::exists(dir_ / "x")) << c.name;
  }
  // mirvoctl says the same and fails.
  const Outcome update = RunCtl({"update", dir_.string()});
  EXPECT_EQ(update.status, 1);
  EXPECT_NE(update.err.find("Stažený soubor je poškozen."), std::string::npos) << update.err;
}

// Each case changes one setting, runs an update, and checks the outcome and how the message
// starts; the values read before the change are written back at the end of the case, because the
// cases share the folder.
TEST_F(UpdateTest, UnknownCustomerWrongPasswordAndNoConnectionAreToldApart) {
  struct Case {
    const char* name;
    std::function<void(config::SettingsFile&)> change;
    update::DownloadOutcome outcome;
    std::string message_start;
  };
  const Case cases[] = {
      {"unknown customer",
       [](config::SettingsFile& s) {
         ASSERT_TRUE(s.WriteString("Odberatel", "ID", "NEZNAMY").ok());
       },
       update::DownloadOutcome::CustomerNotFound,
       "Zákazník se zadaným identifikačním číslem nebyl nalezen nebo zaregistrován."},
      {"wrong password",
       [](config::SettingsFile& s) {
         ASSERT_TRUE(s.WriteString("Odberatel", "Heslo", Scrambled("jine")).ok());
       },
       update::DownloadOutcome::WrongPassword,
       "Heslo, které jste zadali v konfiguraci, nesouhlasí s heslem na serveru."},
      {"no connection",
       [](config::SettingsFile& s) {
         // A loopback address on which the connection fails, giving ConnectionError.
         ASSERT_TRUE(s.WriteString("Setup", "Server", "https://127.0.0.1:1/mirvo").ok());
       },
       update::DownloadOutcome::ConnectionError, "Chyba při připojení k serveru."},
  };
  const auto before = Snapshot(dir_ / "Data");
  for (const Case& c : cases) {
    // Read before each change so that every case except the wrong password can check that the
    // profile stayed as it was; the wrong-password case is not held to that.
    const std::string profile = ReadFile(dir_ / "mirvo.adr");
    config::SettingsFile settings(dir_ / "mirvo.ini");
    const std::string id = settings.ReadString("Odberatel", "ID");
    const std::string password = settings.ReadString("Odberatel", "Heslo");
    const std::string server = settings.ReadString("Setup", "Server");
    // An ASSERT inside the lambda returns from the lambda only, so the case goes on after a failed
    // write.
    c.change(settings);
    std::vector<std::string> shown;
    const app::InstallReport r = Update(shown);
    EXPECT_EQ(r.download.outcome, c.outcome) << c.name;
    ASSERT_EQ(shown.size(), 1u) << c.name;
    // rfind with position 0 returns 0 only when the message starts with the expected text; the
    // rest of the message is not checked.
    EXPECT_EQ(shown[0].rfind(c.message_start, 0), 0u) << c.name << ": " << shown[0];
    ExpectUnchanged(before, c.name);
    if (c.outcome != update::DownloadOutcome::WrongPassword) {
      EXPECT_EQ(ReadFile(dir_ / "mirvo.adr"), profile) << c.name;
    }
    // All three values are restored whichever one the case changed, so the next case starts from
    // SetUp's settings.
    ASSERT_TRUE(settings.WriteString("Odberatel", "ID", id).ok());
    ASSERT_TRUE(settings.WriteString("Odberatel", "Heslo", password).ok());
    ASSERT_TRUE(settings.WriteString("Setup", "Server", server).ok());
  }
}

}  // namespace
}  // namespace mirvo::mirvoctl

namespace mirvo::mirvoctl {
namespace {

// The send's price-list check asks the server through the profile refresh; a forced update stops
// the send and runs the update.
TEST_F(UpdateTest, SendCheckRefreshesTheProfileAndStartsTheUpdate) {
  mirvo::testing::TempDir other("update-send");
  // A second demo folder made with the extra setting line; like the fixture's folder it is then
  // pointed at the server and its CA file.
  const fs::path dir = MakeDemo(other, "KontrolaCeniku=2\n");
  config::SettingsFile settings(dir / "mirvo.ini");
  ASSERT_TRUE(settings.WriteString("Setup", "Server", server_->base_url()).ok());
  ASSERT_TRUE(settings.WriteString("Setup", "CAFile", server_->ca_file().string()).ok());
  // The code comes from the fixture folder's recorded list; both folders come from MakeDemo.
  const Outcome add = RunCtl({"order", "add", dir.string(), old_codes_[0], "1"});
  ASSERT_EQ(add.status, 0) << add.err;

  const Outcome send = RunCtl({"order", "send", dir.string()});
  // Status 1 means the send stopped; the checks after it show that the update still ran, because
  // the server's profile and the newer Data are now in the folder.
  EXPECT_EQ(send.status, 1) << send.out;
  EXPECT_NE(send.err.find("Na serveru je k dispozici ke stažení nový ceník."), std::string::npos)
      << send.err;
  EXPECT_EQ(ReadFile(dir / "mirvo.adr"), ReadFile(server_->area() / "odberatele" / "DEMO001.dez"));
  EXPECT_EQ(Snapshot(dir / "Data"), Snapshot(*newer_ / "Data"));
}

}  // namespace
}  // namespace mirvo::mirvoctl

namespace mirvo::mirvoctl {
namespace {

// A price list from a file goes through the same check and swap.
TEST_F(UpdateTest, LoadsAPriceListFromAFile) {
  // The bad file holds only c.dez, the same pack that RefusedPacks calls no price list; it must be
  // refused with the file-load message and leave the folder unchanged before the good pack from
  // SetUpTestSuite is loaded.
  const fs::path bad = *folder_ / "bad.cen";
  WriteFile(bad, RawPack({{"c.dez", ReadFile(*newer_ / "Data" / "c.dez")}}));
  const auto before = Snapshot(dir_ / "Data");
  const Outcome refused = RunCtl({"update", dir_.string(), "--file", bad.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Chyba při načítání souboru s ceníkem."), std::string::npos)
      << refused.err;
  ExpectUnchanged(before, "bad file");

  const Outcome loaded = RunCtl({"update", dir_.string(), "--file", (*newer_ / "VO.cen").string()});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(Snapshot(dir_ / "Data"), Snapshot(*newer_ / "Data"));
  EXPECT_EQ(Codes(dir_, AnyRow, 600), Codes(*newer_, AnyRow, 600));
}

}  // namespace
}  // namespace mirvo::mirvoctl

namespace mirvo::mirvoctl {
namespace {

// Inside a batch the corrupted pack is reported at once: the batch's next step would clear it.
TEST_F(UpdateTest, BatchReportsACorruptedPack) {
  // Serves the pack without a price list before the session starts, so the batch's download meets
  // it.
  PutPack(RawPack({{"c.dez", ReadFile(*newer_ / "Data" / "c.dez")}}));
  const auto before = Snapshot(dir_ / "Data");
  auto session = StartSession(dir_, "", /*order_read_only=*/false);
  ASSERT_TRUE(session.ok()) << session.message();
  (*session)->updating().StartBatch(
      update::BatchSelection::Parse("1\xC2\xB6"
                                    "2\xC2\xB6"
                                    "0\xC2\xB6"
                                    "0\xC2\xB6"
                                    "0"));
  // The selection is five fields split by a two-byte separator; the corrupted-pack message must
  // come before the completion message, and nothing else may be shown.
  EXPECT_EQ((*session)->HeadlessMessages(),
            (std::vector<std::string>{"Stažený soubor je poškozen. Stáhněte jej prosím znovu.",
                                      "Hromadná aktualizace byla dokončena."}));
  // Nothing is left running once the batch has reported.
  EXPECT_FALSE((*session)->updating().steps().busy());
  ExpectUnchanged(before, "batch");
}

}  // namespace
}  // namespace mirvo::mirvoctl

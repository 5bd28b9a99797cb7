// The demo supplier's published files on the running reference server: the demo account, bound
// to the demo customer, downloads through the client's channel everything the price-list update,
// the picture download and the attachment menu ask for, and no other customer's profile.
#include <gtest/gtest.h>
#include <cstdio>

#include <string>
#include <vector>

#include "app/session.h"
#include "config/settings_file.h"
#include "mirvoctl/demo_area.h"
#include "mirvoctl/demo_folder.h"
#include "securefile/securefile.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "text/fields.h"

namespace mirvo::mirvoctl {
namespace {

using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;

// The rights and the account of scripts/demo-server.sh: everything readable but the folders the
// client drops into, the profiles guarded per customer, the demo account bound to DEMO001.
SupplierServerOptions DemoServer() {
  SupplierServerOptions o;
  o.user = "spravce";
  o.password = "Jine-heslo-2";
  o.rights = {"default=read", "objednavky=drop", "pozadavky=drop", "odpovedi=full"};
  o.profiles = "odberatele";
  o.more_accounts = {{"demo", "demo-2026", "DEMO001"}};
  return o;
}

class DemoServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new SupplierServer(DemoServer());
    temp_ = new mirvo::testing::TempDir("mirvoctl-demo-server");
    if (!server_->running()) return;
    const Outcome demo = Publish(Dir(), "2");
    ASSERT_EQ(demo.status, 0) << demo.err;
    // Another customer's profile beside the demo customer's.
    mirvo::testing::WriteFile(server_->area() / "odberatele" / "JINY002.dez", "not for demo");
    UseServer(Dir());
  }
  // The folder's client talks to the test server.
  static void UseServer(const fs::path& dir) {
    config::SettingsFile settings(dir / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString("Setup", "Server", server_->base_url()).ok());
    ASSERT_TRUE(settings.WriteString("Setup", "CAFile", server_->ca_file().string()).ok());
  }
  // Publishes price list `version` (the folder's own generator run) into the server's area.
  static Outcome Publish(const fs::path& dir, const std::string& version) {
    return RunCtl({"demo", dir.string(), "--items", "300", "--seed", "7", "--area",
                   server_->area().string(), "--version", version});
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(server_->Stop(), 0) << server_->Log();
    delete server_;
    delete temp_;
  }
  void SetUp() override { ASSERT_TRUE(server_->running()) << server_->error(); }

  static fs::path Dir() { return *temp_ / "demo"; }
  // The first item of the served price list that has a picture and an attached file.
  static std::string ItemWithDataSheet() {
    for (const auto& e : fs::directory_iterator(server_->area() / kAttachmentFolder))
      return e.path().stem().string();
    return {};
  }

  static SupplierServer* server_;
  static mirvo::testing::TempDir* temp_;
};

SupplierServer* DemoServerTest::server_ = nullptr;
mirvo::testing::TempDir* DemoServerTest::temp_ = nullptr;

TEST_F(DemoServerTest, TheDemoAccountDownloadsWhatTheClientAsksFor) {
  const std::string code = ItemWithDataSheet();
  ASSERT_FALSE(code.empty());
  // Remote names as the client builds them, and the file of the area each must give.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/odberatele/DEMO001.dez", "odberatele/DEMO001.dez"},
      {"/ceniky/VO.cen", "ceniky/VO.cen"},
      {"/obrazky/" + code + ".jpg", "obrazky/" + code + ".jpg"},
      {"/obrazkycd/" + code + ".jpg", "obrazkycd/" + code + ".jpg"},
      {"Prilohy\\" + code + ".pdf", "Prilohy/" + code + ".pdf"}};
  for (const auto& [remote, file] : cases) {
    const fs::path local = *temp_ / "download";
    fs::remove(local);
    const Outcome got =
        RunCtl({"remote", "--folder", Dir().string(), "download", remote, local.string()});
    ASSERT_EQ(got.status, 0) << remote << ": " << got.err;
    EXPECT_EQ(mirvo::testing::ReadFile(local), mirvo::testing::ReadFile(server_->area() / file))
        << remote;
  }
  // The downloaded pack is the newer price list.
  const fs::path pack = *temp_ / "d.rar";
  ASSERT_EQ(
      RunCtl({"remote", "--folder", Dir().string(), "download", "/ceniky/VO.cen", pack.string()})
          .status,
      0);
  securefile::SecureFiles files{std::string(securefile::BuiltInPassphrase())};
  const fs::path data = *temp_ / "Data";
  fs::create_directories(data);
  ASSERT_TRUE(files.UnpackFilesFromSecureFile(pack, data));
  const auto config = files.LoadListFromZipSecureFile(data / "c.dez");
  ASSERT_TRUE(config);
  EXPECT_NE(std::find(config->begin(), config->end(), "VerzeCeniku=2"), config->end());
}

TEST_F(DemoServerTest, ANewFolderHasTheLatestOfVersionOneAndUpdatesToVersionTwo) {
  // Version 1 writes the folder too, version 2 only the area.
  const fs::path dir = *temp_ / "fresh";
  struct Step {
    const char* published;
    const char* expected;
  };
  // Version 1 on the server: nothing newer; version 2: installed; then nothing newer again.
  for (const Step& step : {Step{"1", "no newer price list on the server"},
                           Step{"2", "price list installed"}, Step{"2", "no newer price list"}}) {
    const Outcome published = Publish(dir, step.published);
    ASSERT_EQ(published.status, 0) << published.err;
    UseServer(dir);
    const Outcome update = RunCtl({"update", dir.string()});
    ASSERT_EQ(update.status, 0) << step.published << ": " << update.err;
    EXPECT_NE(update.out.find(std::string("profile: price list VO.cen version ") + step.published),
              std::string::npos)
        << update.out;
    EXPECT_NE(update.out.find(step.expected), std::string::npos) << update.out;
  }
  // Data is what the server's pack holds.
  securefile::SecureFiles files{std::string(securefile::BuiltInPassphrase())};
  const fs::path unpacked = *temp_ / "served";
  fs::create_directories(unpacked);
  ASSERT_TRUE(files.UnpackFilesFromSecureFile(server_->area() / "ceniky" / "VO.cen", unpacked));
  for (const auto& e : fs::directory_iterator(unpacked))
    EXPECT_EQ(mirvo::testing::ReadFile(dir / "Data" / e.path().filename()),
              mirvo::testing::ReadFile(e.path()))
        << e.path().filename();
}

TEST_F(DemoServerTest, AfterTheUpdateAllNewPicturesComeFromTheServer) {
  // A copy of the folder of version 1 (Pic holds some pictures, some of them outdated) updated to
  // the server's version 2, as a user does before downloading pictures.
  const fs::path dir = *temp_ / "pictures";
  fs::copy(Dir(), dir, fs::copy_options::recursive);
  const Outcome update = RunCtl({"update", dir.string(), "--pictures"});
  ASSERT_EQ(update.status, 0) << update.err;
  EXPECT_NE(update.out.find("price list installed"), std::string::npos) << update.out;
  const size_t counts = update.out.find("pictures: ");
  ASSERT_NE(counts, std::string::npos) << update.out;
  int candidates = 0;
  int downloaded = 0;
  int missing = 0;
  ASSERT_EQ(std::sscanf(update.out.c_str() + counts,
                        "pictures: %d new on the price list, %d downloaded, %d not on the server",
                        &candidates, &downloaded, &missing),
            3)
      << update.out;
  EXPECT_GT(candidates, 0);
  EXPECT_EQ(downloaded, candidates);
  EXPECT_EQ(missing, 0);
  // Every item of the price list with a picture on the server has it now, as the server has it.
  securefile::SecureFiles files{std::string(securefile::BuiltInPassphrase())};
  const auto lines = files.LoadListFromZipSecureFile(dir / "Data" / "z.dez");
  ASSERT_TRUE(lines);
  size_t pictured = 0;
  for (const std::string& line : *lines) {
    if (text::FieldOf(line, 16).empty()) continue;
    const std::string name = text::FieldOf(line, 1) + ".jpg";
    ++pictured;
    ASSERT_TRUE(fs::exists(dir / "Pic" / name)) << name;
    EXPECT_EQ(mirvo::testing::ReadFile(dir / "Pic" / name),
              mirvo::testing::ReadFile(server_->area() / "obrazky" / name))
        << name;
  }
  EXPECT_GT(pictured, 0u);
}

TEST_F(DemoServerTest, AnotherCustomersProfileIsRefused) {
  const Outcome got = RunCtl({"remote", "--folder", Dir().string(), "download",
                              "/odberatele/JINY002.dez", (*temp_ / "other").string()});
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.err.find("the server refused the command"), std::string::npos) << got.err;
  EXPECT_FALSE(fs::exists(*temp_ / "other"));
  // Refused for being another customer's, not for being missing.
  EXPECT_NE(server_->Log().find("another customer's profile (account bound to DEMO001)"),
            std::string::npos)
      << server_->Log();
}

}  // namespace
}  // namespace mirvo::mirvoctl

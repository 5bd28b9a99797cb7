#include "config/modes.h"

#include <gtest/gtest.h>

#include "config/customer_profile.h"
#include "config/program_folder.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "config_test_support.h"

namespace mirvo::config {
namespace {

using testing::SavePlainList;
using testing::SaveZipList;
using testing::TempDir;
using testing::TestCipher;

// The whole decision as start-up makes it: configuration files in a program folder, the settings
// file, the profile and the command line.
RunModes ModesOf(const fs::path& root, std::optional<std::string> argument = std::nullopt,
                 const std::function<bool(const fs::path&)>& can_write = CanOpenReadWrite) {
  const ProgramFolder folder(root);
  SupplierConfig supplier;
  (void)supplier.Load(TestCipher(), folder);
  CustomerProfile profile;
  (void)profile.Load(TestCipher(), folder);
  const SettingsFile ini(root / "mirvo.ini");
  ModeInputs in;
  in.klient_dealer = supplier.Klient("Dealer");
  in.klient_hybrid_dealer = supplier.Klient("HybridDealer");
  in.klient_online = supplier.Klient("Online");
  in.klient_vyvoj = supplier.Klient("Vyvoj");
  in.klient_mereni_casu = supplier.Klient("MereniCasu");
  in.setup_jv = ini.ReadString("Setup", "JV");
  in.profile_pda_mode = profile.Value("PDAMode");
  in.browse_only = BrowseOnlyCheck(folder, can_write);
  in.first_argument = std::move(argument);
  return DecideModes(in);
}

TEST(ModesTest, RoleAndModesFromTheConfiguration) {
  struct Case {
    std::vector<std::string> klient;
    bool use_des;  // write only the fallback c.des
    Role role;
    bool hybrid, online, diagnostic, timing;
  };
  const Case cases[] = {
      {{"Dealer=1", "HybridDealer=1"}, false, Role::Dealer, true, false, false, false},
      {{"Dealer=0", "HybridDealer=1"}, false, Role::Klient, false, false, false, false},
      {{"Dealer=x"}, false, Role::Klient, false, false, false, false},
      {{"Dealer=-2", "Online=1", "Vyvoj=1", "MereniCasu=1"},
       true,
       Role::Dealer,
       false,
       true,
       true,
       true},
      {{"Online=true", "Vyvoj=2"}, true, Role::Klient, false, false, false, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::string> lines = {"[Klient]"};
    lines.insert(lines.end(), c.klient.begin(), c.klient.end());
    if (c.use_des) {
      SavePlainList(dir / "Data" / "c.des", lines);
    } else {
      SaveZipList(dir / "Data" / "c.dez", lines);
    }
    const RunModes m = ModesOf(dir.path());
    EXPECT_EQ(m.role, c.role) << c.klient.front();
    EXPECT_EQ(m.hybrid_dealer, c.hybrid) << c.klient.front();
    EXPECT_EQ(m.online, c.online) << c.klient.front();
    EXPECT_EQ(m.diagnostic, c.diagnostic) << c.klient.front();
    EXPECT_EQ(m.time_measurement, c.timing) << c.klient.front();
    EXPECT_FALSE(m.browse_only);
  }
  // Neither file: a customer in full mode.
  TempDir empty;
  const RunModes m = ModesOf(empty.path());
  EXPECT_EQ(m.role, Role::Klient);
  EXPECT_FALSE(m.online || m.browse_only || m.simplified || m.pda || m.report_design);
}

TEST(ModesTest, SimplifiedPdaAndReportDesign) {
  TempDir dir;
  SaveZipList(dir / "Data" / "c.dez", {"[Klient]"});
  SaveZipList(dir / "mirvo.adr", {"PDAMode=1"});
  SettingsFile ini(dir / "mirvo.ini");
  ASSERT_TRUE(ini.WriteString("Setup", "JV", "1").ok());
  RunModes m = ModesOf(dir.path(), std::string("/des"));
  EXPECT_TRUE(m.simplified);
  EXPECT_TRUE(m.pda);
  EXPECT_TRUE(m.report_design);
  for (const char* arg : {"/DESIGN", "/Des", "/DES"})
    EXPECT_TRUE(IsReportDesignArgument(arg)) << arg;
  for (const char* arg : {"", "/DE", "DES", "x/DES", "order.obj"})
    EXPECT_FALSE(IsReportDesignArgument(arg)) << arg;
}

TEST(ModesTest, BrowseOnlyWhenCDezCannotBeOpenedForWriting) {
  TempDir dir;
  SaveZipList(dir / "Data" / "c.dez", {"[Klient]", "Dealer=1"});
  // The real check: a writable file is not browse-only.
  EXPECT_FALSE(ModesOf(dir.path()).browse_only);
  // Read-only files can still be opened for writing by root, so the check is injected here.
  const auto refuse = [](const fs::path&) { return false; };
  const RunModes m = ModesOf(dir.path(), std::nullopt, refuse);
  EXPECT_TRUE(m.browse_only);
  EXPECT_EQ(m.role, Role::Dealer);  // the configuration is still read

  // Without c.dez there is nothing to protect.
  TempDir none;
  SavePlainList(none / "Data" / "c.des", {"[Klient]"});
  EXPECT_FALSE(ModesOf(none.path(), std::nullopt, refuse).browse_only);

  // And a check that works for every user: a c.dez that is a folder cannot be opened read-write.
  TempDir folder_case;
  fs::create_directories(folder_case / "Data" / "c.dez");
  EXPECT_FALSE(CanOpenReadWrite(folder_case / "Data" / "c.dez"));
  EXPECT_TRUE(ModesOf(folder_case.path()).browse_only);
}

TEST(ModesTest, Caption) {
  RunModes m;
  EXPECT_EQ(WindowCaption(m, "- registrovaný zákazník", "Firma"),
            "MIRVO - registrovaný zákazník Firma");
  EXPECT_EQ(WindowCaption(m, "- registrovaný zákazník", ""), "MIRVO - registrovaný zákazník");
  m.role = Role::Dealer;
  m.online = true;
  EXPECT_EQ(WindowCaption(m, "- registrovaný zákazník", "Firma"), "MIRVO online - Dealer Firma");
  EXPECT_EQ(WindowCaption(m, "- registrovaný zákazník", ""), "MIRVO online - Dealer");
}

}  // namespace
}  // namespace mirvo::config

#include "config/customer_profile.h"

#include <gtest/gtest.h>

#include "config/settings_file.h"
#include "config_test_support.h"
#include "support/fake_prompts.h"

namespace mirvo::config {
namespace {

using mirvo::testing::FakePrompts;
using testing::SaveZipList;
using testing::TempDir;
using testing::TestCipher;
using testing::WriteFile;

TEST(CustomerProfileTest, LoadsAndLooksUpWithoutRegardToCase) {
  TempDir dir;
  SaveZipList(dir / "mirvo.adr",
              {"Cenik=cenik3.des", "VerzeCeniku=17", "IDfirmy=555", "MenaKurz=25,3", "DPH=0",
               "Velta=2", "[Doprava]", "DopravaCena=150", "[SidloFirmy]", "Nazev=Firma s.r.o.",
               "[Forms]", "-MainF-", "*Label1.Caption=Ahoj"});
  const ProgramFolder folder(dir.path());
  CustomerProfile profile;
  ASSERT_TRUE(profile.Load(TestCipher(), folder).ok());
  EXPECT_TRUE(profile.Loaded());
  EXPECT_EQ(profile.Cenik(), "cenik3.des");
  EXPECT_EQ(profile.VerzeCeniku(), 17);
  EXPECT_EQ(profile.Value("IDFIRMY"), "555");
  EXPECT_EQ(profile.Value("idfirmy"), "555");
  EXPECT_DOUBLE_EQ(profile.MenaKurz(), 25.3);
  EXPECT_FALSE(profile.Dph());
  EXPECT_TRUE(profile.ImportModule());
  EXPECT_TRUE(profile.HasOwnTransport());
  EXPECT_EQ(profile.Section("doprava"), std::vector<std::string>{"DopravaCena=150"});
  EXPECT_EQ(profile.Section("Forms"),
            (std::vector<std::string>{"-MainF-", "*Label1.Caption=Ahoj"}));
  EXPECT_EQ(profile.Value("Nazev"), "Firma s.r.o.");  // keys anywhere in the list
}

TEST(CustomerProfileTest, MissingOrDamagedProfileLeavesDefaults) {
  TempDir dir;
  const ProgramFolder folder(dir.path());
  CustomerProfile profile;
  EXPECT_FALSE(profile.Load(TestCipher(), folder).ok());
  EXPECT_FALSE(profile.Loaded());
  EXPECT_DOUBLE_EQ(profile.MenaKurz(), 1);
  EXPECT_TRUE(profile.Dph());
  EXPECT_TRUE(profile.MinDatumObjednani());
  EXPECT_FALSE(profile.PriceListPrompt().has_value());

  WriteFile(dir / "mirvo.adr", "garbage that fails the check");
  EXPECT_FALSE(profile.Load(TestCipher(), folder).ok());
  EXPECT_TRUE(profile.All().Empty());
}

TEST(CustomerProfileTest, IdentityChange) {
  TempDir dir;
  SettingsFile ini(dir / "mirvo.ini");
  ASSERT_TRUE(ini.WriteString("Odberatel", "ID", "1001").ok());
  ASSERT_TRUE(ini.WriteString("Odberatel", "Firma", "Keep").ok());
  CustomerProfile profile;
  profile.LoadFromList(tables::TINIStringList({"NewID=2002"}));
  FakePrompts prompts;

  // The text is never a format: only the first "%s" is replaced, "%d" and "%n" stay.
  EXPECT_TRUE(ApplyIdentityChange(profile, ini, "Nové ID %s (%d %n %s)~konec", prompts));
  EXPECT_EQ(ini.ReadString("Odberatel", "ID"), "2002");
  EXPECT_EQ(ini.ReadString("Odberatel", "OldID"), "1001");
  EXPECT_EQ(ini.ReadString("Odberatel", "Firma"), "Keep");
  ASSERT_EQ(prompts.calls().size(), 1u);
  EXPECT_EQ(prompts.calls()[0].text, "Nové ID 2002 (%d %n %s)\r\nkonec");
  EXPECT_EQ(prompts.calls()[0].type, text::MessageType::Warning);

  // The same identifier again, or no identifier in the settings: nothing happens.
  EXPECT_FALSE(ApplyIdentityChange(profile, ini, "x", prompts));
  SettingsFile empty(dir / "other.ini");
  EXPECT_FALSE(ApplyIdentityChange(profile, empty, "x", prompts));
  EXPECT_FALSE(empty.Exists());
  // No message set: changed silently.
  profile.LoadFromList(tables::TINIStringList({"newid=3003"}));
  EXPECT_TRUE(ApplyIdentityChange(profile, ini, "", prompts));
  EXPECT_EQ(ini.ReadString("Odberatel", "OldID"), "2002");
  EXPECT_EQ(prompts.calls().size(), 1u);
}

TEST(CustomerProfileTest, SafeFileNamePart) {
  struct Case {
    const char* id;
    const char* expected;
  };
  const Case cases[] = {
      {"Čížek/Řehoř 12", "CizekRehor 12"},
      {"A&B+C,D-E", "A&B+C,D-E"},
      {"../../etc", "etc"},
      {"x\\y:z*?\"<>|", "xyz"},
      {"ĺŕ", ""},  // outside the folding table and not plain letters
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileNamePart(c.id), c.expected) << c.id;
}

}  // namespace
}  // namespace mirvo::config

// Installing a price-list pack into `Data`: everything is checked before `Data` changes, files
// the pack does not carry survive, and every refusal leaves `Data` byte for byte as it was.
#include <gtest/gtest.h>

#include "update/pack_install.h"
#include "update_fixture.h"

namespace mirvo::update::testing {
namespace {

class PackInstallTest : public UpdateFixture {
 protected:
  fs::path WritePack(const std::string& bytes) {
    const fs::path pack = dir / "d.rar";
    WriteFile(pack, bytes);
    return pack;
  }
};

TEST_F(PackInstallTest, ReplacesPackedFilesAndKeepsTheOthers) {
  // A link to an old file stands for anything else that still holds it open.
  fs::create_hard_link(dir / "Data" / "z.dez", dir / "old-z");
  ASSERT_TRUE(InstallPricePack(files, WritePack(GoodPack()), dir / "Data").ok());
  EXPECT_EQ(*files.Open(ReadFile(dir / "Data" / "z.dez")), "new price list");
  EXPECT_EQ(*files.Open(ReadFile(dir / "Data" / "c.dez")), "new configuration");
  EXPECT_EQ(*files.Open(ReadFile(dir / "Data" / "stavy.dez")), "old stock");
  // Pack members are new files, never written through a link of the old one.
  EXPECT_EQ(*files.Open(ReadFile(dir / "old-z")), "old price list");
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{"Data", "d.rar", "mirvo.adr", "mirvo.ini", "old-z"}));
}

TEST_F(PackInstallTest, MakesDataWhenMissing) {
  fs::remove_all(dir / "Data");
  ASSERT_TRUE(InstallPricePack(files, WritePack(GoodPack()), dir / "Data").ok());
  EXPECT_EQ(Names(dir / "Data"), (std::vector<std::string>{"c.dez", "z.dez"}));
}

TEST_F(PackInstallTest, ReplacesAnotherSpellingOfAFile) {
  auto payload = securefile::BuildPackPayload({{"Z.DEZ", files.Seal("new"), 0}});
  ASSERT_TRUE(payload.ok());
  ASSERT_TRUE(InstallPricePack(files, WritePack(files.Seal(*payload)), dir / "Data").ok());
  EXPECT_EQ(Names(dir / "Data"), (std::vector<std::string>{"Z.DEZ", "stavy.dez"}));
}

TEST_F(PackInstallTest, RefusedPacksLeaveDataAsItWas) {
  const std::string good = GoodPack();
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x20;
  std::string damaged_member = files.Seal("new price list");
  damaged_member[3] ^= 0x01;
  struct Case {
    const char* name;
    std::string pack;
  };
  const Case cases[] = {
      {"damaged seal", flipped},
      {"cut short", good.substr(0, good.size() - 40)},
      {"not a container", "nothing"},
      {"name leaving the folder", RawPack(files, {{"z.dez", files.Seal("a")}, {"../x", "b"}})},
      {"name with a folder", RawPack(files, {{"z.dez", files.Seal("a")}, {"sub/x", "b"}})},
      {"no price list", RawPack(files, {{"c.dez", files.Seal("a")}})},
      {"damaged member", RawPack(files, {{"z.dez", damaged_member}})},
  };
  const auto before = Snapshot(dir / "Data");
  for (const Case& c : cases) {
    EXPECT_FALSE(InstallPricePack(files, WritePack(c.pack), dir / "Data").ok()) << c.name;
    EXPECT_EQ(Snapshot(dir / "Data"), before) << c.name;
    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{"Data", "d.rar", "mirvo.adr", "mirvo.ini"}))
        << c.name;
  }
  EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST_F(PackInstallTest, AFailedUnpackLeavesDataAsItWas) {
  // A folder where the pack has a file: the unpack into the staging folder fails half-way.
  fs::create_directories(dir / "Data" / "c.dez");
  WriteFile(dir / "Data" / "c.dez" / "inside", "kept");
  const auto before = Snapshot(dir / "Data");
  EXPECT_FALSE(InstallPricePack(files, WritePack(GoodPack()), dir / "Data").ok());
  EXPECT_EQ(Snapshot(dir / "Data"), before);
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{"Data", "d.rar", "mirvo.adr", "mirvo.ini"}));
}

TEST_F(PackInstallTest, RemovesWhatAnInterruptedInstallLeft) {
  fs::create_directories(dir / ("Data" + std::string(kStagingSuffix)));
  WriteFile(dir / ("Data" + std::string(kStagingSuffix)) / "z.dez", "half");
  fs::create_directories(dir / ("Data" + std::string(kRetiredSuffix)));
  ASSERT_TRUE(InstallPricePack(files, WritePack(GoodPack()), dir / "Data").ok());
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{"Data", "d.rar", "mirvo.adr", "mirvo.ini"}));
}

TEST_F(PackInstallTest, CheckListsTheMembers) {
  auto names = CheckPricePack(files, WritePack(GoodPack()));
  ASSERT_TRUE(names.ok()) << names.message();
  EXPECT_EQ(*names, (std::vector<std::string>{"z.dez", "c.dez"}));
}

}  // namespace
}  // namespace mirvo::update::testing

// `mirvoctl demo --area`: what the demo supplier publishes on its server matches the program
// folder (the profile names the pack, the pack is the folder's Data, the password and the price
// list's name agree), the pictures are there for every item that has one, and `--version 2`
// publishes a newer price list while the program folder stays exactly as it was.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/session.h"
#include "config/customer_profile.h"
#include "config/settings_file.h"
#include "mirvoctl/demo.h"
#include "mirvoctl/demo_area.h"
#include "mirvoctl/demo_folder.h"
#include "securefile/securefile.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "tables/memtable.h"
#include "tables/table_stream.h"
#include "text/fields.h"
#include "text/files.h"

namespace mirvo::mirvoctl {
namespace {

using text::FieldOf;

constexpr const char* kItems = "600";
constexpr const char* kSeed = "5";

// Relative path -> bytes and modification time of every file under `root`.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& root) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[fs::relative(e.path(), root).generic_string()] = {text::ReadWholeFile(e.path()).value(),
                                                              fs::last_write_time(e.path())};
  return files;
}

std::map<std::string, std::string> Bytes(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& [name, entry] : Snapshot(root)) out[name] = entry.first;
  return out;
}

// One price list as the client installs it: the lines of z.dez and p.dez by item code (second
// listings left out), and the configuration.
struct PriceList {
  std::map<std::string, std::pair<std::string, std::string>> prices;  // code -> (price, band)
  std::set<std::string> with_picture;                                 // codes
  tables::TINIStringList config;
};

class DemoAreaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = new testing::TempDir("mirvoctl-area");
    const Outcome first = Demo(Dir(), Area(1), "1");
    ASSERT_EQ(first.status, 0) << first.err;
    const Outcome next = Demo(Dir(), Area(2), "2");
    ASSERT_EQ(next.status, 0) << next.err;
  }
  static void TearDownTestSuite() { delete temp_; }

  static Outcome Demo(const fs::path& dir, const fs::path& area, const std::string& version) {
    return RunCtl({"demo", dir.string(), "--items", kItems, "--seed", kSeed, "--area",
                   area.string(), "--version", version});
  }
  static fs::path Dir() { return *temp_ / "demo"; }
  static fs::path Area(int version) { return *temp_ / ("area" + std::to_string(version)); }

  std::vector<std::string> List(const fs::path& file) {
    auto lines = files_.LoadListFromZipSecureFile(file);
    EXPECT_TRUE(lines) << file << ": " << lines.status().message();
    return lines ? *lines : std::vector<std::string>{};
  }
  tables::TINIStringList Ini(const fs::path& file) { return tables::TINIStringList(List(file)); }
  // A folder named by the configuration's section FTP.
  static std::string Ftp(const tables::TINIStringList& config, const char* key) {
    tables::TINIStringList ftp;
    config.ReadSectionValues("FTP", ftp);
    return ftp.Values(key);
  }
  fs::path ProfileIn(const fs::path& area) {
    const tables::TINIStringList config = Ini(Dir() / "Data" / "c.dez");
    const std::string id = config::SettingsFile(Dir() / "mirvo.ini").ReadString("Odberatel", "ID");
    return area / Ftp(config, "OdbDir") / (config::SafeFileNamePart(id) + ".dez");
  }
  fs::path PackIn(const fs::path& area) {
    const tables::TINIStringList config = Ini(Dir() / "Data" / "c.dez");
    return area / Ftp(config, "CenikDir") / Ini(ProfileIn(area)).Values("Cenik");
  }
  // The pack of `area` unpacked into a folder of its own.
  fs::path Unpacked(const fs::path& area, const std::string& name) {
    const fs::path folder = *temp_ / name;
    fs::create_directories(folder);
    EXPECT_TRUE(files_.UnpackFilesFromSecureFile(PackIn(area), folder));
    return folder;
  }
  PriceList Read(const fs::path& data) {
    PriceList list;
    const auto lines = List(data / "z.dez");
    const auto bands = List(data / "p.dez");
    EXPECT_EQ(lines.size(), bands.size());
    for (size_t i = 0; i < lines.size() && i < bands.size(); ++i) {
      if (FieldOf(lines[i], 25) == "1") continue;  // a second listing
      const std::string code = FieldOf(lines[i], 1);
      list.prices[code] = {FieldOf(lines[i], 6), bands[i]};
      if (!FieldOf(lines[i], 16).empty()) list.with_picture.insert(code);
    }
    list.config = Ini(data / "c.dez");
    return list;
  }

  static testing::TempDir* temp_;
  securefile::SecureFiles files_{std::string(securefile::BuiltInPassphrase())};
};

testing::TempDir* DemoAreaTest::temp_ = nullptr;

TEST_F(DemoAreaTest, TheProfileNamesThePackOfTheInstalledPriceListAndMatchesThePassword) {
  const tables::TINIStringList config = Ini(Dir() / "Data" / "c.dez");
  tables::TINIStringList klient;
  config.ReadSectionValues("Klient", klient);
  const tables::TINIStringList profile = Ini(ProfileIn(Area(1)));
  EXPECT_EQ(profile.Values("Cenik"), "VO.cen");
  EXPECT_EQ(klient.Values("NazevCeniku"), profile.Values("Cenik"));
  EXPECT_EQ(klient.Values("VerzeCeniku"), "1");
  EXPECT_EQ(profile.Values("VerzeCeniku"), "1");
  EXPECT_EQ(profile.Values("Heslo"),
            config::SettingsFile(Dir() / "mirvo.ini").ReadString("Odberatel", "Heslo"));
  // The server's profile of version 1 is the folder's own, byte for byte.
  EXPECT_EQ(testing::ReadFile(ProfileIn(Area(1))), testing::ReadFile(Dir() / "mirvo.adr"));

  // The pack holds every Data file of the folder, byte for byte.
  const auto members = files_.ListPackMembers(PackIn(Area(1)));
  ASSERT_TRUE(members) << members.status().message();
  for (const char* name :
       {"c.dez", "z.dez", "p.dez", "g.dez", "gi.dez", "i.dez", "dp.dez", "stavy.dez",
        "Varianty.dez", "mnslevy.dez", "prilohy.dez", "Rozvozy.dez"})
    EXPECT_NE(std::find(members->begin(), members->end(), name), members->end()) << name;
  const fs::path unpacked = Unpacked(Area(1), "unpacked1");
  EXPECT_EQ(Bytes(unpacked), Bytes(Dir() / "Data"));
  // The stock file stays newer than the price list once unpacked.
  EXPECT_GT(fs::last_write_time(unpacked / "stavy.dez"), fs::last_write_time(unpacked / "z.dez"));
}

TEST_F(DemoAreaTest, EveryItemPictureIsOnTheServerInBothQualities) {
  const PriceList list = Read(Dir() / "Data");
  const fs::path low = Area(1) / Ftp(list.config, "PicIDir");
  const fs::path high = Area(1) / Ftp(list.config, "PicCDDir");
  ASSERT_FALSE(list.with_picture.empty());
  size_t not_here = 0;
  for (const std::string& code : list.with_picture) {
    const std::string name = code + ".jpg";
    ASSERT_TRUE(fs::exists(low / name)) << name;
    ASSERT_TRUE(fs::exists(high / name)) << name;
    const std::string small = testing::ReadFile(low / name);
    EXPECT_EQ(small.substr(0, 4), "\xFF\xD8\xFF\xE0") << name;
    EXPECT_GT(fs::file_size(high / name), small.size()) << name;
    if (fs::exists(Dir() / "Pic" / name))
      EXPECT_EQ(testing::ReadFile(Dir() / "Pic" / name), small) << name;
    else
      ++not_here;
  }
  // A picture download finds work: pictures the folder does not hold yet.
  EXPECT_GT(not_here, 0u);
  // Items without a picture have none on the server.
  for (const auto& [code, prices] : list.prices)
    if (!list.with_picture.count(code)) {
      EXPECT_FALSE(fs::exists(low / (code + ".jpg"))) << code;
    }

  // The attachment table's further pictures and files are there too.
  auto stream = tables::ReadTableStream(
      files_.LoadStreamFromZipSecureFile(Dir() / "Data" / "prilohy.dez").value());
  ASSERT_TRUE(stream) << stream.status().message();
  const auto field = [&stream](std::string_view name) {
    for (size_t f = 0; f < stream->fields.size(); ++f)
      if (stream->fields[f].name == name) return f;
    ADD_FAILURE() << name;
    return size_t{0};
  };
  const size_t type = field("TYP"), file = field("ObrName");
  std::set<int64_t> types;
  std::set<std::string> listed;  // the pictures of the table
  for (const tables::StreamRecord& record : stream->records) {
    const std::string name = std::get<std::string>(record.values[file]);
    const int64_t kind = std::get<int64_t>(record.values[type]);
    types.insert(kind);
    if (kind == 2)
      EXPECT_EQ(testing::ReadFile(Area(1) / kAttachmentFolder / name).substr(0, 5), "%PDF-")
          << name;
    else
      EXPECT_TRUE(fs::exists(low / name) && fs::exists(high / name)) << name;
    if (kind == 0) listed.insert(name);
  }
  // Every item's own picture is listed, so that a download of all new pictures, which walks
  // this table when it has records, finds the pictures the folder lacks.
  for (const std::string& code : list.with_picture)
    EXPECT_TRUE(listed.count(code + ".jpg")) << code;
  EXPECT_EQ(types, (std::set<int64_t>{0, 2}));
}

TEST_F(DemoAreaTest, VersionTwoChangesAboutFivePercentOfPricesAndSomeItems) {
  const PriceList first = Read(Dir() / "Data");
  const PriceList next = Read(Unpacked(Area(2), "unpacked2"));
  size_t common = 0, repriced = 0, removed = 0, added = 0;
  for (const auto& [code, prices] : first.prices) {
    auto it = next.prices.find(code);
    if (it == next.prices.end()) {
      ++removed;
      continue;
    }
    ++common;
    // The list price and the customer's price move together.
    EXPECT_EQ(it->second.first != prices.first, it->second.second != prices.second) << code;
    if (it->second.second != prices.second) ++repriced;
  }
  for (const auto& [code, prices] : next.prices) added += first.prices.count(code) ? 0u : 1u;
  const double share = static_cast<double>(repriced) / static_cast<double>(common);
  EXPECT_GE(share, 0.04);
  EXPECT_LE(share, 0.06);
  EXPECT_GE(removed, 1u);
  EXPECT_LE(removed, 10u);
  EXPECT_GE(added, 1u);
  EXPECT_LE(added, 10u);

  // The version is raised in the pack's configuration and in the server's profile, under the
  // same name, so that the folder's version 1 is older.
  tables::TINIStringList klient;
  next.config.ReadSectionValues("Klient", klient);
  EXPECT_EQ(klient.Values("VerzeCeniku"), "2");
  EXPECT_EQ(klient.Values("NazevCeniku"), "VO.cen");
  const tables::TINIStringList profile = Ini(ProfileIn(Area(2)));
  EXPECT_EQ(profile.Values("VerzeCeniku"), "2");
  EXPECT_EQ(profile.Values("Cenik"), "VO.cen");

  // The new items' pictures are published with the new price list.
  for (const std::string& code : next.with_picture)
    EXPECT_TRUE(fs::exists(Area(2) / Ftp(next.config, "PicIDir") / (code + ".jpg"))) << code;
}

TEST_F(DemoAreaTest, VersionTwoLoadsAsThePriceListOfTheProgram) {
  // The folder with version 2 unpacked into its Data, as the price-list update installs it.
  const fs::path folder = *temp_ / "installed";
  fs::copy(Dir(), folder, fs::copy_options::recursive);
  ASSERT_TRUE(files_.UnpackFilesFromSecureFile(PackIn(Area(2)), folder / "Data"));
  app::SessionOptions options;
  options.folder = folder;
  options.executable = folder / "mirvoctl";
  options.order_read_only = true;
  app::Session session(std::move(options));
  ASSERT_EQ(session.Start(), app::StartupResult::Running);
  const tables::MemTable& data = session.catalog().tables().data;
  const PriceList next = Read(folder / "Data");
  std::set<std::string> codes;
  const int ean = data.FieldIndex("EAN");
  for (uint32_t r = 0; r < data.TotalRowCount(); ++r) codes.insert(data.TextAt(r, ean));
  for (const auto& [code, prices] : next.prices) EXPECT_TRUE(codes.count(code)) << code;
  EXPECT_EQ(codes.size(), next.prices.size());
}

TEST_F(DemoAreaTest, VersionTwoLeavesTheProgramFolderAsItWasAndRepeatsItsBytes) {
  // Run again over the folder of version 1: not a byte nor a time of it changes.
  const auto before = Snapshot(Dir());
  const Outcome again = Demo(Dir(), *temp_ / "area2b", "2");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("(left as it was"), std::string::npos) << again.out;
  EXPECT_TRUE(Snapshot(Dir()) == before);
  // The same seed gives the same area.
  EXPECT_EQ(Bytes(*temp_ / "area2b"), Bytes(Area(2)));

  // A new folder gets version 1, the same bytes as without an area.
  const Outcome fresh = Demo(*temp_ / "fresh", *temp_ / "area2c", "2");
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  const Outcome plain =
      RunCtl({"demo", (*temp_ / "plain").string(), "--items", kItems, "--seed", kSeed});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(Bytes(*temp_ / "fresh"), Bytes(Dir()));
  EXPECT_EQ(Bytes(*temp_ / "plain"), Bytes(Dir()));
}

TEST_F(DemoAreaTest, AConfigurationWithoutAPictureFolderWritesNothing) {
  const fs::path sources = *temp_ / "sources";
  fs::copy(DefaultDemoSources(), sources, fs::copy_options::recursive);
  std::string config = testing::ReadFile(sources / "supplier.ini");
  config.erase(config.find("PicCDDir="),
               config.find('\n', config.find("PicCDDir=")) - config.find("PicCDDir=") + 1);
  testing::WriteFile(sources / "supplier.ini", config);
  const Outcome demo = RunCtl({"demo", (*temp_ / "x").string(), "--items", "50", "--sources",
                               sources.string(), "--area", (*temp_ / "xarea").string()});
  EXPECT_EQ(demo.status, 1);
  EXPECT_EQ(demo.err, "mirvoctl: The supplier's configuration names no folder FTP PicCDDir.\n");
  EXPECT_FALSE(fs::exists(*temp_ / "x"));
  EXPECT_FALSE(fs::exists(*temp_ / "xarea"));
}

TEST(DemoDataSheet, IsAPdfWhoseCrossReferencePointsAtItsObjects) {
  const std::string pdf = MakeDataSheet("8590001 (a\\b)");
  ASSERT_EQ(pdf.substr(0, 8), "%PDF-1.4");
  EXPECT_NE(pdf.find("(8590001 \\(a\\\\b\\))"), std::string::npos);
  const size_t startxref = pdf.rfind("startxref\n");
  ASSERT_NE(startxref, std::string::npos);
  const size_t xref = std::stoul(pdf.substr(startxref + 10));
  ASSERT_EQ(pdf.substr(xref, 5), "xref\n");
  // Entry n (from 1) names the offset of "n 0 obj".
  for (int n = 1; n <= 5; ++n) {
    const size_t entry = xref + 5 + 4 + 20 * static_cast<size_t>(n);  // "0 6\n", then 20 each
    const size_t offset = std::stoul(pdf.substr(entry, 10));
    EXPECT_EQ(pdf.substr(offset, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj") << n;
  }
}

}  // namespace
}  // namespace mirvo::mirvoctl

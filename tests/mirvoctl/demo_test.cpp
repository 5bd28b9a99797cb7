// `mirvoctl demo`: the synthetic supplier's program folder is reproducible from its seed, every
// file opens with the container and parses, and the data hang together (tree, ranges, legend).
#include "mirvoctl/demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/passwords.h"
#include "config/settings_file.h"
#include "mirvoctl/commands.h"
#include "mirvoctl/demo_jpeg.h"
#include "securefile/securefile.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "tables/memtable.h"
#include "tables/table_file.h"
#include "text/cp1250.h"
#include "text/fields.h"
#include "text/files.h"
#include "text/numbers.h"

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;
using text::FieldOf;

// Runs the demo command in-process on a per-test temporary folder and opens its containers with
// the built-in passphrase.
class DemoTest : public ::testing::Test {
 protected:
  // Prepends the command name, so tests pass only the demo's own arguments; standard output is
  // dropped, and standard error is returned only when asked for.
  int Run(std::vector<std::string> args, std::string* err_text = nullptr) {
    std::ostringstream out, err;
    args.insert(args.begin(), "demo");
    const int status = RunMirvoctl(args, out, err);
    if (err_text) *err_text = err.str();
    return status;
  }
  std::vector<std::string> List(const fs::path& file) {
    // A file that fails to open records a failure and yields an empty list, so the caller's size
    // checks also fail instead of crashing.
    auto lines = files_.LoadListFromZipSecureFile(file);
    EXPECT_TRUE(lines) << file << ": " << lines.status().message();
    return lines ? *lines : std::vector<std::string>{};
  }
  // Relative path -> bytes of every file under `root`.
  static std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    // Keys are paths relative to root with forward slashes, so snapshots of two folders compare
    // name by name; value() throws if a file cannot be read.
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file())
        files[fs::relative(e.path(), root).generic_string()] =
            text::ReadWholeFile(e.path()).value();
    return files;
  }

  testing::TempDir dir_{"mirvoctl-demo"};
  securefile::SecureFiles files_{std::string(securefile::BuiltInPassphrase())};
};

TEST_F(DemoTest, SameSeedGivesTheSameBytesAndAnotherSeedDoesNot) {
  ASSERT_EQ(Run({(dir_ / "a").string(), "--items", "700", "--seed", "42"}), 0);
  // The same options in another order must give the same output.
  ASSERT_EQ(Run({(dir_ / "b").string(), "--seed", "42", "--items", "700"}), 0);
  ASSERT_EQ(Run({(dir_ / "c").string(), "--items", "700", "--seed", "43"}), 0);
  const auto a = Snapshot(dir_ / "a"), b = Snapshot(dir_ / "b"), c = Snapshot(dir_ / "c");
  const std::set<std::string> expected = {
      "Data/c.dez",       "Data/z.dez",       "Data/p.dez",         "Data/g.dez",
      "Data/gi.dez",      "Data/i.dez",       "Data/dp.dez",        "Data/stavy.dez",
      "Data/Varianty.dez", "Data/mnslevy.dez", "Data/prilohy.dez",  "Data/Rozvozy.dez",
      "mirvo.adr",        "mirvo.ini"};
  std::set<std::string> names;
  size_t pictures = 0;
  for (const auto& [name, bytes] : a) {
    // Pictures vary in number and name, so they are counted and checked by form, while every other
    // file must match the fixed list.
    if (name.rfind("Pic/", 0) == 0) {
      ++pictures;
      // More than 8 characters means at least one character of name between "Pic/" and ".jpg".
      EXPECT_TRUE(name.size() > 8 && name.substr(name.size() - 4) == ".jpg") << name;
      // Pictures are JPEG files: start of image, JFIF, and end of image.
      EXPECT_EQ(bytes.substr(0, 4), "\xFF\xD8\xFF\xE0") << name;
      EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9") << name;
      // The same last-write time, which the picture state depends on.
      EXPECT_EQ(fs::last_write_time(dir_ / "a" / name), fs::last_write_time(dir_ / "b" / name));
    } else {
      names.insert(name);
    }
  }
  EXPECT_EQ(names, expected);
  EXPECT_GT(pictures, 100u);
  EXPECT_EQ(a.size(), b.size());
  // Every file of a must exist in b with the same bytes; at() throws if b lacks one.
  for (const auto& [name, bytes] : a) EXPECT_EQ(bytes, b.at(name)) << name;
  // Only the price lines and the band prices are required to change with the seed.
  EXPECT_NE(a.at("Data/z.dez"), c.at("Data/z.dez"));
  EXPECT_NE(a.at("Data/p.dez"), c.at("Data/p.dez"));
}

TEST_F(DemoTest, EveryFileOpensAndTheDataHangTogether) {
  const fs::path folder = dir_ / "demo";
  const size_t kItems = 3000;
  ASSERT_EQ(Run({folder.string(), "--items", std::to_string(kItems), "--seed", "5"}), 0);
  const fs::path data = folder / "Data";

  // Configuration, profile and settings.
  tables::TINIStringList config;
  ASSERT_TRUE(config.LoadFromZIPDes(files_, data / "c.dez"));
  for (const char* section : {"Dodavatel", "Klient", "Legenda", "Filtr", "Filtr2", "Fields"})
    EXPECT_TRUE(config.SectionExists(section)) << section;
  EXPECT_EQ(config.Values("IkonyVeStromu"), "1");
  // No line may start with ';', since rfind(';', 0) returns 0 only for such a line.
  for (const auto& line : config.Lines()) EXPECT_NE(line.rfind(';', 0), 0u) << line;
  std::vector<std::string> legend;
  config.ReadSectionValues("Legenda", legend);
  ASSERT_FALSE(legend.empty());
  // The value of the first legend entry, everything after its first '='; promotion lines must
  // carry these colours.
  const std::string promotion_colours = legend[0].substr(legend[0].find('=') + 1);

  tables::TINIStringList profile;
  ASSERT_TRUE(profile.LoadFromZIPDes(files_, folder / "mirvo.adr"));
  EXPECT_EQ(profile.Values("Cenik"), "VO.cen");
  // The profile stores the password as UTF-8 text, which must be turned back into Windows-1250
  // bytes before unscrambling.
  const auto stored = text::Utf8ToCp1250(profile.Values("Heslo"));
  EXPECT_EQ(config::UnscramblePassword(stored), std::optional<std::string>("demo2026"));

  config::SettingsFile settings(folder / "mirvo.ini");
  EXPECT_EQ(settings.ReadString("Odberatel", "ID"), "DEMO001");
  EXPECT_EQ(settings.ReadString("Odberatel", "Firma"), "Železářství Dvořák");
  EXPECT_EQ(
      config::UnscramblePassword(text::Utf8ToCp1250(settings.ReadString("Odberatel", "Heslo"))),
      std::optional<std::string>("demo2026"));
  // The settings file holds the scrambled password, so others must have no read permission on it.
  EXPECT_EQ(fs::status(folder / "mirvo.ini").permissions() & fs::perms::others_read,
            fs::perms::none);

  // The group tree: three levels under the two special roots, one data line per node.
  const auto tree = List(data / "g.dez");
  // g.dez gives the tree's shape by leading tabs and gi.dez the node data in the same order, so
  // their line counts must match.
  const auto nodes = List(data / "gi.dez");
  ASSERT_EQ(tree.size(), nodes.size());
  ASSERT_GT(tree.size(), 10u);
  // The two special roots come first, with ids -2 and -1.
  EXPECT_EQ(FieldOf(nodes[0], 1), "-2");
  EXPECT_EQ(FieldOf(nodes[1], 1), "-1");
  std::vector<int> depth(tree.size());
  std::map<std::string, int> depth_of_id;
  int deepest = 0;
  for (size_t i = 0; i < tree.size(); ++i) {
    // Depth is the count of leading tabs: a line "\t\tX" has depth 2.
    depth[i] = static_cast<int>(tree[i].find_first_not_of('\t'));
    if (i > 0) {
      // A node may go at most one level deeper than the line before it, so depth 0 followed by 2
      // fails.
      EXPECT_LE(depth[i], depth[i - 1] + 1) << tree[i];
    }
    deepest = std::max(deepest, depth[i]);
    // Node ids must be unique; emplace returns false on a duplicate.
    EXPECT_TRUE(depth_of_id.emplace(FieldOf(nodes[i], 1), depth[i]).second) << nodes[i];
  }
  // Depths 0, 1 and 2 make the three levels.
  EXPECT_EQ(deepest, 2);

  // The price list: N lines, N band prices, every line in a leaf of the third level or, as a
  // second listing, under a special root; each node's range holds exactly its lines.
  const auto lines = List(data / "z.dez");
  const auto bands = List(data / "p.dez");
  // p.dez holds one band price per price line in the same order, so bands[i] belongs to lines[i].
  ASSERT_EQ(lines.size(), kItems);
  ASSERT_EQ(bands.size(), kItems);
  size_t with_diacritics = 0, second_listings = 0;
  std::set<std::string> first_listings;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string ean = FieldOf(line, 1), group = FieldOf(line, 3);
    ASSERT_EQ(ean.size(), 13u) << line;
    int sum = 0;
    // EAN-13 check: digits at even positions weigh 1 and odd ones 3, and the sum must end in 0;
    // for 2000000000008 the sum is 2 + 8 = 10.
    for (size_t k = 0; k < 13; ++k) sum += (ean[k] - '0') * (k % 2 == 0 ? 1 : 3);
    EXPECT_EQ(sum % 10, 0) << "check digit of " << ean;
    const std::string name = FieldOf(line, 2);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 100u);
    // Names must fit Windows-1250; a byte at or above 0x80 counts the name once as having
    // diacritics.
    EXPECT_TRUE(text::IsCp1250Encodable(name));
    for (char ch : name)
      if (static_cast<unsigned char>(ch) >= 0x80) {
        ++with_diacritics;
        break;
      }
    ASSERT_TRUE(depth_of_id.count(group)) << "unknown group " << group;
    // Field 25 set to 1 marks a second listing of an item, which may sit only under a special
    // root.
    if (FieldOf(line, 25) == "1") {
      ++second_listings;
      EXPECT_TRUE(group == "-2" || group == "-1") << line;
      if (group == "-2") {
        // A promotion's two colour fields, joined by the pilcrow, must equal the first legend
        // value.
        EXPECT_EQ(FieldOf(line, 13) + text::kPilcrow.data() + FieldOf(line, 14), promotion_colours);
        EXPECT_FALSE(FieldOf(line, 21).empty()) << "a promotion keeps its old price";
      }
    } else {
      // A first listing sits in a third-level group, and each code has only one first listing.
      EXPECT_EQ(depth_of_id[group], 2) << line;
      EXPECT_TRUE(first_listings.insert(ean).second) << "code listed twice: " << ean;
    }
    // Strict number columns: empty or a number with a decimal comma.
    for (int col : {4, 6, 7, 18, 27, 42, 44}) {
      const std::string v = FieldOf(line, col);
      EXPECT_EQ(v.find('.'), std::string::npos) << col << ": " << line;
      if (!v.empty()) {
        EXPECT_TRUE(text::ParseNumber(v)) << col << ": " << line;
      }
    }
    // Column 4 and each band price must parse as positive numbers; an unparsable value counts as 0
    // and fails.
    EXPECT_GT(text::ParseNumber(FieldOf(line, 4)).value_or(0), 0) << line;
    EXPECT_GT(text::ParseNumber(bands[i]).value_or(0), 0) << bands[i];
  }
  EXPECT_GT(second_listings, 0u);
  // More than half the names must have diacritics: over 1500 of the 3000 items.
  EXPECT_GT(with_diacritics, kItems / 2);
  for (size_t n = 0; n < nodes.size(); ++n) {
    // Fields 2 and 3 of a node are the first and last index of its range of price lines.
    const int64_t first = text::IntFieldOf(nodes[n], 2), last = text::IntFieldOf(nodes[n], 3);
    const bool has_children = n + 1 < nodes.size() && depth[n + 1] > depth[n];
    if (has_children) {
      // A node with children has an empty range, e.g. first 10 and last 9; a child follows its
      // parent directly, one level deeper.
      EXPECT_LE(last - first + 1, 0) << nodes[n];
    }
    for (int64_t i = first; i <= last; ++i)
      ASSERT_EQ(FieldOf(lines[static_cast<size_t>(i)], 3), FieldOf(nodes[n], 1)) << i;
  }

  // Long descriptions: a table file whose codes are items of the price list.
  tables::MemTable descriptions;
  ASSERT_TRUE(tables::LoadTableFromZipSecureFile(files_, data / "dp.dez", descriptions));
  ASSERT_TRUE(descriptions.HasField("ean") && descriptions.HasField("jazyk") &&
              descriptions.HasField("TEXT"));
  EXPECT_GT(descriptions.RecordCount(), 0);
  for (descriptions.First(); !descriptions.Eof(); descriptions.Next()) {
    // Descriptions refer only to codes with a first listing, and all of them are Czech.
    EXPECT_TRUE(first_listings.count(descriptions.AsString("ean")));
    EXPECT_EQ(descriptions.AsString("jazyk"), "CZ");
  }

  // Icons: a 24-bit bitmap, a row of 16 × 16 cells.
  auto icons = files_.LoadBytes(data / "i.dez", true);
  ASSERT_TRUE(icons);
  ASSERT_GE(icons->size(), 54u);
  EXPECT_EQ(icons->substr(0, 2), "BM");
  // Reads a little-endian 32-bit value from the bitmap header at a byte offset.
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k)
      v |= static_cast<uint32_t>(static_cast<unsigned char>((*icons)[at + k])) << (8 * k);
    return v;
  };
  // The header's size field must equal the real size, the width must be a whole number of 16-pixel
  // cells, and the height must be one cell.
  EXPECT_EQ(u32(2), icons->size());
  EXPECT_EQ(u32(18) % 16, 0u);
  EXPECT_EQ(u32(22), 16u);
  // At three bytes a pixel, a width that is a multiple of 16 leaves no row padding, so 3 cells
  // give 54 + 48 × 3 × 16 = 2358 bytes.
  EXPECT_EQ(icons->size(), 54 + u32(18) * 3 * 16);
}

TEST_F(DemoTest, TheItemCountIsTheNumberOfPriceLines) {
  for (const char* n : {"1", "37", "250"}) {
    const fs::path folder = dir_ / n;
    // No seed is given, so the default one is used; the count must still be exact, even for a
    // single item.
    ASSERT_EQ(Run({folder.string(), "--items", n}), 0);
    EXPECT_EQ(List(folder / "Data" / "z.dez").size(), std::stoul(n));
    EXPECT_EQ(List(folder / "Data" / "p.dez").size(), std::stoul(n));
  }
}

TEST_F(DemoTest, BadArgumentsAndSourcesLeaveNothingBehind) {
  std::string err;
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--items", "0"}, "The item count must be between 1 and 2,000,000."},
      {{"--items", "abc"}, "--items is not a whole number: abc"},
      {{"--seed", "-1"}, "--seed is not a whole number of zero or more: -1"},
      {{"--items"}, "Option --items needs a value."},
      {{"--version", "3", "--area", (dir_ / "area").string()}, "--version must be 1 or 2: 3"},
      {{"--version", "2"}, "Version 2 is published into the server's area only: give --area."},
      {{"--area", ""}, "--area needs a folder."}};
  for (const auto& [args, message] : cases) {
    // Every case runs against the same target x, which must not be created.
    std::vector<std::string> full = {(dir_ / "x").string()};
    full.insert(full.end(), args.begin(), args.end());
    EXPECT_EQ(Run(full, &err), 1) << args[0];
    // Each message comes as one line after the program's prefix.
    EXPECT_EQ(err, "mirvoctl: " + message + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "x"));
    // The area folder named in the --version case must not be created either.
    EXPECT_FALSE(fs::exists(dir_ / "area"));
  }

  // A tree that jumps two levels is refused before anything is written.
  const fs::path sources = dir_ / "sources";
  // Works on a copy so the real demo sources stay untouched.
  fs::copy(fs::path(MIRVO_SOURCE_DIR) / "demo", sources, fs::copy_options::recursive);
  const fs::path groups = sources / "words" / "groups.txt";
  std::string text = text::ReadWholeFile(groups).value();
  // A root followed by a line with two tabs jumps from level 0 to level 2.
  text.insert(0, "Kořen\n\t\tPříliš hluboko | ks | plain | věc:f\n");
  ASSERT_TRUE(text::WriteFileAtomic(groups, text));
  EXPECT_EQ(Run({(dir_ / "y").string(), "--sources", sources.string()}, &err), 1);
  // The error names the file that holds the bad tree.
  EXPECT_NE(err.find("groups.txt"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir_ / "y"));

  // So is a template with a character that Windows-1250 cannot hold.
  fs::remove_all(sources);
  fs::copy(fs::path(MIRVO_SOURCE_DIR) / "demo", sources, fs::copy_options::recursive);
  // The second brand uses Cyrillic letters, which have no Windows-1250 form.
  ASSERT_TRUE(text::WriteFileAtomic(sources / "words" / "brands.txt", "Kovona\nЖук\n"));
  EXPECT_EQ(Run({(dir_ / "z").string(), "--sources", sources.string()}, &err), 1);
  EXPECT_FALSE(fs::exists(dir_ / "z"));
}

TEST(DemoPictures, JpegHeaderCarriesTheSizeAndTheSamePixelsGiveTheSameBytes) {
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{96, 72}, {13, 7}, {1, 1}}) {
    // Filler bytes i × 7 wrap at 256, which gives varied pixels.
    std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3));
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7);
    const std::string jpeg = EncodeJpeg(rgb, width, height);
    ASSERT_FALSE(jpeg.empty());
    // A second encoding of the same pixels must give the same bytes.
    EXPECT_EQ(jpeg, EncodeJpeg(rgb, width, height));
    const size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Big-endian 16-bit value at an offset, the byte order JPEG headers use.
    auto u16 = [&](size_t at) {
      return static_cast<int>(static_cast<unsigned char>(jpeg[at])) * 256 +
             static_cast<unsigned char>(jpeg[at + 1]);
    };
    // After the marker, the height comes before the width.
    EXPECT_EQ(u16(sof + 5), height);
    EXPECT_EQ(u16(sof + 7), width);
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
  }
  // Sizes that do not match the pixels give nothing.
  EXPECT_TRUE(EncodeJpeg(std::vector<uint8_t>(10), 2, 2).empty());
  EXPECT_TRUE(EncodeJpeg({}, 0, 0).empty());
}

TEST(DemoIcons, StripHasOneCellPerIcon) {
  const std::string bmp = MakeIconStrip(3);
  // Three icons make a strip 48 pixels wide and 16 high at 3 bytes a pixel, after a 54-byte
  // header: 2358 bytes.
  EXPECT_EQ(bmp.size(), 54u + 48u * 3u * 16u);
  // Bottom-left pixel is the white frame, the centre of the first cell is the lightened colour.
  EXPECT_EQ(static_cast<unsigned char>(bmp[54]), 0xFF);
  // Row 8, column 8 of the first cell at 3 bytes a pixel: 54 + (8 × 48 + 8) × 3 = 1230.
  const size_t centre = 54 + (8 * 48 + 8) * 3;
  EXPECT_NE(static_cast<unsigned char>(bmp[centre]), 0xFF);
}

}  // namespace
}  // namespace mirvo::mirvoctl

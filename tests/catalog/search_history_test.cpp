// Loading the group tree from its files, the search history `mirvo.fnd`, and the search
// dialogs' walks over the tree and the price list.
#include "catalog/search_history.h"

#include <gtest/gtest.h>

#include <tuple>

#include "support/fake_prompts.h"
#include "support/temp_files.h"

namespace mirvo::catalog {
namespace {

namespace fs = std::filesystem;

class FolderTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary root with the Data folder that the loaders read from.
  void SetUp() override { fs::create_directories(root_ / "Data"); }
  void WriteList(const std::string& name, const std::vector<std::string>& lines) {
    // Data files (*.dez) are compressed containers; the search history is a plain one.
    const bool data_file = name.size() > 4 && name.compare(name.size() - 4, 4, ".dez") == 0;
    ASSERT_TRUE((data_file ? files_.SaveListToZipSecureFile(lines, root_ / name)
                           : files_.SaveListToSecureFile(lines, root_ / name))
                    .ok());
  }

  // temp_ must stay declared before root_, because root_ is a reference bound to temp_'s path
  // during member initialisation.
  mirvo::testing::TempDir temp_{"mirvo-catalog"};
  const fs::path& root_ = temp_.path();
  // The same passphrase writes and reads every file, so each loader below reads what WriteList
  // wrote.
  securefile::SecureFiles files_{"test passphrase"};
  text::MessageCatalogue messages_;
  testing::FakePrompts prompts_;
};

TEST_F(FolderTest, LoadsTreeAndPrefersTheLanguageVariant) {
  WriteList("Data/g.dez", {"Akce", "Skupina"});
  // The ids pair with the captions line by line. With these ids, the loader reports a promotions
  // root and puts the first group at index 1.
  WriteList("Data/gi.dez", {"-2", "7"});
  WriteList("Data/g_EN.dez", {"Offers", "Group", " Sub"});
  config::ProgramFolder folder(root_);
  GroupTreeState state = LoadGroupTree(files_, folder, messages_, prompts_);
  EXPECT_TRUE(state.present);
  ASSERT_EQ(state.tree.Count(), 2);
  EXPECT_TRUE(state.roots.promotions);
  EXPECT_EQ(state.roots.first_group, 1);
  messages_.SetLanguageCode("en");
  state = LoadGroupTree(files_, folder, messages_, prompts_);
  // " Sub" counts as a third node; its leading space makes it a child.
  ASSERT_EQ(state.tree.Count(), 3);  // g_EN.dez, with gi.dez as there is no gi_EN.dez
  EXPECT_EQ(state.tree.Node(0).caption, "Offers");
  EXPECT_EQ(state.tree.Node(1).group_id, "7");
  EXPECT_TRUE(prompts_.calls().empty());
}

TEST_F(FolderTest, MissingFilesAndBrokenTree) {
  config::ProgramFolder folder(root_);
  GroupTreeState state = LoadGroupTree(files_, folder, messages_, prompts_);
  EXPECT_FALSE(state.present);
  EXPECT_TRUE(prompts_.calls().empty());  // no tree file: no message

  // A tree file without its id file counts as present but yields an empty tree and one message
  // naming gi.dez.
  WriteList("Data/g.dez", {"A"});
  state = LoadGroupTree(files_, folder, messages_, prompts_);
  EXPECT_TRUE(state.present);
  EXPECT_TRUE(state.tree.Empty());
  ASSERT_EQ(prompts_.Messages().size(), 1u);
  EXPECT_NE(prompts_.Messages()[0].find("gi.dez nebyl nalezen"), std::string::npos);

  // Clearing the prompts makes the next count cover only this load. Here the ids exist but g.dez
  // is not a valid container, and that is reported like a missing g.dez.
  prompts_.clear();
  WriteList("Data/gi.dez", {"1"});
  mirvo::testing::WriteFile(root_ / "Data/g.dez", "not a container");
  state = LoadGroupTree(files_, folder, messages_, prompts_);
  EXPECT_TRUE(state.tree.Empty());
  ASSERT_EQ(prompts_.Messages().size(), 1u);
  EXPECT_NE(prompts_.Messages()[0].find("g.dez nebyl nalezen"), std::string::npos);
}

TEST_F(FolderTest, IconsNeedTheKeyAndTheFile) {
  config::ProgramFolder folder(root_);
  config::SupplierConfig supplier;
  supplier.LoadFromList(tables::TINIStringList({"[Klient]", "IkonyVeStromu=1"}));
  // Icons need both IkonyVeStromu=1 and Data/i.dez. The file is absent here, so nothing loads.
  EXPECT_FALSE(LoadGroupIcons(files_, folder, supplier));  // no Data/i.dez, no message
  // A 64 × 32 bitmap header (the pixels do not matter here).
  std::string bmp(54, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  // In a BMP header, offset 14 holds the info header size, 18 the width and 22 the height. Each is
  // a little-endian integer whose other bytes stay zero.
  bmp[14] = 40;
  bmp[18] = 64;
  bmp[22] = 32;
  ASSERT_TRUE(files_.SaveBytes(bmp, root_ / "Data/i.dez", true).ok());
  auto grid = LoadGroupIcons(files_, folder, supplier);
  ASSERT_TRUE(grid);
  // Without IkonyCols, the 64 × 32 bitmap gives 4 columns and 2 rows. IkonyCols=3 below gives 3
  // columns and 3 rows.
  EXPECT_EQ(grid->columns, 4);
  EXPECT_EQ(grid->rows, 2);
  EXPECT_EQ(grid->mask, config::Colour::FromBgr(0x58F1FF));
  supplier.LoadFromList(tables::TINIStringList({"[Klient]", "IkonyVeStromu=1", "IkonyCols=3"}));
  grid = LoadGroupIcons(files_, folder, supplier);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->columns, 3);
  EXPECT_EQ(grid->rows, 3);
  supplier.LoadFromList(tables::TINIStringList({"[Klient]", "IkonyVeStromu=0"}));
  // Switching the key off disables the icons even though the file exists.
  EXPECT_FALSE(LoadGroupIcons(files_, folder, supplier));
}

TEST_F(FolderTest, HistoryStartsEmptyAndKeepsNewestFirst) {
  config::ProgramFolder folder(root_);
  SearchHistory history;
  history.Load(files_, folder);
  // A missing history file loads as empty.
  EXPECT_TRUE(history.Texts(kGoodsSection).empty());
  EXPECT_TRUE(history.Remember(kGoodsSection, "SROUB"));
  EXPECT_TRUE(history.Remember(kGoodsSection, "MATICE"));
  EXPECT_FALSE(history.Remember(kGoodsSection, "MATICE"));  // the text offered first
  EXPECT_TRUE(history.Remember(kGroupSection, "SPOJ"));
  // Would read back as a section header and hide the older texts.
  EXPECT_FALSE(history.Remember(kGoodsSection, "[M8]"));
  ASSERT_TRUE(history.Save(files_, folder).ok());

  // Loading into a fresh object shows that saving keeps the newest text first and keeps each
  // section's texts apart.
  SearchHistory again;
  again.Load(files_, folder);
  EXPECT_EQ(again.Texts(kGoodsSection), (std::vector<std::string>{"MATICE", "SROUB"}));
  EXPECT_EQ(again.Texts(kGroupSection), (std::vector<std::string>{"SPOJ"}));
}

TEST(SearchDialogTest, FindsGroupsByMatchMode) {
  // A leading space makes a caption a child of the one above it, and the id list is left empty.
  const GroupTree tree = GroupTree::Parse({"Spojovací materiál", " Šrouby", " Spoje", "Barvy"}, {});
  const std::string text = PrepareSearchText("spoj", true);
  EXPECT_EQ(FindGroup(tree, 0, text, MatchMode::StartsWith, true), 0);
  // The search starts at the given index inclusively. Starting at 1 therefore skips "Spojovací
  // materiál" and finds "Spoje" at 2.
  EXPECT_EQ(FindGroup(tree, 1, text, MatchMode::StartsWith, true), 2);  // "Hledat dále"
  EXPECT_EQ(FindGroup(tree, 0, PrepareSearchText("spoje", true), MatchMode::Exact, true), 2);
  // With folding, "rouby" is found inside "Šrouby".
  EXPECT_EQ(FindGroup(tree, 0, PrepareSearchText("rouby", true), MatchMode::Contains, true), 1);
  // Without folding the diacritics must match as typed.
  EXPECT_EQ(FindGroup(tree, 0, PrepareSearchText("srou", false), MatchMode::Contains, false),
            std::nullopt);
  EXPECT_EQ(FindGroup(tree, 0, PrepareSearchText("šrou", false), MatchMode::Contains, false), 1);
}

TEST(SearchDialogTest, FindsGoodsByFieldFromAPosition) {
  tables::MemTable table;
  // This builds a field definition; the Float field is given size 0.
  auto field = [](std::string name, tables::FieldType type, int32_t size) {
    tables::FieldDef def;
    def.name = std::move(name);
    def.type = type;
    def.size = size;
    return def;
  };
  ASSERT_TRUE(table
                  .AddFields({field("EAN", tables::FieldType::String, 35),
                              field("Nazev", tables::FieldType::String, 100),
                              field("Cena", tables::FieldType::Float, 0)})
                  .ok());
  for (auto [ean, name, price] :
       {std::tuple{"111", "Šroub", 12.5}, std::tuple{"222", "Matice", 3.0},
        std::tuple{"333", "Šroub dlouhý", 111.0}}) {
    ASSERT_TRUE(table.Append().ok());
    ASSERT_TRUE(table.SetString("EAN", ean).ok());
    ASSERT_TRUE(table.SetString("Nazev", name).ok());
    ASSERT_TRUE(table.SetFloat("Cena", price).ok());
    ASSERT_TRUE(table.Post().ok());
  }
  const std::string sroub = PrepareSearchText("sroub", true);
  // Searching from record 0 finds the first "Šroub"; searching from record 1 skips it and finds
  // "Šroub dlouhý" at 2.
  EXPECT_EQ(FindGoods(table, 0, sroub, MatchMode::Contains, true, GoodsField::Nazev), 0u);
  EXPECT_EQ(FindGoods(table, 1, sroub, MatchMode::Contains, true, GoodsField::Nazev), 2u);
  // "sroub" is in no EAN, so an exact search on that field finds nothing.
  EXPECT_EQ(FindGoods(table, 0, sroub, MatchMode::Exact, true, GoodsField::EAN), std::nullopt);
  // All fields: "111" is the first record's code and the third record's price.
  EXPECT_EQ(FindGoods(table, 1, "111", MatchMode::Exact, true, GoodsField::All), 2u);
  // The price 3.0 matches the exact text "3".
  EXPECT_EQ(FindGoods(table, 0, "3", MatchMode::Exact, true, GoodsField::Cena), 1u);
  // The callback supplies the long description keyed by EAN. Only record 1 has one, and StartsWith
  // finds it there.
  auto notes = [](std::string_view ean) { return ean == "222" ? std::string("pozinkovaná") : ""; };
  EXPECT_EQ(FindGoods(table, 0, PrepareSearchText("pozink", true), MatchMode::StartsWith, true,
                      GoodsField::LongDescription, notes),
            1u);
  text::MessageCatalogue messages;
  EXPECT_EQ(GoodsNotFoundText(messages, true), "Hledané zboží nebylo v objednávce  nalezeno.");
}

}  // namespace
}  // namespace mirvo::catalog

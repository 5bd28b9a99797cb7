// The demo folder is read by the catalogue exactly as a supplier's folder would be: the price
// list, its bands and the group tree load without a message and agree with each other.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "catalog/group_tree.h"
#include "catalog/price_list_loader.h"
#include "config/customer_profile.h"
#include "config/program_folder.h"
#include "config/supplier_config.h"
#include "mirvoctl/demo.h"
#include "securefile/securefile.h"
#include "support/fake_prompts.h"
#include "support/temp_files.h"
#include "text/messages.h"

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;

TEST(DemoCatalog, PriceListAndGroupTreeLoadFromTheDemoFolder) {
  const testing::TempDir temp("mirvo-demo-catalog");
  const fs::path dir = temp / "demo";
  const securefile::SecureFiles files("demo passphrase");
  DemoOptions options;
  options.sources = DefaultDemoSources();
  options.target = dir;
  options.items = 3000;
  options.seed = 7;
  ASSERT_TRUE(WriteDemoFolder(options, files).ok());

  auto folder = config::ProgramFolder::Locate(dir, dir);
  ASSERT_TRUE(folder.ok()) << folder.message();
  config::SupplierConfig supplier;
  ASSERT_TRUE(supplier.Load(files, *folder).ok());
  config::CustomerProfile profile;
  ASSERT_TRUE(profile.Load(files, *folder).ok());

  text::MessageCatalogue messages;
  testing::FakePrompts prompts;
  catalog::PriceListContext context(files, *folder, messages, prompts);
  context.settings = catalog::KlientPriceListSettings(supplier, profile);
  context.settings.picture_folder = dir / "Pic";
  context.settings.today = std::chrono::year_month_day{
      std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{12}};
  catalog::PriceTables tables;
  catalog::PriceListState state;
  catalog::CreatePriceTables(context, tables);
  catalog::LoadSideTables(context, tables, state);
  const auto result = catalog::LoadPriceList(context, tables, state);
  EXPECT_EQ(result.outcome, catalog::LoadOutcome::Loaded) << result.message;
  EXPECT_GT(result.records, 2500);  // expired promotion lines may be left out
  EXPECT_EQ(state.band_lines.size(), state.price_lines.size());
  EXPECT_EQ(tables.data.TotalRowCount(), static_cast<size_t>(result.records));

  // The side tables the demo supplier switches on are there, and the stock file is newer.
  EXPECT_TRUE(state.stock_from_file);
  EXPECT_TRUE(state.quantity_discounts_present);
  EXPECT_TRUE(state.attachments_present);
  EXPECT_TRUE(state.runs_present);
  EXPECT_GT(tables.var_data.TotalRowCount(), 0u);
  // Every variant family of the price list has its variants, and every picture state occurs.
  const int variants = tables.var_data.FieldIndex("EAN");
  std::set<std::string> families;
  for (uint32_t r = 0; r < tables.var_data.TotalRowCount(); ++r)
    families.insert(tables.var_data.TextAt(r, variants));
  std::map<int64_t, int> states;
  for (uint32_t r = 0; r < tables.data.TotalRowCount(); ++r) {
    ++states[static_cast<int64_t>(tables.data.NumberAt(r, catalog::kOBR))];
    if (tables.data.NumberAt(r, catalog::kPocetVariant) > 0) {
      EXPECT_TRUE(families.count(tables.data.TextAt(r, catalog::kEAN)))
          << tables.data.TextAt(r, catalog::kEAN);
    }
  }
  for (int64_t s : {0, -1, -2, -3}) EXPECT_GT(states[s], 0) << "picture state " << s;
  // An item's further pictures and attached file are numbered and sorted into the two views.
  bool numbered = false;
  for (const auto& [ean, rows] : state.attachment_rows) {
    const auto pictures =
        catalog::AttachmentRows(tables, state, ean, catalog::AttachmentKind::Pictures);
    const auto attached =
        catalog::AttachmentRows(tables, state, ean, catalog::AttachmentKind::Files);
    EXPECT_EQ(pictures.size() + attached.size(), rows.size()) << ean;
    const int poradi = tables.prilohy_data.FieldIndex("Poradi");
    EXPECT_EQ(tables.prilohy_data.TextAt(rows.front(), poradi), "1/" + std::to_string(rows.size()));
    numbered = true;
  }
  EXPECT_TRUE(numbered);

  const auto groups = catalog::LoadGroupTree(files, *folder, messages, prompts);
  EXPECT_TRUE(groups.present);
  EXPECT_GT(groups.tree.Count(), 60);
  EXPECT_TRUE(groups.load_error.ok());
  EXPECT_TRUE(prompts.calls().empty()) << "the demo folder raised a message";
}

}  // namespace
}  // namespace mirvo::mirvoctl

// The price-list grid: columns from the supplier's description for each role, proportional
// widths from the stored or the described widths, a user's resize stored and the columns right of
// it rescaled, the reset of `StandardA`, and a 100,000-row price list that the grid shows without
// reading every row.
#include "ui/price_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>

#include <unistd.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "config/settings_file.h"
#include "tables/column_descriptions.h"
#include "tables/memtable.h"
#include "ui_test_support.h"
#include "support/temp_files.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using tables::FieldDef;
using tables::FieldType;
using tables::MemTable;

FieldDef Def(std::string name, FieldType type, std::string format = {}) {
  FieldDef def;
  def.name = std::move(name);
  def.type = type;
  def.size = type == FieldType::String ? 100 : 0;
  def.display_format = std::move(format);
  return def;
}

// EAN and Nazev for a Klient, Nazev, Cena and Sklad for a Dealer; Cena shows CenaE.
const std::vector<std::string> kFields = {
    "FieldCount=4",
    "Field1=EAN¶Kód¶80¶1¶0",
    "Field2=Nazev¶Název¶200¶1¶1",
    "Field3=Cena¶Cena¶60¶0¶1",
    "Field4=Sklad¶Skladem¶40¶0¶1",
};

class PriceGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = std::make_unique<config::SettingsFile>(dir_ / "mirvo.ini");
    ASSERT_TRUE(table_.AddFields({Def("EAN", FieldType::String), Def("Nazev", FieldType::String),
                                  Def("Cena", FieldType::Float, "#,###,###,##0.00"),
                                  Def("CenaE", FieldType::Float, "#,###,###,##0.00"),
                                  Def("Sklad", FieldType::Float, "#,###,###,##0.###")}));
    ASSERT_TRUE(table_.Append());
    ASSERT_TRUE(table_.SetString("EAN", "123"));
    ASSERT_TRUE(table_.SetFloat("Cena", 100));
    ASSERT_TRUE(table_.SetFloat("CenaE", 121));
    ASSERT_TRUE(table_.Post());
    grid_.setWidthSettings(settings_.get(), "DataGrid");
  }
  void TearDown() override { grid_.tableModel().setTable(nullptr); }

  // Makes W exactly `available` pixels.
  void SetAvailableWidth(int available) {
    grid_.resize(grid_.width() + available - grid_.availableWidth(), 300);
    ASSERT_EQ(grid_.availableWidth(), available);
  }
  std::vector<QString> Captions() {
    std::vector<QString> out;
    for (int i = 0; i < grid_.tableModel().columnCount(); ++i)
      out.push_back(grid_.tableModel().headerData(i, Qt::Horizontal).toString());
    return out;
  }

  mirvo::testing::TempDir temp_{"mirvo-price-grid"};
  const fs::path& dir_ = temp_.path();
  std::unique_ptr<config::SettingsFile> settings_;
  MemTable table_;
  PriceGrid grid_;
};

TEST_F(PriceGridTest, ColumnsFollowTheRole) {
  grid_.setPriceTable(&table_, kFields, config::Role::Klient);
  EXPECT_EQ(Captions(), (std::vector<QString>{QStringLiteral("Kód"), QStringLiteral("Název")}));

  grid_.setPriceTable(&table_, kFields, config::Role::Dealer);
  EXPECT_EQ(Captions(),
            (std::vector<QString>{QStringLiteral("Název"), "Cena", QStringLiteral("Skladem")}));
  // The price column shows the price the user pays.
  EXPECT_EQ(grid_.tableModel().data(grid_.tableModel().index(0, 1)).toString(), "121,00");
  EXPECT_EQ(grid_.tableModel().columns()[1].WidthKey(), "Cena");
  // Building the columns is no resize of the user's: nothing is stored.
  grid_.storePendingWidths();
  EXPECT_FALSE(settings_->SectionExists("DataGrid"));
}

TEST_F(PriceGridTest, WidthsAreProportionalToStoredOrDescribedWidths) {
  SetAvailableWidth(600);
  grid_.setPriceTable(&table_, kFields, config::Role::Dealer);
  // 200 : 60 : 40 of 600, the last column taking the rest less a pixel of grid line each.
  EXPECT_EQ(grid_.columnWidths(), (std::vector<int>{400, 120, 78}));

  ASSERT_TRUE(settings_->WriteString("DataGrid", "@Nazev", "100"));
  ASSERT_TRUE(settings_->WriteString("DataGrid", "@Cena", "0"));    // 0: the description's
  ASSERT_TRUE(settings_->WriteString("DataGrid", "@Sklad", "-5"));  // below 0: the same
  grid_.applyColumnWidths();
  EXPECT_EQ(grid_.columnWidths(), (std::vector<int>{300, 180, 118}));

  // A wider grid keeps the proportions.
  grid_.show();
  SetAvailableWidth(1200);
  EXPECT_EQ(grid_.columnWidths(), (std::vector<int>{600, 360, 238}));
}

TEST_F(PriceGridTest, AUsersResizeIsStoredAndRescalesTheColumnsRightOfIt) {
  SetAvailableWidth(600);
  grid_.setPriceTable(&table_, kFields, config::Role::Dealer);
  grid_.horizontalHeader()->resizeSection(0, 300);
  const std::vector<int> widths = grid_.columnWidths();
  EXPECT_EQ(widths, tables::RescaleAfterResize({300, 120, 78}, 0, 600));
  EXPECT_EQ(widths[0], 300);
  // The grid stays filled: the widths and a pixel of line between columns make W.
  EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0) + 2, 600);
  // 120 : 78 share what is left.
  EXPECT_EQ(widths[1], 181);

  grid_.storePendingWidths();
  EXPECT_EQ(settings_->ReadString("DataGrid", "@Nazev"), "300");
  EXPECT_EQ(settings_->ReadString("DataGrid", "@Cena"), std::to_string(widths[1]));
  EXPECT_EQ(settings_->ReadString("DataGrid", "@Sklad"), std::to_string(widths[2]));

  // A new grid over the same settings sizes the columns from the stored widths. They sum to
  // W less the grid lines, so they are stretched a little to fill W again: 300 : 181 : 117.
  PriceGrid again;
  again.setWidthSettings(settings_.get(), "DataGrid");
  again.resize(grid_.size());
  again.setPriceTable(&table_, kFields, config::Role::Dealer);
  EXPECT_EQ(again.columnWidths(), (std::vector<int>{301, 182, 115}));
  again.tableModel().setTable(nullptr);
}

TEST_F(PriceGridTest, FilteringAndReloadingKeepTheWidthsAndStoreNothing) {
  SetAvailableWidth(600);
  grid_.show();
  grid_.setPriceTable(&table_, kFields, config::Role::Dealer);
  const std::vector<int> widths = grid_.columnWidths();
  const int ean = table_.FieldIndex("EAN");
  table_.SetFilterPredicate([ean](const tables::RowView& row) { return row.IsNull(ean); });
  table_.SetFiltered(true);
  ASSERT_EQ(grid_.tableModel().rowCount(), 0);
  table_.SetFiltered(false);
  table_.EmptyTable();
  EXPECT_EQ(grid_.columnWidths(), widths);
  grid_.storePendingWidths();
  EXPECT_FALSE(settings_->KeyExists("DataGrid", "@Nazev"));
}

TEST_F(PriceGridTest, TheStandardLayoutResetGoesBackToTheDescriptions) {
  SetAvailableWidth(600);
  grid_.setPriceTable(&table_, kFields, config::Role::Dealer);
  grid_.horizontalHeader()->resizeSection(1, 30);
  grid_.storePendingWidths();
  ASSERT_NE(grid_.columnWidths(), (std::vector<int>{400, 120, 78}));

  ASSERT_TRUE(app::ResetStoredColumnWidths(*settings_));
  EXPECT_EQ(settings_->ReadString("DataGrid", "@Cena"), "0");
  grid_.applyColumnWidths();
  EXPECT_EQ(grid_.columnWidths(), (std::vector<int>{400, 120, 78}));
}

TEST(PriceGridLarge, AHundredThousandRowsAreShownWithoutReadingEveryRow) {
  MemTable table;
  ASSERT_TRUE(table.AddFields(
      {Def("EAN", FieldType::String), Def("Cena", FieldType::Float, "#,###,###,##0.00")}));
  table.BeginUpdate();
  for (int i = 0; i < 100000; ++i) {
    ASSERT_TRUE(table.Append());
    ASSERT_TRUE(table.SetString("EAN", std::to_string(i)));
    ASSERT_TRUE(table.SetFloat("Cena", i));
    ASSERT_TRUE(table.Post());
  }
  table.EndUpdate();

  PriceGrid grid;
  std::vector<std::string> fields = {"FieldCount=2", "Field1=EAN¶EAN¶80¶1",
                                     "Field2=Cena¶Cena¶60¶1"};
  grid.setPriceTable(&table, fields, config::Role::Klient);
  int reads = 0;
  grid.setRowColours([&](uint32_t) {
    ++reads;
    return RowColours{};
  });
  grid.resize(500, 400);
  grid.show();
  (void)grid.grab();  // paints the rows on screen
  EXPECT_EQ(grid.tableModel().rowCount(), 100000);
  EXPECT_GT(reads, 0);
  EXPECT_LT(reads, 2000);

  grid.scrollToBottom();
  (void)grid.grab();
  const int last = grid.rowAt(grid.viewport()->height() - 2);
  EXPECT_GT(last, 99900);
  EXPECT_EQ(grid.tableModel().data(grid.tableModel().index(99999, 1)).toString(),
            QStringLiteral("99 999,00"));

  reads = 0;
  const int ean = table.FieldIndex("EAN");
  table.SetFilterPredicate(
      [ean](const tables::RowView& row) { return row.AsString(ean).back() == '7'; });
  table.SetFiltered(true);
  (void)grid.grab();
  EXPECT_EQ(grid.tableModel().rowCount(), 10000);
  EXPECT_LT(reads, 2000);
  grid.tableModel().setTable(nullptr);
}

}  // namespace
}  // namespace mirvo::ui

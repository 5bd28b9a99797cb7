// The price-list grid: columns from the supplier's description for each role, widths from the
// stored or the described widths stretched to fill a wide grid and never squeezed in a narrow one,
// a user's resize stored with the other columns left alone, numbers and codes never cut short,
// tooltips for the cells that are, Home and End, the reset of `StandardA`, and a 100,000-row price
// list that the grid shows without reading every row.
#include "ui/price_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>

#include <unistd.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "catalog/price_grid_columns.h"
#include "config/supplier_config.h"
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

// The columns the catalogue gives the grid for a description list.
std::vector<tables::GridColumn> Columns(const std::vector<std::string>& fields, config::Role role) {
  std::vector<std::string> lines = {"[Fields]"};
  lines.insert(lines.end(), fields.begin(), fields.end());
  config::SupplierConfig supplier;
  supplier.LoadFromList(tables::TINIStringList(std::move(lines)));
  return catalog::PriceGridColumns(supplier, role, true);
}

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
  grid_.setPriceTable(&table_, Columns(kFields, config::Role::Klient));
  EXPECT_EQ(Captions(), (std::vector<QString>{QStringLiteral("Kód"), QStringLiteral("Název")}));

  grid_.setPriceTable(&table_, Columns(kFields, config::Role::Dealer));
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
  grid_.setPriceTable(&table_, Columns(kFields, config::Role::Dealer));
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

// A grid wider than the columns shares the extra width among them; a narrower one keeps them as
// they are and scrolls sideways instead of cutting every column short.
struct FitCase {
  const char* name;
  int available;
  std::vector<int> expected;  // for the stored widths 300 : 120 : 100
};

class PriceGridFitTest : public PriceGridTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(PriceGridFitTest, StretchesButNeverSqueezes) {
  ASSERT_TRUE(
      settings_->WriteValues("DataGrid", {{"@Nazev", "300"}, {"@Cena", "120"}, {"@Sklad", "100"}}));
  grid_.show();
  SetAvailableWidth(GetParam().available);
  grid_.setPriceTable(&table_, Columns(kFields, config::Role::Dealer));
  EXPECT_EQ(grid_.columnWidths(), GetParam().expected);
  QCoreApplication::processEvents();
  const int sum = std::accumulate(GetParam().expected.begin(), GetParam().expected.end(), 0);
  EXPECT_EQ(grid_.horizontalScrollBar()->maximum() > 0, sum + 2 > GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(Cases, PriceGridFitTest,
                         ::testing::Values(FitCase{"WideGridStretches", 1100, {635, 254, 209}},
                                           FitCase{"NarrowGridScrolls", 400, {300, 120, 100}},
                                           FitCase{"ExactFitStays", 522, {300, 120, 100}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PriceGridTest, AUsersResizeIsStoredAndLeavesTheOtherColumnsAlone) {
  grid_.show();
  SetAvailableWidth(600);
  grid_.setPriceTable(&table_, Columns(kFields, config::Role::Dealer));
  ASSERT_EQ(grid_.columnWidths(), (std::vector<int>{400, 120, 78}));
  // Widening the name does not squeeze the price and the stock: the grid scrolls sideways.
  grid_.horizontalHeader()->resizeSection(0, 700);
  EXPECT_EQ(grid_.columnWidths(), (std::vector<int>{700, 120, 78}));
  QCoreApplication::processEvents();
  EXPECT_GT(grid_.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(grid_.hiddenCellText(grid_.tableModel().index(0, 1)), QString());
  // Narrowing it leaves them too.
  grid_.horizontalHeader()->resizeSection(0, 150);
  EXPECT_EQ(grid_.columnWidths(), (std::vector<int>{150, 120, 78}));

  grid_.storePendingWidths();
  EXPECT_EQ(settings_->ReadString("DataGrid", "@Nazev"), "150");
  EXPECT_EQ(settings_->ReadString("DataGrid", "@Cena"), "120");
  EXPECT_EQ(settings_->ReadString("DataGrid", "@Sklad"), "78");

  // A window resize fits the grid from what the user made: 150 : 120 : 78 fill 600 again.
  SetAvailableWidth(601);
  SetAvailableWidth(600);
  EXPECT_EQ(grid_.columnWidths(), tables::ProportionalWidths({150, 120, 78}, 600));

  // A new grid over the same settings starts from the stored widths.
  PriceGrid again;
  again.setWidthSettings(settings_.get(), "DataGrid");
  again.resize(grid_.size());
  again.setPriceTable(&table_, Columns(kFields, config::Role::Dealer));
  EXPECT_EQ(again.columnWidths(), grid_.columnWidths());
  again.tableModel().setTable(nullptr);
}

TEST_F(PriceGridTest, NumbersAndTheItemCodeAreNeverCutShort) {
  ASSERT_TRUE(table_.Append());
  ASSERT_TRUE(table_.SetString("EAN", "8590010921669"));
  ASSERT_TRUE(table_.SetFloat("CenaE", -12345678.9));
  ASSERT_TRUE(table_.Post());
  // The supplier's widths are too narrow for the values; the grid is narrow too.
  const std::vector<std::string> fields = {"FieldCount=3", "Field1=EAN¶Kód¶10¶1¶1",
                                           "Field2=Nazev¶Název¶200¶1¶1", "Field3=Cena¶Cena¶10¶1¶1"};
  grid_.show();
  SetAvailableWidth(150);
  grid_.setPriceTable(&table_, Columns(fields, config::Role::Klient));
  const MemTableModel& model = grid_.tableModel();
  ASSERT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("-12 345 678,90"));
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(grid_.hiddenCellText(model.index(row, 0)), QString()) << row;
    EXPECT_EQ(grid_.hiddenCellText(model.index(row, 2)), QString()) << row;
  }
  EXPECT_EQ(grid_.columnWidths()[1], 200);  // names may be cut: their tooltip tells the rest
}

TEST_F(PriceGridTest, ACellCutShortShowsItsWholeTextAsItsTooltip) {
  const QString name = QStringLiteral("Šroub vratový s čtyřhranem pod hlavou M8 × 120 pozinkovaný");
  ASSERT_TRUE(table_.Locate("EAN", tables::Value{std::string("123")}));
  ASSERT_TRUE(table_.Edit());
  ASSERT_TRUE(table_.SetString("Nazev", name.toStdString()));
  ASSERT_TRUE(table_.Post());
  grid_.show();
  SetAvailableWidth(300);
  grid_.setPriceTable(&table_, Columns(kFields, config::Role::Klient));  // Kód 80 : Název 200
  const MemTableModel& model = grid_.tableModel();
  const QModelIndex code = model.index(0, 0);
  const QModelIndex cut = model.index(0, 1);
  EXPECT_EQ(grid_.hiddenCellText(cut), name);
  EXPECT_EQ(grid_.hiddenCellText(code), QString());

  const auto hover = [this](const QModelIndex& index) {
    const QPoint at = grid_.visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, grid_.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid_.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(hover(code), QString());
  EXPECT_EQ(hover(cut), name);
  // Wide enough, the name needs no tooltip.
  grid_.horizontalHeader()->resizeSection(1, 800);
  EXPECT_EQ(grid_.hiddenCellText(cut), QString());
}

// Home and End go to the first and the last item and bring the code column back into sight.
struct MoveCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  bool last;
};

class PriceGridMoveTest : public PriceGridTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PriceGridMoveTest, GoesToTheItemWithTheCodeInSight) {
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(table_.Append());
    ASSERT_TRUE(table_.SetString("EAN", "9" + std::to_string(i)));
    ASSERT_TRUE(table_.Post());
  }
  ASSERT_TRUE(settings_->WriteString("DataGrid", "@Nazev", "900"));  // wider than the grid
  grid_.resize(300, 200);
  grid_.show();
  grid_.setPriceTable(&table_, Columns(kFields, config::Role::Dealer));
  MemTableModel& model = grid_.tableModel();
  grid_.setCurrentIndex(model.index(20, 1));
  QCoreApplication::processEvents();
  grid_.horizontalScrollBar()->setValue(grid_.horizontalScrollBar()->maximum());
  ASSERT_GT(grid_.horizontalScrollBar()->value(), 0);

  QKeyEvent press(QEvent::KeyPress, GetParam().key, GetParam().modifiers);
  QCoreApplication::sendEvent(&grid_, &press);
  EXPECT_EQ(grid_.currentIndex().row(), GetParam().last ? model.rowCount() - 1 : 0);
  EXPECT_EQ(grid_.currentIndex().column(), 0);
  EXPECT_EQ(grid_.horizontalScrollBar()->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PriceGridMoveTest,
    ::testing::Values(MoveCase{"Home", Qt::Key_Home, Qt::NoModifier, false},
                      MoveCase{"End", Qt::Key_End, Qt::NoModifier, true},
                      MoveCase{"CtrlHome", Qt::Key_Home, Qt::ControlModifier, false},
                      MoveCase{"CtrlEnd", Qt::Key_End, Qt::ControlModifier, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PriceGridTest, FilteringAndReloadingKeepTheWidthsAndStoreNothing) {
  SetAvailableWidth(600);
  grid_.show();
  grid_.setPriceTable(&table_, Columns(kFields, config::Role::Dealer));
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
  grid_.setPriceTable(&table_, Columns(kFields, config::Role::Dealer));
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
      {Def("EAN", FieldType::String), Def("CenaE", FieldType::Float, "#,###,###,##0.00")}));
  table.BeginUpdate();
  for (int i = 0; i < 100000; ++i) {
    ASSERT_TRUE(table.Append());
    ASSERT_TRUE(table.SetString("EAN", std::to_string(i)));
    ASSERT_TRUE(table.SetFloat("CenaE", i));
    ASSERT_TRUE(table.Post());
  }
  table.EndUpdate();

  PriceGrid grid;
  std::vector<std::string> fields = {"FieldCount=2", "Field1=EAN¶EAN¶80¶1",
                                     "Field2=Cena¶Cena¶60¶1"};
  grid.setPriceTable(&table, Columns(fields, config::Role::Klient));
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

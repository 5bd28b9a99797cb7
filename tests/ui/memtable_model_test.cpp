// The Qt model over a MemTable: the texts, alignment and colours of the cells, and how the model
// follows the table's filters, batches, edits and reloads.
#include "ui/memtable_model.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QTableView>

#include <string>
#include <vector>

#include "tables/memtable.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

using tables::FieldDef;
using tables::FieldType;
using tables::MemTable;

// Size and format default to 0 and empty, as plain fields have.
FieldDef Def(std::string name, FieldType type, int32_t size = 0, std::string format = {}) {
  FieldDef def;
  def.name = std::move(name);
  def.type = type;
  def.size = size;
  def.display_format = std::move(format);
  return def;
}

// Three items: text, money, quantity, boolean and integer fields, with null cells in each kind.
class MemTableModelTest : public ::testing::Test {
 protected:
  // BarvaPozadi holds a colour name per row and is never shown as a column; the column "Chybi"
  // names a field the table lacks, and column 1 has its own yellow.
  void SetUp() override {
    ASSERT_TRUE(
        table_.AddFields({Def("EAN", FieldType::String, 35), Def("Nazev", FieldType::String, 100),
                          Def("Cena", FieldType::Float, 0, std::string(kMoneyFormat)),
                          Def("ks", FieldType::Float, 0, std::string(kQuantityFormat)),
                          Def("Akce", FieldType::Boolean), Def("OBR", FieldType::Integer),
                          Def("BarvaPozadi", FieldType::String, 16)}));
    AddItem("A1", "Šroub M6", 1234.5, 2.5, true, 7, "");
    // B2 has no Cena and no OBR; C3 below has no Akce and an empty name.
    AddItem("B2", "Matka", std::nullopt, 1000, false, std::nullopt, "clRed");
    AddItem("C3", "", 0.125, 3, std::nullopt, -2, "");
    model_.setTable(&table_);
    std::vector<ColumnSpec> columns;
    for (const char* f : {"EAN", "Nazev", "Cena", "ks", "Akce", "OBR", "Chybi"}) {
      ColumnSpec c;
      c.field = f;
      c.caption = QString::fromUtf8(f);
      c.width = 50;
      columns.push_back(std::move(c));
    }
    columns[1].colour = QColor(Qt::yellow);
    model_.setColumns(std::move(columns));
  }

  // An unset optional leaves its cell null; ks and both strings are always written.
  void AddItem(const char* ean, const char* nazev, std::optional<double> cena, double ks,
               std::optional<bool> akce, std::optional<int64_t> obr, const char* barva) {
    ASSERT_TRUE(table_.Append());
    ASSERT_TRUE(table_.SetString("EAN", ean));
    ASSERT_TRUE(table_.SetString("Nazev", nazev));
    if (cena) {
      ASSERT_TRUE(table_.SetFloat("Cena", *cena));
    }
    ASSERT_TRUE(table_.SetFloat("ks", ks));
    if (akce) {
      ASSERT_TRUE(table_.SetBoolean("Akce", *akce));
    }
    if (obr) {
      ASSERT_TRUE(table_.SetInteger("OBR", *obr));
    }
    ASSERT_TRUE(table_.SetString("BarvaPozadi", barva));
    // Post commits the appended row; until then the record is not part of the table.
    ASSERT_TRUE(table_.Post());
  }

  QString Text(int row, int column) const {
    return model_.data(model_.index(row, column)).toString();
  }
  std::vector<QString> Column(int column) const {
    std::vector<QString> out;
    for (int r = 0; r < model_.rowCount(); ++r) out.push_back(Text(r, column));
    return out;
  }

  MemTable table_;
  MemTableModel model_;
};

TEST_F(MemTableModelTest, ShowsEachKindInTheProgramsFormats) {
  ASSERT_EQ(model_.rowCount(), 3);
  ASSERT_EQ(model_.columnCount(), 7);
  using V = std::vector<QString>;
  EXPECT_EQ(Column(0), (V{"A1", "B2", "C3"}));
  EXPECT_EQ(Column(1), (V{QStringLiteral("Šroub M6"), "Matka", ""}));
  // Money has two decimals, a comma and space grouping: 1234.5 gives "1 234,50" and 0.125 gives
  // "0,13".
  EXPECT_EQ(Column(2), (V{QStringLiteral("1 234,50"), "", "0,13"}));  // money, null empty
  EXPECT_EQ(Column(3), (V{"2,5", QStringLiteral("1 000"), "3"}));     // quantity
  // Booleans read True or False, and a null shows empty.
  EXPECT_EQ(Column(4), (V{"True", "False", ""}));
  EXPECT_EQ(Column(5), (V{"7", "", "-2"}));
  EXPECT_EQ(Column(6), (V{"", "", ""}));  // a field the table does not have
  // -1 marks a column with no field behind it.
  EXPECT_EQ(model_.fieldOf(6), -1);
  EXPECT_EQ(model_.headerData(1, Qt::Horizontal).toString(), "Nazev");
}

TEST_F(MemTableModelTest, NumbersAreRightAlignedTextLeft) {
  // Masks to the horizontal bits so any vertical alignment the model adds does not matter.
  auto alignment = [&](int column) {
    return model_.data(model_.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>() &
           Qt::AlignHorizontal_Mask;
  };
  EXPECT_EQ(alignment(0), Qt::AlignLeft);
  EXPECT_EQ(alignment(1), Qt::AlignLeft);
  EXPECT_EQ(alignment(2), Qt::AlignRight);
  EXPECT_EQ(alignment(3), Qt::AlignRight);
  EXPECT_EQ(alignment(4), Qt::AlignLeft);
  EXPECT_EQ(alignment(5), Qt::AlignRight);
}

TEST_F(MemTableModelTest, RowColoursWinOverTheColumnColour) {
  const int barva = table_.FieldIndex("BarvaPozadi");
  // The callback gets a record number and is asked per cell; a colour it leaves unset falls
  // through to the column's colour, then to none.
  model_.setRowColours([&](uint32_t row) {
    RowColours colours;
    if (table_.RawTextAt(row, barva) == "clRed") {
      colours.background = QColor(Qt::red);
      colours.foreground = QColor(Qt::white);
    }
    return colours;
  });
  auto background = [&](int row, int column) {
    return model_.data(model_.index(row, column), Qt::BackgroundRole);
  };
  EXPECT_EQ(background(1, 1).value<QColor>(), QColor(Qt::red));
  EXPECT_EQ(background(1, 0).value<QColor>(), QColor(Qt::red));
  EXPECT_EQ(model_.data(model_.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
  EXPECT_EQ(background(0, 1).value<QColor>(), QColor(Qt::yellow));  // the column's colour
  EXPECT_FALSE(background(0, 0).isValid());                         // the grid's own
  EXPECT_FALSE(model_.data(model_.index(0, 0), Qt::ForegroundRole).isValid());
}

TEST_F(MemTableModelTest, AFilterResetsTheModelOnceToTheVisibleRows) {
  const int ean = table_.FieldIndex("EAN");
  // Hides B2; visible rows become A1 and C3.
  table_.SetFilterPredicate(
      [ean](const tables::RowView& row) { return row.AsString(ean) != "B2"; });
  int resets = 0;
  QObject::connect(&model_, &QAbstractItemModel::modelReset, [&] { ++resets; });
  table_.SetFiltered(true);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(Column(0), (std::vector<QString>{"A1", "C3"}));
  // recordAt maps visible row 1 to record 2, which is C3, counted from 0.
  EXPECT_EQ(model_.recordAt(1), std::optional<uint32_t>(2));

  table_.SetFiltered(false);
  EXPECT_EQ(Column(0), (std::vector<QString>{"A1", "B2", "C3"}));
}

TEST_F(MemTableModelTest, ABatchResetsOnceAndAnEditRepaintsItsRowOnly) {
  int resets = 0;
  std::vector<std::pair<int, int>> changed;
  QObject::connect(&model_, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&model_, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& from, const QModelIndex& to) {
                     changed.emplace_back(from.row(), to.row());
                   });
  // Between BeginUpdate and EndUpdate the three edits add up to a single reset.
  table_.BeginUpdate();
  for (table_.First(); !table_.Eof(); table_.Next()) {
    ASSERT_TRUE(table_.Edit());
    ASSERT_TRUE(table_.SetFloat("Cena", 10));
    ASSERT_TRUE(table_.Post());
  }
  table_.EndUpdate();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(Column(2), (std::vector<QString>{"10,00", "10,00", "10,00"}));

  changed.clear();
  // SetRecNo counts from 1: record 2 is model row 1, and only that row is repainted.
  ASSERT_TRUE(table_.SetRecNo(2));
  ASSERT_TRUE(table_.Edit());
  ASSERT_TRUE(table_.SetFloat("Cena", 99.9));
  ASSERT_TRUE(table_.Post());
  EXPECT_EQ(resets, 1);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], std::make_pair(1, 1));
  EXPECT_EQ(Text(1, 2), "99,90");
}

TEST_F(MemTableModelTest, FollowsATableReloadedWithOtherFields) {
  int resets = 0;
  QObject::connect(&model_, &QAbstractItemModel::modelReset, [&] { ++resets; });
  // Fields cleared and redefined: the model resets at least once and matches columns to fields by
  // name again.
  table_.ClearFields();
  ASSERT_TRUE(
      table_.AddFields({Def("Cena", FieldType::String, 20), Def("EAN", FieldType::String, 35)}));
  ASSERT_TRUE(table_.Append());
  ASSERT_TRUE(table_.SetString("EAN", "X9"));
  ASSERT_TRUE(table_.SetString("Cena", "dohodou"));
  ASSERT_TRUE(table_.Post());
  EXPECT_GE(resets, 1);
  ASSERT_EQ(model_.rowCount(), 1);
  // Column 0, EAN, is now field 1.
  EXPECT_EQ(model_.fieldOf(0), 1);
  EXPECT_EQ(model_.fieldOf(1), -1);  // `Nazev` is gone
  EXPECT_EQ(Text(0, 0), "X9");
  EXPECT_EQ(Text(0, 1), "");
  // Cena is now a String field, so its text is shown unformatted.
  EXPECT_EQ(Text(0, 2), "dohodou");  // now text, shown as stored
  EXPECT_EQ(model_.kindOf(2), DisplayKind::Text);
}

TEST_F(MemTableModelTest, DetachedModelIsEmpty) {
  // Detached, the model has no rows but keeps its seven columns.
  model_.setTable(nullptr);
  EXPECT_EQ(model_.rowCount(), 0);
  EXPECT_EQ(model_.columnCount(), 7);
  // The table no longer reaches the model.
  table_.EmptyTable();
  EXPECT_EQ(model_.rowCount(), 0);
}

TEST(DisplayKindOf, FollowsTypeAndFormat) {
  struct Case {
    FieldType type;
    std::string format;
    DisplayKind kind;
  };
  // A Float with the money format is Money, with the quantity format Quantity, with no format
  // Number, and with any other format, such as "0.0", Masked.
  const Case cases[] = {
      {FieldType::String, "", DisplayKind::Text},
      {FieldType::Float, std::string(kMoneyFormat), DisplayKind::Money},
      {FieldType::Currency, std::string(kMoneyFormat), DisplayKind::Money},
      {FieldType::Float, std::string(kQuantityFormat), DisplayKind::Quantity},
      {FieldType::Float, "", DisplayKind::Number},
      {FieldType::Float, "0.0", DisplayKind::Masked},
      {FieldType::Integer, "", DisplayKind::Integer},
      {FieldType::Boolean, "", DisplayKind::Boolean},
      {FieldType::Date, "", DisplayKind::Date},
      {FieldType::Graphic, "", DisplayKind::Picture},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayKindOf(Def("F", c.type, 0, c.format)), c.kind)
        << static_cast<int>(c.type) << " " << c.format;
  }
}

}  // namespace
}  // namespace mirvo::ui

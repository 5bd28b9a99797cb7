// The group tree on Qt: nodes under their parents, each item carrying its node number both ways.
#include "ui/group_tree_view.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QIcon>
#include <QImage>

#include <string>
#include <vector>

#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

TEST(GroupTreeView, NodesSitUnderTheirParentsAndKnowTheirNumbers) {
  const auto tree = catalog::GroupTree::Parse(
      {"Nářadí", " Ruční", "  Kladiva", " Elektrické", "Spojovací materiál"},
      {"10¶1¶5", "11¶1¶3", "12¶1¶1", "13¶4¶5", "20¶6¶9"});
  ASSERT_EQ(tree.Count(), 5);
  QStandardItemModel model;
  model.appendRow(new QStandardItem(QStringLiteral("stará položka")));
  FillGroupTreeModel(tree, model);

  ASSERT_EQ(model.rowCount(), 2);  // the old item is gone
  const QModelIndex tools = model.index(0, 0);
  EXPECT_EQ(tools.data().toString(), QStringLiteral("Nářadí"));
  ASSERT_EQ(model.rowCount(tools), 2);
  const QModelIndex manual = model.index(0, 0, tools);
  EXPECT_EQ(manual.data().toString(), QStringLiteral("Ruční"));
  EXPECT_EQ(model.index(0, 0, manual).data().toString(), QStringLiteral("Kladiva"));
  EXPECT_EQ(model.index(1, 0, tools).data().toString(), QStringLiteral("Elektrické"));
  EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Spojovací materiál"));
  EXPECT_FALSE(model.itemFromIndex(tools)->isEditable());

  for (int node = 0; node < tree.Count(); ++node) {
    const QModelIndex index = IndexOfGroupNode(model, node);
    ASSERT_TRUE(index.isValid()) << node;
    EXPECT_EQ(GroupNodeOf(index), node);
    EXPECT_EQ(index.data().toString().toStdString(), tree.Node(node).caption);
  }
  EXPECT_FALSE(IndexOfGroupNode(model, 5).isValid());
  EXPECT_EQ(GroupNodeOf(QModelIndex()), std::nullopt);

  FillGroupTreeModel(catalog::GroupTree(), model);
  EXPECT_EQ(model.rowCount(), 0);
}

// A two-cell strip as the supplier ships it (a Windows bitmap): cell 0 red with one pixel in the
// mask colour, cell 1 blue.
catalog::GroupIconGrid TwoCellGrid(int columns, int rows) {
  QImage image(32, 16, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 0));
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) image.setPixelColor(x, y, QColor(0, 0, 255));
  image.setPixelColor(3, 4, QColor(0xFF, 0xF1, 0x58));  // $0058F1FF read as 0x00BBGGRR
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "BMP"));
  catalog::GroupIconGrid grid;
  grid.bitmap = bytes.toStdString();
  grid.columns = columns;
  grid.rows = rows;
  grid.mask = config::Colour::FromBgr(0x58F1FF);
  return grid;
}

QRgb PixelOf(const QIcon& icon, QIcon::Mode mode, QIcon::State state, int x = 8, int y = 8) {
  return icon.pixmap(QSize(16, 16), mode, state).toImage().pixel(x, y);
}

TEST(GroupTreeView, IconCellsAreCutInOrderWithTheMaskTransparent) {
  // A grid that claims more cells than the bitmap has gives null cells for the missing ones.
  const std::vector<QPixmap> cells = CutGroupIcons(TwoCellGrid(2, 2));
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].toImage().pixel(8, 8), qRgb(255, 0, 0));
  EXPECT_EQ(qAlpha(cells[0].toImage().pixel(3, 4)), 0);
  EXPECT_EQ(cells[1].toImage().pixel(8, 8), qRgb(0, 0, 255));
  EXPECT_TRUE(cells[2].isNull());
  EXPECT_TRUE(cells[3].isNull());

  catalog::GroupIconGrid broken = TwoCellGrid(2, 1);
  broken.bitmap.resize(10);
  EXPECT_TRUE(CutGroupIcons(broken).empty());
}

TEST(GroupTreeView, NodesShowTheCellsTheirDataLinesName) {
  // Columns 8, 9 and 10: the icon, the icon when selected, the icon when expanded.
  const auto tree =
      catalog::GroupTree::Parse({"Nářadí", " Kladiva", "Barvy", "Lepidla"},
                                {"10¶1¶5¶¶¶¶¶0¶1¶1", "11¶1¶5¶¶¶¶¶1", "20¶6¶9", "30¶10¶12¶¶¶¶¶7"});
  const std::vector<QPixmap> cells = CutGroupIcons(TwoCellGrid(2, 1));
  QStandardItemModel model;
  FillGroupTreeModel(tree, model, cells);
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);

  const QIcon tools = IndexOfGroupNode(model, 0).data(Qt::DecorationRole).value<QIcon>();
  ASSERT_FALSE(tools.isNull());
  EXPECT_EQ(PixelOf(tools, QIcon::Normal, QIcon::Off), red);
  EXPECT_EQ(PixelOf(tools, QIcon::Selected, QIcon::Off), blue);
  EXPECT_EQ(PixelOf(tools, QIcon::Normal, QIcon::On), blue);

  // Only the plain cell named: selected and expanded show it too.
  const QIcon hammers = IndexOfGroupNode(model, 1).data(Qt::DecorationRole).value<QIcon>();
  ASSERT_FALSE(hammers.isNull());
  EXPECT_EQ(PixelOf(hammers, QIcon::Normal, QIcon::Off), blue);
  EXPECT_EQ(PixelOf(hammers, QIcon::Selected, QIcon::Off), blue);
  EXPECT_EQ(PixelOf(hammers, QIcon::Normal, QIcon::On), blue);

  // No cell named, or one the grid does not have: no icon.
  for (int node : {2, 3}) {
    EXPECT_TRUE(IndexOfGroupNode(model, node).data(Qt::DecorationRole).value<QIcon>().isNull())
        << node;
  }
}

}  // namespace
}  // namespace mirvo::ui

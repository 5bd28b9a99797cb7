#include "ui/group_tree_view.h"

#include <QIcon>
#include <QImage>
#include <QStandardItem>

#include <vector>

namespace mirvo::ui {

namespace {

constexpr int kIconSize = 16;

// The icon of a node: its plain cell, and the cells for a selected (mode Selected) and an
// expanded node (state On, which the tree's delegate asks for an open node).
QIcon NodeIcon(const catalog::GroupNode& node, const std::vector<QPixmap>& icons) {
  const catalog::GroupNodeIcons cells = catalog::NodeIcons(node);
  auto cell = [&](int index) -> const QPixmap* {
    if (index < 0 || static_cast<size_t>(index) >= icons.size()) return nullptr;
    const QPixmap& pixmap = icons[static_cast<size_t>(index)];
    return pixmap.isNull() ? nullptr : &pixmap;
  };
  const QPixmap* normal = cell(cells.normal);
  if (normal == nullptr) return {};
  QIcon icon;
  icon.addPixmap(*normal, QIcon::Normal, QIcon::Off);
  const QPixmap* selected = cell(cells.selected);
  icon.addPixmap(selected != nullptr ? *selected : *normal, QIcon::Selected, QIcon::Off);
  const QPixmap* expanded = cell(cells.expanded);
  icon.addPixmap(expanded != nullptr ? *expanded : *normal, QIcon::Normal, QIcon::On);
  icon.addPixmap(selected != nullptr ? *selected : *normal, QIcon::Selected, QIcon::On);
  return icon;
}

}  // namespace

std::vector<QPixmap> CutGroupIcons(const catalog::GroupIconGrid& grid) {
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(grid.bitmap.data()),
                          static_cast<int>(grid.bitmap.size()), "BMP")) {
    return {};
  }
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (grid.mask.IsRgb()) {
    const QRgb mask = qRgb(grid.mask.Red(), grid.mask.Green(), grid.mask.Blue());
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        if ((line[x] & 0x00FFFFFFu) == (mask & 0x00FFFFFFu)) line[x] = qRgba(0, 0, 0, 0);
      }
    }
  }
  std::vector<QPixmap> cells;
  // The grid's size comes from the configuration and may claim more cells than the bitmap has;
  // a sane upper bound keeps a wrong `IkonyCols` from costing memory.
  const int64_t count = static_cast<int64_t>(grid.columns) * grid.rows;
  if (grid.columns <= 0 || grid.rows <= 0 || count > 65536) return {};
  cells.reserve(static_cast<size_t>(count));
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column) {
      const QRect rect(column * kIconSize, row * kIconSize, kIconSize, kIconSize);
      cells.push_back(image.rect().contains(rect) ? QPixmap::fromImage(image.copy(rect))
                                                  : QPixmap());
    }
  }
  return cells;
}

void FillGroupTreeModel(const catalog::GroupTree& tree, QStandardItemModel& model,
                        const std::vector<QPixmap>& icons) {
  model.clear();
  model.setColumnCount(1);
  std::vector<QStandardItem*> items;
  items.reserve(static_cast<size_t>(tree.Count()));
  for (int i = 0; i < tree.Count(); ++i) {
    const catalog::GroupNode& node = tree.Node(i);
    auto* item = new QStandardItem(QString::fromStdString(node.caption));
    item->setEditable(false);
    item->setData(i, kGroupNodeRole);
    if (!icons.empty()) item->setIcon(NodeIcon(node, icons));
    // Nodes come in pre-order, so a parent always precedes its children; anything else would
    // be a tree the parser never makes, and the node is then shown at the top level.
    QStandardItem* parent = node.parent >= 0 && node.parent < i
                                ? items[static_cast<size_t>(node.parent)]
                                : model.invisibleRootItem();
    parent->appendRow(item);
    items.push_back(item);
  }
}

std::optional<int> GroupNodeOf(const QModelIndex& index) {
  if (!index.isValid()) return std::nullopt;
  const QVariant node = index.data(kGroupNodeRole);
  if (!node.isValid()) return std::nullopt;
  return node.toInt();
}

QModelIndex IndexOfGroupNode(const QStandardItemModel& model, int node) {
  if (model.rowCount() == 0) return {};
  const QModelIndexList found = model.match(model.index(0, 0), kGroupNodeRole, node, 1,
                                            Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? QModelIndex() : found.first();
}

}  // namespace mirvo::ui

#include "ui/group_tree_view.h"

#include <QStandardItem>

#include <vector>

namespace mirvo::ui {

void FillGroupTreeModel(const catalog::GroupTree& tree, QStandardItemModel& model) {
  model.clear();
  model.setColumnCount(1);
  std::vector<QStandardItem*> items;
  items.reserve(static_cast<size_t>(tree.Count()));
  for (int i = 0; i < tree.Count(); ++i) {
    const catalog::GroupNode& node = tree.Node(i);
    auto* item = new QStandardItem(QString::fromStdString(node.caption));
    item->setEditable(false);
    item->setData(i, kGroupNodeRole);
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

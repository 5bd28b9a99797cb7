// The group tree of the left panel (`SkupinyTree`) on Qt: the catalogue's GroupTree nodes as
// items of a tree model, each carrying its node number, so that a selection in the view maps back
// to the node the catalogue's logic (GroupSet, radio buttons) works with.
#pragma once

#include <QModelIndex>
#include <QStandardItemModel>

#include <optional>

#include "catalog/group_tree.h"

namespace mirvo::ui {

// The item data role that holds the node number.
inline constexpr int kGroupNodeRole = Qt::UserRole + 1;

// Replaces the model's items with the tree's nodes (captions as shown, children under their
// parents, in tree order). Items are not editable.
void FillGroupTreeModel(const catalog::GroupTree& tree, QStandardItemModel& model);

// The node number of an item; nullopt for an invalid index or an item of another model.
std::optional<int> GroupNodeOf(const QModelIndex& index);

// The model index of a node, invalid when the model has no such node.
QModelIndex IndexOfGroupNode(const QStandardItemModel& model, int node);

}  // namespace mirvo::ui

// The group tree of the left panel (`SkupinyTree`) on Qt: the catalogue's GroupTree nodes as
// items of a tree model, each carrying its node number, so that a selection in the view maps back
// to the node the catalogue's logic (GroupSet, radio buttons) works with.
#pragma once

#include <QModelIndex>
#include <QPixmap>
#include <QStandardItemModel>

#include <optional>
#include <vector>

#include "catalog/group_tree.h"

namespace mirvo::ui {

// The item data role that holds the node number.
inline constexpr int kGroupNodeRole = Qt::UserRole + 1;

// The 16 × 16 cells of the supplier's icon grid, left to right and top to bottom, with the mask
// colour made transparent. A cell outside the bitmap is a null pixmap; a bitmap Qt cannot read
// gives no cells.
std::vector<QPixmap> CutGroupIcons(const catalog::GroupIconGrid& grid);

// Replaces the model's items with the tree's nodes (captions as shown, children under their
// parents, in tree order). Items are not editable. With icons, a node whose data line names a
// cell shows it (the selected and expanded cells when it names them too).
void FillGroupTreeModel(const catalog::GroupTree& tree, QStandardItemModel& model,
                        const std::vector<QPixmap>& icons = {});

// The node number of an item; nullopt for an invalid index or an item of another model.
std::optional<int> GroupNodeOf(const QModelIndex& index);

// The model index of a node, invalid when the model has no such node.
QModelIndex IndexOfGroupNode(const QStandardItemModel& model, int node);

}  // namespace mirvo::ui

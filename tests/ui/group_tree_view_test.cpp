// The group tree on Qt: nodes under their parents, each item carrying its node number both ways.
#include "ui/group_tree_view.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mirvo::ui

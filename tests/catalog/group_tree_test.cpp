// The group tree: parsing the tree and node data lines, the special roots, and the group set a
// selection stands for.
#include "catalog/group_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace mirvo::catalog {
namespace {

// Node data lines: id¶first¶last.
std::string DataLine(std::string_view id, int first, int last) {
  // The pilcrow separator is written as its two UTF-8 bytes, C2 B6.
  return std::string(id) + "\xC2\xB6" + std::to_string(first) + "\xC2\xB6" + std::to_string(last);
}

// Depth is the count of leading spaces or tabs. The parent is the nearest earlier node one level
// up, and next_sibling skips the whole subtree: node 0 "A" jumps to node 4 "B". SubtreeEnd is one
// past the last descendant, so leaf 3 ends at 4 and the last node ends at Count().
TEST(GroupTreeTest, ParseBuildsDepthsParentsAndSiblings) {
  const GroupTree tree = GroupTree::Parse({"A", " A1", "\tA2", "  A2a", "B"},
                                          {DataLine("10", 0, 0), DataLine("11", 0, 4)});
  ASSERT_EQ(tree.Count(), 5);
  EXPECT_EQ(tree.Node(1).caption, "A1");
  EXPECT_EQ(tree.Node(2).depth, 1);  // a tab counts one
  EXPECT_EQ(tree.Node(3).parent, 2);
  EXPECT_EQ(tree.Node(1).next_sibling, 2);
  EXPECT_EQ(tree.Node(0).next_sibling, 4);
  EXPECT_EQ(tree.Node(2).next_sibling, kNoNode);
  EXPECT_TRUE(tree.Node(0).has_children);
  EXPECT_FALSE(tree.Node(4).has_children);
  // Nodes without a data line read as an empty line.
  EXPECT_EQ(tree.Node(3).group_id, "0");
  // Node 3 has no data line, so its range fields come out equal and it counts one own item, as a
  // 0..0 range does.
  EXPECT_EQ(tree.Node(3).OwnItemCount(), 1);
  EXPECT_EQ(tree.SubtreeEnd(3), 4);
  EXPECT_EQ(tree.SubtreeEnd(4), 5);
}

// "   C" jumps from depth 1 to depth 3, so parsing reports an error and keeps only A and B. An
// indented first line has no parent at all, so it fails with an empty tree.
TEST(GroupTreeTest, DepthJumpStopsWithTheNodesReadSoFar) {
  Status error;
  const GroupTree tree = GroupTree::Parse({"A", " B", "   C", "D"}, {}, &error);
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(tree.Count(), 2);
  Status first_error;
  EXPECT_TRUE(GroupTree::Parse({" A"}, {}, &first_error).Empty());
  EXPECT_FALSE(first_error.ok());
}

// The 35-character id is cut to its first 30 characters, and an empty data line gives the id "0".
TEST(GroupTreeTest, GroupIdsAreCutToThirtyCharactersAndEmptyReadsAsZero) {
  const std::string long_id(35, 'x');
  const GroupTree tree = GroupTree::Parse({"A", "B"}, {DataLine(long_id, 1, 2), ""});
  EXPECT_EQ(tree.Node(0).group_id, std::string(30, 'x'));
  EXPECT_EQ(tree.Node(1).group_id, "0");
}

struct RootsCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> data;
  bool promotions;
  int news;
  int first_group;
};

class GroupRootsTest : public ::testing::TestWithParam<RootsCase> {};

TEST_P(GroupRootsTest, FindsSpecialRootsAndFirstGroup) {
  const RootsCase& c = GetParam();
  const GroupTree tree = GroupTree::Parse(c.lines, c.data);
  // The 99 passed here is the first_group that comes back when no later root qualifies, as the
  // NewsLast and SingleRoot rows show.
  const GroupRoots roots = FindGroupRoots(tree, 99);
  EXPECT_EQ(roots.promotions, c.promotions);
  EXPECT_EQ(roots.news, c.news);
  EXPECT_EQ(roots.first_group, c.first_group);
}

// Per these rows, a root with id "-2" marks promotions and a root with id exactly "-1" marks news;
// "-1x" is neither. first_group is the root after news when there is one (3), otherwise the second
// root (1).
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupRootsTest,
    ::testing::Values(RootsCase{"BothSpecial",
                                {"Akce", " x", "Novinky", "Skupina"},
                                {DataLine("-2", 0, 0), DataLine("5", 0, 0), DataLine("-1", 0, 0),
                                 DataLine("7", 0, 0)},
                                true,
                                2,
                                3},
                      RootsCase{"OnlyPromotions",
                                {"Akce", "Skupina", "Dalsi"},
                                {DataLine("-2", 0, 0), DataLine("7", 0, 0), DataLine("8", 0, 0)},
                                true,
                                kNoNode,
                                1},
                      RootsCase{"NoSpecial",
                                {"A", "B", "C"},
                                {DataLine("1", 0, 0), DataLine("-1x", 0, 0), DataLine("3", 0, 0)},
                                false,
                                kNoNode,
                                1},
                      // A news node without a following root keeps the previous first group.
                      RootsCase{"NewsLast",
                                {"Akce", "Novinky"},
                                {DataLine("-2", 0, 0), DataLine("-1", 0, 0)},
                                true,
                                1,
                                99},
                      RootsCase{
                          "SingleRoot", {"A", " B"}, {DataLine("1", 0, 0)}, false, kNoNode, 99}),
    [](const auto& p) { return std::string(p.param.name); });

// selected is a node index, or nullopt for no selection. expected lists group ids in ascending
// string order.
struct GroupSetCase {
  const char* name;
  std::optional<int> selected;
  bool all_items;
  std::vector<std::string> expected;
};

// 0 G1 (range 5..5: one item, three children)
// 1  G11
// 2  G12 (range 0..1: two items, one child)
// 3   G121
// 4  G13
// 5 G2 (range 3..2: none, children to the end)
// 6  G21
// 7   G211
const GroupTree& SetTree() {
  // Built once as a function-local static and shared by every GroupSetTest instance. The last data
  // line is empty, so G211's id reads as "0".
  static const GroupTree tree = GroupTree::Parse(
      {"G1", " G11", " G12", "  G121", " G13", "G2", " G21", "  G211"},
      {DataLine("g1", 5, 5), DataLine("g11", 0, 0), DataLine("g12", 0, 1), DataLine("g121", 0, 0),
       DataLine("g13", 0, 0), DataLine("g2", 3, 2), DataLine("g21", 0, 0), DataLine("", 0, 0)});
  return tree;
}

class GroupSetTest : public ::testing::TestWithParam<GroupSetCase> {};

TEST_P(GroupSetTest, BuildsSortedIds) {
  const GroupSetCase& c = GetParam();
  EXPECT_EQ(BuildGroupSet(SetTree(), c.selected, c.all_items), c.expected);
}

// all_items or an empty selection gives an empty set. A node owning one item or none expands to
// its whole subtree: G2 (3..2) yields g2, g21 and G211's "0", with "0" sorted first. A node owning
// two items, or a leaf, yields only its own id.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupSetTest,
    ::testing::Values(
        GroupSetCase{"AllItemsIsEmpty", 0, true, {}},
        GroupSetCase{"NoSelectionIsEmpty", std::nullopt, false, {}},
        GroupSetCase{"OneItemTakesWholeSubtree", 0, false, {"g1", "g11", "g12", "g121", "g13"}},
        GroupSetCase{"TwoItemsOnlyOwnId", 2, false, {"g12"}},
        GroupSetCase{"LeafOnlyOwnId", 4, false, {"g13"}},
        GroupSetCase{"LastNodeWalksToTheEnd", 5, false, {"0", "g2", "g21"}},
        GroupSetCase{"DeepLastNodeWithChildren", 6, false, {"0", "g21"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(GroupRadioTest, RadioButtonsSelectTheirNodes) {
  const GroupTree tree =
      GroupTree::Parse({"Akce", "Novinky", "Skupina"},
                       {DataLine("-2", 0, 0), DataLine("-1", 0, 0), DataLine("1", 0, 0)});
  // Called without the fallback argument; the tree has a root after news, so first_group is 2
  // regardless.
  const GroupRoots roots = FindGroupRoots(tree);
  EXPECT_EQ(NodeForRadio(GroupRadio::Promotions, tree, roots), 0);
  EXPECT_EQ(NodeForRadio(GroupRadio::News, tree, roots), 1);
  EXPECT_EQ(NodeForRadio(GroupRadio::Groups, tree, roots), 2);
  // The All radio stands for no node and maps to nullopt.
  EXPECT_EQ(NodeForRadio(GroupRadio::All, tree, roots), std::nullopt);
  EXPECT_EQ(RadioForNode(0, tree, roots), GroupRadio::Promotions);
  EXPECT_EQ(RadioForNode(1, tree, roots), GroupRadio::News);
  EXPECT_EQ(RadioForNode(2, tree, roots), GroupRadio::Groups);
  EXPECT_EQ(roots.promotions_caption, "Akce");
  EXPECT_EQ(roots.news_caption, "Novinky");
}

// A bitmap header: "BM", the rest of the 14-byte file header, then an info header of
// `header_size` bytes whose width and height are 16-bit (core header) or 32-bit fields.
std::string Bitmap(uint32_t header_size, int32_t width, int32_t height) {
  std::string b = "BM" + std::string(12, '\0');
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(header_size, 4);
  // A 12-byte header is the core form, whose width and height take two bytes each; every other
  // size uses four.
  const int field = header_size == 12 ? 2 : 4;
  put(static_cast<uint32_t>(width), field);
  put(static_cast<uint32_t>(height), field);
  // Zero-pads to the full header length: 14+40 = 54 bytes for an info header, and 14+12 = 26 for a
  // core header.
  b.resize(14 + std::max<size_t>(header_size, 12), '\0');
  return b;
}

// A negative height (top-down rows) is reported as its absolute value. A zero width or height, a
// missing "BM" mark, or input shorter than the full header all give nullopt. The 30-byte cut still
// holds width and height (bytes 18 to 25) but not the whole 40-byte info header.
TEST(GroupIconsTest, BitmapSizeOfEachHeaderKind) {
  using Size = std::optional<std::pair<int, int>>;
  const struct {
    const char* name;
    std::string bytes;
    Size size;
  } cases[] = {
      {"info header", Bitmap(40, 256, 64), std::pair{256, 64}},
      {"top-down rows", Bitmap(40, 256, -64), std::pair{256, 64}},
      {"later info header", Bitmap(124, 32, 16), std::pair{32, 16}},
      {"core header", Bitmap(12, 160, 48), std::pair{160, 48}},
      {"no width", Bitmap(40, 0, 64), std::nullopt},
      {"no height", Bitmap(40, 16, 0), std::nullopt},
      // A core header with no pixels is no more a bitmap than an info header with none.
      {"core header without width", Bitmap(12, 0, 255), std::nullopt},
      {"core header without height", Bitmap(12, 16, 0), std::nullopt},
      {"not a bitmap", "GIF89a" + std::string(40, '\0'), std::nullopt},
      {"cut short", Bitmap(40, 16, 16).substr(0, 30), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BitmapSize(c.bytes), c.size);
  }
}

}  // namespace
}  // namespace mirvo::catalog

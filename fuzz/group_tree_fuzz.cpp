// Fuzz target for the catalogue's group tree: the tree file (captions with their depth in leading
// blanks and tabs), the node data file ("¶" lines) and the icon grid's bitmap header. The bytes
// are the tree text, a NUL, and the data text (and the whole as a bitmap). Checks the tree's
// shape: parents come before their children one level up, siblings share parent and depth, and
// every subtree is the run of deeper nodes that follows its root, ending where SubtreeEnd says.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/group_tree.h"
#include "fuzz_support.h"
#include "securefile/securefile.h"

namespace {

using mirvo::catalog::GroupTree;
using mirvo::catalog::kNoNode;
using mirvo::fuzz::Require;

void CheckShape(const GroupTree& tree) {
  const int count = std::min(tree.Count(), 300);  // the subtree check is quadratic
  for (int n = 0; n < count; ++n) {
    const auto& node = tree.Node(n);
    if (node.parent == kNoNode) {
      Require(node.depth == 0);
    } else {
      Require(node.parent < n && tree.Node(node.parent).depth == node.depth - 1);
      Require(tree.Node(node.parent).has_children);
    }
    if (node.next_sibling != kNoNode) {
      Require(node.next_sibling > n && node.next_sibling < tree.Count());
      Require(tree.Node(node.next_sibling).parent == node.parent);
      Require(tree.Node(node.next_sibling).depth == node.depth);
    }
    const int end = tree.SubtreeEnd(n);
    Require(end > n && end <= tree.Count());
    for (int inner = n + 1; inner < end; ++inner) Require(tree.Node(inner).depth > node.depth);
    if (end < tree.Count()) Require(tree.Node(end).depth <= node.depth);
    Require(node.has_children == (n + 1 < end));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t nul = bytes.find('\0');
  const std::string_view tree_text = bytes.substr(0, nul);
  const std::string_view data_text =
      nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1);
  mirvo::Status error;
  const GroupTree tree = GroupTree::Parse(mirvo::securefile::TextToList(tree_text),
                                          mirvo::securefile::TextToList(data_text), &error);
  CheckShape(tree);
  const auto roots = mirvo::catalog::FindGroupRoots(tree);
  for (int n = 0; n < std::min(tree.Count(), 50); ++n) {
    const auto set = mirvo::catalog::BuildGroupSet(tree, n, false);
    Require(!set.empty());
    const auto icons = mirvo::catalog::NodeIcons(tree.Node(n));
    Require(icons.normal < 0 || icons.selected >= 0);
    (void)mirvo::catalog::RadioForNode(n, tree, roots);
  }
  for (int radio = 0; radio < 4; ++radio) {
    const auto node =
        mirvo::catalog::NodeForRadio(static_cast<mirvo::catalog::GroupRadio>(radio), tree, roots);
    if (node) Require(*node >= 0 && *node < tree.Count());
  }
  if (const auto bitmap = mirvo::catalog::BitmapSize(bytes))
    Require(bitmap->first > 0 && bitmap->second >= 0);
  return 0;
}

std::vector<std::string> MirvoFuzzSeeds() {
  using mirvo::securefile::ListToText;
  const std::string tree =
      ListToText({"Akce", "Novinky", "Spojovací materiál", " Šrouby", "  Metrické", "  Do dřeva",
                  " Matice", "\tPodložky", "Nářadí", " Ruční"});
  const std::string data =
      ListToText({"-2\xC2\xB6"
                  "0\xC2\xB6"
                  "0",
                  "-1\xC2\xB6"
                  "0\xC2\xB6"
                  "0",
                  "10\xC2\xB6"
                  "1\xC2\xB6"
                  "1",
                  "11\xC2\xB6"
                  "1\xC2\xB6"
                  "40\xC2\xB6\xC2\xB6\xC2\xB6\xC2\xB6\xC2\xB6"
                  "3\xC2\xB6"
                  "4",
                  "12\xC2\xB6"
                  "1\xC2\xB6"
                  "20",
                  "13\xC2\xB6"
                  "21\xC2\xB6"
                  "40",
                  "14",
                  "15\xC2\xB6"
                  "5\xC2\xB6"
                  "5",
                  "20\xC2\xB6"
                  "1\xC2\xB6"
                  "1",
                  "21\xC2\xB6"
                  "1\xC2\xB6"
                  "9"});
  std::string bitmap = "BM";
  bitmap += std::string(12, '\0');
  bitmap += std::string("\x28\0\0\0\x40\0\0\0\xF0\xFF\xFF\xFF", 12);
  bitmap += std::string(40, '\0');
  return {tree + std::string(1, '\0') + data, tree + "   Příliš hluboko\r\n", bitmap};
}

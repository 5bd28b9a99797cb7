// The group tree of the left panel: its nodes from the tree file (`Data\g.dez`, captions with
// the depth in leading blanks and tabs) and the node data file (`Data\gi.dez`, one "¶" line per
// node in pre-order), the special roots (promotions "-2", news "-1"), the set of group ids a
// selection stands for (`GroupSet`), the radio buttons and the optional icon grid (`Data\i.dez`).
// The Qt tree view shows the nodes; this unit decides what they mean.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/program_folder.h"
#include "config/supplier_config.h"
#include "securefile/securefile.h"
#include "text/messages.h"
#include "text/result.h"
#include "text/user_prompts.h"

namespace mirvo::catalog {

inline constexpr int kNoNode = -1;

struct GroupNode {
  std::string caption;
  int depth = 0;
  int parent = kNoNode;
  int next_sibling = kNoNode;
  bool has_children = false;
  // From the node's line of the node data file (an empty line when it has none).
  std::string group_id = "0";  // column 1, empty read as "0", at most 30 characters
  int64_t first_item = 0;      // column 2
  int64_t last_item = 0;       // column 3
  std::string data_line;       // the whole line, for the columns the client does not use

  // Column 3 − column 2 + 1: decides whether a selection takes in the subgroups.
  int64_t OwnItemCount() const { return last_item - first_item + 1; }
};

class GroupTree {
 public:
  // The nodes of the tree text and their data lines. A line deeper than the line before it by
  // two or more stops the parse: the nodes read so far stay and the error says which line.
  // Lines that hold only blanks and tabs are no nodes.
  static GroupTree Parse(const std::vector<std::string>& tree_lines,
                         const std::vector<std::string>& data_lines, Status* error = nullptr);

  bool Empty() const { return nodes_.empty(); }
  int Count() const { return static_cast<int>(nodes_.size()); }
  const GroupNode& Node(int index) const { return nodes_[static_cast<size_t>(index)]; }
  const std::vector<GroupNode>& Nodes() const { return nodes_; }
  // The node where a walk over the subtree of `node` ends: its next sibling, else the next
  // sibling of its nearest ancestor that has one, else Count().
  int SubtreeEnd(int node) const;

 private:
  std::vector<GroupNode> nodes_;
};

// The special roots and the node `SkupinyR` selects.
struct GroupRoots {
  bool promotions = false;         // `PromotionsNode`: the first root's id is "-2"
  int news = kNoNode;              // `NewsNode`
  int first_group = kNoNode;       // `FirstGroupNode`
  std::string promotions_caption;  // `AkceR` is visible exactly when `promotions`
  std::string news_caption;        // `NovinkyR` is visible exactly when `news` is a node
};
// `previous_first_group` is kept when the tree has no candidate for it.
GroupRoots FindGroupRoots(const GroupTree& tree, int previous_first_group = kNoNode);

// The sorted group ids a selection stands for; empty in all-items mode or without a selection.
// A node whose own range holds at most one item and that has children takes in its whole
// subtree. The number of subgroups shown is size − 1.
std::vector<std::string> BuildGroupSet(const GroupTree& tree, std::optional<int> selected,
                                       bool all_items);

// What `LoadGroupTree` leaves behind.
struct GroupIconGrid;
struct GroupTreeState {
  bool present = false;  // `GroupTreePresent`: the tree file existed
  GroupTree tree;
  GroupRoots roots;
  Status load_error;  // a depth jump: for the application's error handler (the box is shown)
  std::shared_ptr<const GroupIconGrid> icons;  // `LoadGroupIcons`; null: the tree has no icons
};
// Loads `Data\g.dez` and `Data\gi.dez` (or their "_" + language variants when the language is
// not "CZ" and the variant exists, each chosen on its own) and shows "GIMissing" or "GMissing"
// as the text says. Never fails: what cannot be read leaves the tree empty.
GroupTreeState LoadGroupTree(const securefile::SecureFiles& files,
                             const config::ProgramFolder& folder,
                             const text::MessageCatalogue& messages, text::UserPrompts& prompts,
                             int previous_first_group = kNoNode);

// The radio buttons `VseR`, `SkupinyR`, `AkceR`, `NovinkyR` by their tags 0 to 3.
enum class GroupRadio { All = 0, Groups = 1, Promotions = 2, News = 3 };
// The node a click on a radio button selects; nullopt for `VseR` (which clears the selections
// and applies the filter itself) and when the node does not exist.
std::optional<int> NodeForRadio(GroupRadio radio, const GroupTree& tree, const GroupRoots& roots);
// The radio button a tree selection checks: `AkceR` for the promotions node, `NovinkyR` for the
// news node, else `SkupinyR`.
GroupRadio RadioForNode(int node, const GroupTree& tree, const GroupRoots& roots);

// The icon grid of `Data\i.dez` for the UI to cut into 16 × 16 cells.
struct GroupIconGrid {
  std::string bitmap;  // the Windows bitmap, decrypted
  int columns = 0;
  int rows = 0;
  config::Colour mask;  // transparent colour
};
// The cells of the icon grid a node is drawn with, from columns 8 to 10 of its data line (icon,
// icon when selected, icon when expanded). An empty or negative column is -1; the selected and
// expanded icons fall back to the plain one.
struct GroupNodeIcons {
  int normal = -1;
  int selected = -1;
  int expanded = -1;
};
GroupNodeIcons NodeIcons(const GroupNode& node);

// Present when `IkonyVeStromu` is "1", the file exists, decrypts and is a bitmap whose size can
// be read. `IkonyCols` sets the number of columns and, as it always did, the number of rows too.
std::optional<GroupIconGrid> LoadGroupIcons(const securefile::SecureFiles& files,
                                            const config::ProgramFolder& folder,
                                            const config::SupplierConfig& supplier);
// Width and height of a Windows bitmap (BITMAPCOREHEADER or a later info header); nullopt when
// the bytes are not one or it has no width or no height.
std::optional<std::pair<int, int>> BitmapSize(std::string_view bytes);

}  // namespace mirvo::catalog

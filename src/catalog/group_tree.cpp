/*
 * Builds the group tree from indented caption lines paired by index with node data lines, then
 * derives what the panel needs from it: the promotion and news roots, the group ids a selection
 * covers, the node behind each radio button and the icon grid. Parse stores the nodes in pre-order
 * with parent and next-sibling links, so SubtreeEnd and BuildGroupSet can treat a subtree as a
 * contiguous index range. LoadGroupTree reads the data file first and returns early when it cannot
 * be read. An unreadable or empty tree is reported, but its roots are still computed.
 */
#include "catalog/group_tree.h"

#include <algorithm>
#include <cstring>

#include "text/ascii.h"
#include "text/fields.h"

namespace mirvo::catalog {

namespace fs = std::filesystem;

namespace {

// At most `n` characters of UTF-8 text.
std::string FirstCharacters(std::string_view text, size_t n) {
  // A UTF-8 byte of the form 10xxxxxx continues a character. The loop stops only at the start byte
  // of character n + 1, so no multibyte character is cut. For "čx" with n = 1, "č" spans bytes 0
  // and 1, the loop stops at i = 2 and the result is "č".
  size_t chars = 0;
  size_t i = 0;
  while (i < text.size()) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == n) break;
      ++chars;
    }
    ++i;
  }
  return std::string(text.substr(0, i));
}

void FillFromDataLine(GroupNode& node, const std::string& line) {
  node.data_line = line;
  std::string id = text::FieldOf(line, 1);
  // Ids are compared as strings, for example "-2" and "-1" in FindGroupRoots. An empty column
  // counts as group "0".
  node.group_id = id.empty() ? "0" : FirstCharacters(id, 30);
  node.first_item = text::IntFieldOf(line, 2);
  node.last_item = text::IntFieldOf(line, 3);
}

// The node data file and the tree file: "Data\<base>_<code>.dez" for a language other than
// Czech when it exists, else "Data\<base>.dez".
fs::path ChooseFile(const config::ProgramFolder& folder, const text::MessageCatalogue& messages,
                    std::string_view base) {
  if (!messages.IsCzech()) {
    const std::string variant =
        "Data/" + std::string(base) + "_" + messages.LanguageCode() + ".dez";
    const fs::path path = folder.ResolveOrEmpty(variant);
    std::error_code ec;
    if (!path.empty() && fs::is_regular_file(path, ec)) return path;
  }
  // Resolving can still give an empty path; callers test for it before use.
  return folder.ResolveOrEmpty("Data/" + std::string(base) + ".dez");
}

// Little-endian; the caller must make sure bytes at..at+3 exist.
uint32_t ReadLe32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

}  // namespace

GroupTree GroupTree::Parse(const std::vector<std::string>& tree_lines,
                           const std::vector<std::string>& data_lines, Status* error) {
  GroupTree tree;
  if (error) *error = Status::Ok();
  std::vector<int> last_at_depth;  // the latest node of each depth on the current path
  int previous_depth = -1;
  for (size_t line_no = 0; line_no < tree_lines.size(); ++line_no) {
    const std::string& line = tree_lines[line_no];
    size_t depth = 0;
    while (depth < line.size() && (line[depth] == ' ' || line[depth] == '\t')) ++depth;
    // A blank line takes no data line, because the data line is chosen by node index, not by line
    // number.
    if (depth == line.size()) continue;
    const int d = static_cast<int>(depth);
    // previous_depth starts at -1, so the first node must have depth 0. Depths 0, 1, 3 stop at the
    // third line.
    if (d > previous_depth + 1) {
      if (error) {
        *error = Status::Error("Chybná úroveň uzlu ve stromu skupin na řádku " +
                               std::to_string(line_no + 1) + ".");
      }
      break;
    }
    GroupNode node;
    node.caption = line.substr(depth);
    node.depth = d;
    const int index = tree.Count();
    if (d > 0) {
      // Because d ≤ previous_depth + 1, `last_at_depth` always has an entry for d − 1.
      node.parent = last_at_depth[static_cast<size_t>(d - 1)];
      tree.nodes_[static_cast<size_t>(node.parent)].has_children = true;
    }
    // The previous node of the same depth under the same parent gets its next sibling.
    if (static_cast<size_t>(d) < last_at_depth.size()) {
      const int sibling = last_at_depth[static_cast<size_t>(d)];
      // The parent test is needed because `last_at_depth` keeps stale entries. For depths A0, B1,
      // C0, D1, slot 1 still holds B when D arrives, but B's parent is A, so D does not become B's
      // sibling.
      if (sibling != kNoNode && tree.nodes_[static_cast<size_t>(sibling)].parent == node.parent) {
        tree.nodes_[static_cast<size_t>(sibling)].next_sibling = index;
      }
    }
    // Shrinking drops the entries deeper than d. Growing fills the new slots with kNoNode.
    last_at_depth.resize(static_cast<size_t>(d) + 1, kNoNode);
    last_at_depth[static_cast<size_t>(d)] = index;
    const size_t k = static_cast<size_t>(index);
    // A tree with more nodes than data lines gives the extra nodes an empty line, so their id is
    // "0" and their range is 0..0.
    FillFromDataLine(node, k < data_lines.size() ? data_lines[k] : std::string());
    tree.nodes_.push_back(std::move(node));
    previous_depth = d;
  }
  return tree;
}

int GroupTree::SubtreeEnd(int node) const {
  // Climbs toward the root. The last node of the last root has no such sibling, so the result is
  // Count().
  for (int n = node; n != kNoNode; n = Node(n).parent) {
    if (Node(n).next_sibling != kNoNode) return Node(n).next_sibling;
  }
  return Count();
}

GroupRoots FindGroupRoots(const GroupTree& tree, int previous_first_group) {
  GroupRoots roots;
  roots.first_group = previous_first_group;
  if (tree.Empty()) return roots;
  const GroupNode& first = tree.Node(0);
  // Promotions can only be node 0.
  roots.promotions = first.group_id == "-2";
  if (roots.promotions) roots.promotions_caption = first.caption;
  if (tree.Count() > (roots.promotions ? 1 : 0)) {
    // News is looked for only as node 0's next sibling, whether node 0 is promotions or not.
    const int candidate = first.next_sibling;
    if (candidate != kNoNode && tree.Node(candidate).group_id == "-1") {
      roots.news = candidate;
      roots.news_caption = tree.Node(candidate).caption;
    }
  }
  // Roots at indices 0 ("-2"), 3 ("-1") and 7 give news = 3 and first_group = 7. Without news,
  // first_group is node 0's next sibling.
  const int next = roots.news != kNoNode ? tree.Node(roots.news).next_sibling : first.next_sibling;
  if (next != kNoNode) roots.first_group = next;
  return roots;
}

std::vector<std::string> BuildGroupSet(const GroupTree& tree, std::optional<int> selected,
                                       bool all_items) {
  std::vector<std::string> set;
  // An index outside the tree gives the same empty set as all-items mode.
  if (all_items || !selected || *selected < 0 || *selected >= tree.Count()) return set;
  const GroupNode& s = tree.Node(*selected);
  set.push_back(s.group_id);
  // first_item 5 and last_item 5 give a count of 1, so the whole pre-order range up to SubtreeEnd
  // is added. A range of 5 to 9 keeps only the node's own id.
  if (s.has_children && s.OwnItemCount() <= 1) {
    const int end = tree.SubtreeEnd(*selected);
    for (int n = *selected + 1; n < end; ++n) set.push_back(tree.Node(n).group_id);
  }
  // The ids are sorted as strings, so "10" comes before "9".
  std::sort(set.begin(), set.end());
  return set;
}

GroupTreeState LoadGroupTree(const securefile::SecureFiles& files,
                             const config::ProgramFolder& folder,
                             const text::MessageCatalogue& messages, text::UserPrompts& prompts,
                             int previous_first_group) {
  GroupTreeState state;
  state.roots.first_group = previous_first_group;
  const fs::path tree_file = ChooseFile(folder, messages, "g");
  const fs::path data_file = ChooseFile(folder, messages, "gi");
  std::error_code ec;
  // Without a tree file, `present` stays false and `first_group` keeps the previous value.
  if (tree_file.empty() || !fs::is_regular_file(tree_file, ec)) return state;
  state.present = true;

  const std::string missing_text = messages.LookupText(
      "GIMissing",
      "Soubor %s nebyl nalezen nebo je poškozen, načítání stromu skupin nemůže pokračovat.");
  std::vector<std::string> data_lines;
  {
    // A missing data file is reported the same way as one that cannot be decrypted or read.
    auto loaded = data_file.empty() || !fs::is_regular_file(data_file, ec)
                      ? Result<std::vector<std::string>>::Error("missing")
                      : files.LoadListFromZipSecureFile(data_file);
    if (!loaded) {
      prompts.ShowTyped(config::FillPercentS(missing_text, {data_file.string()}),
                        text::MessageType::Error);
      return state;
    }
    data_lines = std::move(*loaded);
  }
  auto tree_lines = files.LoadListFromZipSecureFile(tree_file);
  if (tree_lines) {
    state.tree = GroupTree::Parse(*tree_lines, data_lines, &state.load_error);
  }
  // A depth error that still left nodes shows no box here; its Status is in `load_error`.
  if (!tree_lines || state.tree.Empty()) {
    prompts.ShowTyped(
        config::FillPercentS(messages.LookupText("GMissing", missing_text), {tree_file.string()}),
        text::MessageType::Error);
  }
  state.roots = FindGroupRoots(state.tree, previous_first_group);
  return state;
}

std::optional<int> NodeForRadio(GroupRadio radio, const GroupTree& tree, const GroupRoots& roots) {
  int node = kNoNode;
  switch (radio) {
    case GroupRadio::All:
      return std::nullopt;
    case GroupRadio::Groups:
      node = roots.first_group;
      break;
    case GroupRadio::Promotions:
      node = roots.promotions ? 0 : kNoNode;
      break;
    case GroupRadio::News:
      node = roots.news;
      break;
  }
  // This test covers kNoNode and any index the current tree does not have.
  if (node < 0 || node >= tree.Count()) return std::nullopt;
  return node;
}

GroupRadio RadioForNode(int node, const GroupTree& tree, const GroupRoots& roots) {
  if (roots.promotions && node == 0 && !tree.Empty()) return GroupRadio::Promotions;
  if (roots.news != kNoNode && node == roots.news) return GroupRadio::News;
  return GroupRadio::Groups;
}

std::optional<std::pair<int, int>> BitmapSize(std::string_view bytes) {
  // File header (14 bytes, "BM"), then the info header whose first field is its own size.
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  const uint32_t header_size = ReadLe32(bytes, 14);
  if (header_size == 12) {  // BITMAPCOREHEADER: 16-bit width and height
    const int w =
        static_cast<unsigned char>(bytes[18]) | (static_cast<unsigned char>(bytes[19]) << 8);
    const int h =
        static_cast<unsigned char>(bytes[20]) | (static_cast<unsigned char>(bytes[21]) << 8);
    // No pixels, no bitmap: as for the later headers below.
    if (w == 0 || h == 0) return std::nullopt;
    return std::make_pair(w, h);
  }
  // Later headers need 40 bytes after the file header for the 32-bit width at 18 and the height at
  // 22.
  if (header_size < 40 || bytes.size() < 14 + 40) return std::nullopt;
  const auto w = static_cast<int32_t>(ReadLe32(bytes, 18));
  const auto h = static_cast<int32_t>(ReadLe32(bytes, 22));
  // A negative height marks top-down rows. INT32_MIN is refused because negating it would
  // overflow.
  if (w <= 0 || h == 0 || h == INT32_MIN) return std::nullopt;
  return std::make_pair(static_cast<int>(w), static_cast<int>(h < 0 ? -h : h));  // top-down
}

GroupNodeIcons NodeIcons(const GroupNode& node) {
  auto column = [&](int n) -> int {
    const std::string field = text::FieldOf(node.data_line, n);
    // A blank column gives -1 rather than whatever IntFieldOf returns for it.
    if (text::TrimSpacesAndTabs(field).empty()) return -1;
    const int64_t value = text::IntFieldOf(node.data_line, n);
    return value >= 0 && value <= 65535 ? static_cast<int>(value) : -1;
  };
  GroupNodeIcons icons;
  icons.normal = column(8);
  icons.selected = column(9);
  icons.expanded = column(10);
  if (icons.selected < 0) icons.selected = icons.normal;
  if (icons.expanded < 0) icons.expanded = icons.normal;
  return icons;
}

std::optional<GroupIconGrid> LoadGroupIcons(const securefile::SecureFiles& files,
                                            const config::ProgramFolder& folder,
                                            const config::SupplierConfig& supplier) {
  if (!supplier.KlientFlag("IkonyVeStromu")) return std::nullopt;
  const fs::path file = folder.ResolveOrEmpty("Data/i.dez");
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) return std::nullopt;
  auto bytes = files.LoadBytes(file, true);
  if (!bytes) return std::nullopt;
  const auto size = BitmapSize(*bytes);
  if (!size) return std::nullopt;
  GroupIconGrid grid;
  grid.bitmap = std::move(*bytes);
  const int64_t cols = supplier.KlientInteger("IkonyCols", 0);
  // Without a valid IkonyCols, a 256 × 64 bitmap gives 16 columns and 4 rows of 16-pixel cells.
  // With IkonyCols = 8, both columns and rows are 8.
  grid.columns = cols > 0 && cols <= 4096 ? static_cast<int>(cols) : size->first / 16;
  grid.rows = cols > 0 && cols <= 4096 ? static_cast<int>(cols) : size->second / 16;
  grid.mask =
      config::ParseColourOr(supplier.Klient("IkonyMaskColor"), config::Colour::FromBgr(5829119));
  return grid;
}

}  // namespace mirvo::catalog

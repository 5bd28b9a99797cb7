// The two search dialogs ("Hledat ve skupinách", "Hledat zboží" / "Hledat v objednávce") without
// their windows: the history file `mirvo.fnd` (sections `Skupiny` and `Zbozi`, newest first),
// the match modes, and the walks over the group tree and over a table's visible records.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/group_tree.h"
#include "config/program_folder.h"
#include "securefile/securefile.h"
#include "tables/ini_string_list.h"
#include "tables/memtable.h"
#include "text/messages.h"
#include "text/result.h"

namespace mirvo::catalog {

inline constexpr std::string_view kSearchHistoryFile = "mirvo.fnd";
inline constexpr std::string_view kGroupSection = "Skupiny";
inline constexpr std::string_view kGoodsSection = "Zbozi";

class SearchHistory {
 public:
  // Loads `mirvo.fnd` from the program folder; a missing or unreadable file starts empty.
  void Load(const securefile::SecureFiles& files, const config::ProgramFolder& folder);
  Status Save(const securefile::SecureFiles& files, const config::ProgramFolder& folder) const;

  std::vector<std::string> Texts(std::string_view section) const;
  // "Najít": puts the text first in its section unless it equals the text offered first (or
  // starts with "[", which the file would read as a section header).
  // Returns whether the history changed (and is to be written back).
  bool Remember(std::string_view section, const std::string& text);
  const tables::TINIStringList& list() const { return list_; }

 private:
  void EnsureSections();
  tables::TINIStringList list_;
};

enum class MatchMode { StartsWith = 1, Contains = 2, Exact = 3 };

// The search text and a candidate as the dialogs compare them: folded when asked, upper-cased.
std::string PrepareSearchText(std::string_view text, bool fold);
bool TextMatches(std::string_view prepared_candidate, std::string_view prepared_text,
                 MatchMode mode);

// `SearchGroups`: the first node in pre-order from `start` whose caption matches.
std::optional<int> FindGroup(const GroupTree& tree, int start, std::string_view prepared_text,
                             MatchMode mode, bool fold);

// The fields "Prohledat pole" offers.
enum class GoodsField { All = 1, EAN = 2, Nazev = 3, Cena = 4, LongDescription = 5 };
// The long description (`TEXT` of `dp.dez`) of an item code.
using LongDescriptionLookup = std::function<std::string(std::string_view ean)>;

// `SearchGoods`: the first visible record from position `start` (0-based) whose chosen field
// matches; its visible position. The caller moves the cursor there or shows "GoodsNotFound".
std::optional<size_t> FindGoods(const tables::MemTable& table, size_t start,
                                std::string_view prepared_text, MatchMode mode, bool fold,
                                GoodsField field,
                                const LongDescriptionLookup& long_description = {});

// "Hledané zboží nebylo %s nalezeno." for the price list or, with "v objednávce ", the order.
std::string GoodsNotFoundText(const text::MessageCatalogue& messages, bool in_order);

}  // namespace mirvo::catalog

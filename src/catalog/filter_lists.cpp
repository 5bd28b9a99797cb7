#include "catalog/filter_lists.h"

#include <algorithm>

namespace mirvo::catalog {

std::vector<FilterListEntry> ParseFilterList(const tables::TINIStringList& section) {
  std::vector<FilterListEntry> out;
  for (auto& [code, caption] : section.NameValuePairs()) {
    out.push_back({std::move(code), std::move(caption)});
  }
  return out;
}

FilterList::FilterList(std::vector<FilterListEntry> entries, std::string all_caption)
    : entries_(std::move(entries)), all_caption_(std::move(all_caption)) {
  ShowAll();
}

void FilterList::Rebuild(const std::vector<std::string>& visible_codes, bool all_items) {
  lines_.assign(1, all_caption_);
  for (const FilterListEntry& e : entries_) {
    // std::binary_search needs `visible_codes` sorted in ascending order; a code in an unsorted
    // list can be missed.
    if (all_items || std::binary_search(visible_codes.begin(), visible_codes.end(), e.code)) {
      lines_.push_back(e.caption);
    }
  }
}

std::string FilterList::CodeForLineByCaption(size_t line) const {
  if (line == 0 || line >= lines_.size()) return {};
  for (const FilterListEntry& e : entries_) {
    if (e.caption == lines_[line]) return e.code;
  }
  return {};
}

std::string FilterList::CodeForLineByPosition(size_t line) const {
  // The position indexes `entries_`, not `lines_`, so it matches the shown line only while every
  // entry is shown.
  if (line == 0 || line > entries_.size()) return {};
  return entries_[line - 1].code;
}

void ResetListFilters(CatalogFilterState& state) {
  state.favourite_items.clear();
  state.special_code.clear();
  state.special_code2.clear();
}

void ClearForAllItems(CatalogFilterState& state, Legend& legend) {
  state.special_code.clear();
  legend.Clear(state);
}

}  // namespace mirvo::catalog

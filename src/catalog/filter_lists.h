// The alternative filter lists (`FiltrovatFiltr`): list A over the supplier section `Filtr`
// ("code=caption", first line `FiltrLBVse` or "Vše") showing only the codes of the records that
// passed the filter, and list B over `Filtr2`. A click sets the special filter code.
#pragma once

#include <string>
#include <vector>

#include "catalog/catalog_filter.h"
#include "catalog/legend.h"
#include "tables/ini_string_list.h"

namespace mirvo::catalog {

struct FilterListEntry {
  std::string code;
  std::string caption;
};
std::vector<FilterListEntry> ParseFilterList(const tables::TINIStringList& section);

class FilterList {
 public:
  // `all_caption`: the first line ("Vše" translated when the configured text is empty).
  FilterList(std::vector<FilterListEntry> entries, std::string all_caption);

  // List A after a filter change driven by the tree: the first line and the captions whose codes
  // are in `visible_codes` (sorted), or all of them in all-items mode.
  void Rebuild(const std::vector<std::string>& visible_codes, bool all_items);
  // List B shows every entry.
  void ShowAll() { Rebuild({}, true); }
  const std::vector<std::string>& Lines() const { return lines_; }

  // List A: line k > 0 gives the code whose caption equals the line's text; line 0 clears.
  std::string CodeForLineByCaption(size_t line) const;
  // List B: line k > 0 gives the k-th code; line 0 clears.
  std::string CodeForLineByPosition(size_t line) const;

 private:
  std::vector<FilterListEntry> entries_;
  std::string all_caption_;
  std::vector<std::string> lines_;
};

// Ctrl+A in either list: favourites emptied, special codes cleared (the caller checks `VseR`,
// empties the search box, moves the lists to their first line and applies the filter).
void ResetListFilters(CatalogFilterState& state);

// A click on `VseR`: the special filter code A and the legend's colour filter are cleared (the
// caller removes both tree selections, applies the filter and rebuilds the legend).
void ClearForAllItems(CatalogFilterState& state, Legend& legend);

}  // namespace mirvo::catalog

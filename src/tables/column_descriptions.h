// Column description lists ("FieldCount" and "Field1".."FieldN", each a "¶"-separated value:
// field name, caption, width, two flags) and the arithmetic of description-driven grids:
// proportional sizing, stored "@" widths and the rescale after the user resized a column.
// Plain logic; the grid widgets apply the numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvo::tables {

struct ColumnDescription {
  int number = 0;       // n of the key "Field" + n
  std::string field;    // 1: data field name
  std::string caption;  // 2: column caption
  int width = 0;        // 3: default width in pixels
  std::string flag4;    // 4 and 5: flags whose meaning the list defines
  std::string flag5;
};

// The descriptions of a name=value list, in order of their numbers 1..FieldCount. Keys are looked
// up without regard to case, the first occurrence wins; numbers without a key are left out.
std::vector<ColumnDescription> ParseColumnDescriptions(const std::vector<std::string>& lines);

// Which flag shows a column: field 4 in the grid descriptions built into the program (field 5 is
// then the colour), field 4 for a `Klient` and field 5 for a `Dealer` in the supplier's
// price-list description.
enum class ShowRule { GridFlag, Klient, Dealer };

struct GridColumn {
  std::string field;
  std::string caption;
  int width = 0;       // the description's width
  std::string colour;  // as written ("clWhite", "$00FFEEDD"); empty = the window colour
  std::string width_key;  // the name its width is stored under; empty = `field`
};

// The shown columns in list order (a flag is on when it is exactly "1").
std::vector<GridColumn> ShownColumns(const std::vector<ColumnDescription>& descriptions,
                                     ShowRule rule);

// W: the client width less the vertical scroll-bar width and less 21 pixels with an indicator
// column (5 without).
int AvailableGridWidth(int client_width, int scrollbar_width, bool indicator);

// Sizes columns proportionally to `widths` so that they fill `available` (W): every column but
// the last gets round(W × width ÷ S), ties to even; the last gets W minus the running total, which
// counts one pixel of grid line per column. When all widths are 0 (S = 0) the columns share W
// equally. Negative widths count as 0 and no result is below 0.
std::vector<int> ProportionalWidths(const std::vector<int>& widths, int available);

// The key under which a column's width is stored: "@" + field name.
std::string StoredWidthKey(std::string_view field);
// The stored width from a name=value list when it is above 0, else the description's width.
int StoredOrDescriptionWidth(const std::vector<std::string>& stored, std::string_view field,
                             int description_width);
// "@field=width" lines for the current widths of the columns.
std::vector<std::string> StoredWidthLines(const std::vector<std::string>& fields,
                                          const std::vector<int>& widths);

// After the user gave column `resized` its new width (already in `widths`): the columns left of
// it and the column itself stay as they are, the columns right of it are rescaled proportionally
// to their current widths so that the grid stays filled to `available`, by the same rule as
// ProportionalWidths.
std::vector<int> RescaleAfterResize(const std::vector<int>& widths, size_t resized, int available);

}  // namespace mirvo::tables

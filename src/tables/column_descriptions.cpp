/*
 * Reads column description lists out of name=value lines and computes the pixel widths of
 * description-driven grids. ParseColumnDescriptions turns the numbered "Field" entries into
 * descriptions ordered by number, and ShownColumns keeps those whose flag is on. The width
 * functions then size them: ProportionalWidths fills the available width, RescaleAfterResize
 * applies the same rule to the columns right of a resized one, and the "@" helpers read and write
 * the widths stored in a name=value list. Widths computed here are clamped to 0..1,000,000,000.
 */
#include "tables/column_descriptions.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tables/text_lookups.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace mirvo::tables {

namespace {

// n when the name is "Field" + n (any case) with n a plain positive decimal number, else 0.
int64_t FieldKeyNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "field";
  // The length check admits one to nine digits after the five-letter prefix, so n stays below 10^9
  // and fits an int. "Field0" gives 0 and is dropped like a non-match, while "Field01" reads as 1.
  if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 9) return 0;
  if (!EqualsIgnoringCase(name.substr(0, kPrefix.size()), kPrefix)) return 0;
  int64_t n = 0;
  for (char c : name.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Negative values become 0 and larger ones 1,000,000,000, so the cast to int never overflows.
int ClampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, 1'000'000'000));
}

// Round half to even, independent of the floating-point environment.
int64_t RoundHalfEven(double x) {
  const double floor = std::floor(x);
  const double diff = x - floor;
  auto result = static_cast<int64_t>(floor);
  // Example: 2.5 has floor 2 and diff 0.5, and 2 is even, so 2. 3.5 gives 4. For -2.5 the floor is
  // -3, which is odd, so -2.
  if (diff > 0.5 || (diff == 0.5 && (result % 2) != 0)) ++result;
  return result;
}

}  // namespace

std::vector<ColumnDescription> ParseColumnDescriptions(const std::vector<std::string>& lines) {
  const int64_t count = text::IntegerOrZero(ValueOfName(lines, "FieldCount"));
  if (count <= 0) return {};
  // One pass over the list instead of one lookup per number: a hostile FieldCount costs nothing.
  std::map<int64_t, std::string_view> values;
  for (const auto& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const int64_t n = FieldKeyNumber(std::string_view(line).substr(0, eq));
    // Numbers outside 1..FieldCount are ignored. Emplace does not overwrite, so of two lines with
    // the same number (say "Field1" and "FIELD01") the earlier one wins. The views point into
    // `lines`, which outlives this function's use of them.
    if (n >= 1 && n <= count) values.emplace(n, std::string_view(line).substr(eq + 1));
  }
  std::vector<ColumnDescription> out;
  out.reserve(values.size());
  for (const auto& [n, value] : values) {
    ColumnDescription d;
    d.number = static_cast<int>(n);
    d.field = text::FieldOf(value, 1);
    d.caption = text::FieldOf(value, 2);
    // Clamped before the cast so that an oversized width text cannot overflow an int; negative
    // widths pass through unchanged.
    d.width = static_cast<int>(
        std::clamp<int64_t>(text::IntFieldOf(value, 3), -1'000'000'000, 1'000'000'000));
    d.flag4 = text::FieldOf(value, 4);
    d.flag5 = text::FieldOf(value, 5);
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<GridColumn> ShownColumns(const std::vector<ColumnDescription>& descriptions,
                                     ShowRule rule) {
  std::vector<GridColumn> out;
  for (const auto& d : descriptions) {
    // Dealer reads flag 5; Klient and GridFlag both read flag 4.
    const bool shown = rule == ShowRule::Dealer ? d.flag5 == "1" : d.flag4 == "1";
    if (!shown) continue;
    GridColumn column;
    column.field = d.field;
    column.caption = d.caption;
    column.width = d.width;
    // Only grid descriptions carry a colour. width_key is left empty, so the width is stored under
    // the field name.
    if (rule == ShowRule::GridFlag) column.colour = d.flag5;
    out.push_back(std::move(column));
  }
  return out;
}

int AvailableGridWidth(int client_width, int scrollbar_width, bool indicator) {
  // Example: a client width of 800 with a 17-pixel scroll bar and an indicator column gives 800 −
  // 17 − 21 = 762.
  return client_width - scrollbar_width - (indicator ? 21 : 5);
}

std::vector<int> ProportionalWidths(const std::vector<int>& widths, int available) {
  std::vector<int> out(widths.size(), 0);
  if (widths.empty()) return out;
  int64_t sum = 0;
  for (int w : widths) sum += std::max(w, 0);
  const auto w_total = static_cast<double>(available);
  int64_t running = 0;
  for (size_t i = 0; i + 1 < widths.size(); ++i) {
    const double share = sum > 0 ? w_total * std::max(widths[i], 0) / static_cast<double>(sum)
                                 : w_total / static_cast<double>(widths.size());
    // Example: widths {100, 50, 50} and W 400 give S = 200. The first column gets 200 and the
    // running total becomes 201. The second gets 100, making 302. The last gets 400 − 302 = 98.
    out[i] = ClampToInt(RoundHalfEven(share));
    running += out[i] + 1;  // the grid line after the column
  }
  // With a single column the loop is skipped and that column gets all of W. If the rounded shares
  // already exceed W, the last column gets 0.
  out.back() = ClampToInt(available - running);
  return out;
}

std::string StoredWidthKey(std::string_view field) {
  std::string key = "@";
  key += field;
  return key;
}

int StoredOrDescriptionWidth(const std::vector<std::string>& stored, std::string_view field,
                             int description_width) {
  const int64_t width = text::IntegerOrZero(ValueOfName(stored, StoredWidthKey(field)));
  // A missing, zero or negative stored value (anything that reads as 0 or less) falls back to the
  // description's width.
  return width > 0 ? ClampToInt(width) : description_width;
}

std::vector<std::string> StoredWidthLines(const std::vector<std::string>& fields,
                                          const std::vector<int>& widths) {
  std::vector<std::string> out;
  // Pairs entries up to the shorter of the two lists; the extra entries of the longer list are
  // dropped.
  const size_t n = std::min(fields.size(), widths.size());
  out.reserve(n);
  for (size_t i = 0; i < n; ++i)
    out.push_back(StoredWidthKey(fields[i]) + "=" + std::to_string(widths[i]));
  return out;
}

std::vector<int> RescaleAfterResize(const std::vector<int>& widths, size_t resized, int available) {
  std::vector<int> out = widths;
  // Also returns the widths unchanged when `resized` is past the end.
  if (resized + 1 >= widths.size()) return out;  // nothing right of it
  int64_t used = 0;
  for (size_t i = 0; i <= resized; ++i) used += widths[i] + 1;
  const std::vector<int> right(widths.begin() + static_cast<std::ptrdiff_t>(resized + 1),
                               widths.end());
  // Example: widths {100, 150, 100, 100}, column 1 resized and W 500. Then used is 101 + 151 = 252
  // and rest is 248, so the right pair becomes 124 and 123. When the left part already exceeds W,
  // rest is 0 and the right columns all get 0.
  const int64_t rest = std::max<int64_t>(available - used, 0);
  const auto sized = ProportionalWidths(right, static_cast<int>(rest));
  std::copy(sized.begin(), sized.end(), out.begin() + static_cast<std::ptrdiff_t>(resized + 1));
  return out;
}

}  // namespace mirvo::tables

// Czech collation for sorting and comparing table text: c < č < d, h < ch < i, and so on.
// ICU's collator for "cs_CZ" (the root collation where Czech data is missing); tertiary strength
// sorts by case too, secondary ignores case. The MemTable's sorting and filters and the sorted
// text lookups all compare through here.
#pragma once

#include <string>
#include <string_view>

namespace mirvo::tables {

// Appends the collation sort key of the UTF-8 text to `out` (without ICU's terminating zero), so
// that comparing keys bytewise orders the texts as CompareCzech does.
void AppendCzechSortKey(std::string_view utf8, bool case_insensitive, std::string& out);

// <0, 0, >0 like strcmp, in Czech order.
int CompareCzech(std::string_view a, std::string_view b, bool case_insensitive);

// False when ICU has no collation data at all; the functions above then fall back to byte order,
// and a caller with a better fallback of its own can use that instead.
bool CzechCollationAvailable();

// Unicode simple case folding of UTF-8 text (for comparisons that ignore case).
std::string FoldCase(std::string_view utf8);

}  // namespace mirvo::tables

// Search text as the catalogue compares it: Czech diacritics folded to plain letters and upper
// case, written into a buffer the caller keeps, so that a filter pass over 100,000 records does
// not allocate per record. Also the splitting of typed text into search terms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvo::catalog {

// Appends the folded upper-case form of `text` to `out`: the Czech letters with diacritics become
// their plain letters (as text::FoldDiacritics does), then every letter is upper-cased (Unicode
// simple case mapping, any script). Bytes that are not UTF-8 are copied unchanged. The price
// list's keyword columns (`KW`, `NAZEV_KW`) are made with it too, so both sides always agree.
void AppendFoldedUpper(std::string_view text, std::string& out);
std::string FoldUpper(std::string_view text);
// The same upper case without folding (the search dialogs can keep diacritics).
std::string UpperOnly(std::string_view text);

// The words of a text split at blanks; empty words are left out.
std::vector<std::string> SplitWords(std::string_view text);

}  // namespace mirvo::catalog

#include "catalog/search_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "text/ascii.h"

namespace mirvo::catalog {

namespace {

// Two-byte UTF-8 sequences of the Czech letters with diacritics and their plain capitals. The
// table covers the same letters as text::FoldDiacritics; folding and upper-casing happen in one
// step here because the result is always compared in upper case.
struct FoldEntry {
  uint32_t code_point;
  char plain_upper;
};
constexpr FoldEntry kFold[] = {
    {0x00E1, 'A'}, {0x00E4, 'A'}, {0x00E9, 'E'}, {0x011B, 'E'}, {0x00ED, 'I'}, {0x00F3, 'O'},
    {0x00F4, 'O'}, {0x00FA, 'U'}, {0x016F, 'U'}, {0x00FD, 'Y'}, {0x010D, 'C'}, {0x010F, 'D'},
    {0x0159, 'R'}, {0x0161, 'S'}, {0x0165, 'T'}, {0x0148, 'N'}, {0x017E, 'Z'}, {0x013E, 'L'},
    {0x00C1, 'A'}, {0x00C4, 'A'}, {0x00C9, 'E'}, {0x011A, 'E'}, {0x00CD, 'I'}, {0x00D3, 'O'},
    {0x00D4, 'O'}, {0x00DA, 'U'}, {0x016E, 'U'}, {0x00DD, 'Y'}, {0x010C, 'C'}, {0x010E, 'D'},
    {0x0158, 'R'}, {0x0160, 'S'}, {0x0164, 'T'}, {0x0147, 'N'}, {0x017D, 'Z'}, {0x013D, 'L'},
};

void AppendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {  // "ı" and "ſ" have ASCII capitals
    out.push_back(static_cast<char>(cp));
    return;
  }
  if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
  } else {
    if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

void AppendUpper(std::string_view text, std::string& out, bool fold) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < n) {
    const uint8_t b = bytes[i];
    if (b < 0x80) {
      out.push_back(text::AsciiUpperChar(static_cast<char>(b)));
      ++i;
      continue;
    }
    const int32_t start = i;
    UChar32 cp = 0;
    U8_NEXT(bytes, i, n, cp);
    if (cp < 0) {  // not UTF-8: copied as it is
      out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
      continue;
    }
    if (fold) {
      const FoldEntry* found = nullptr;
      for (const FoldEntry& e : kFold) {
        if (e.code_point != static_cast<uint32_t>(cp)) continue;
        found = &e;
        break;
      }
      if (found != nullptr) {
        out.push_back(found->plain_upper);
        continue;
      }
    }
    // Every other letter in its upper case, whatever its script: "ü", "ł" or "ĺ" typed into the
    // search box must meet the same text as the price list's keywords hold.
    AppendUtf8(static_cast<uint32_t>(u_toupper(cp)), out);
  }
}

}  // namespace

void AppendFoldedUpper(std::string_view text, std::string& out) {
  AppendUpper(text, out, true);
}

std::string UpperOnly(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendUpper(text, out, false);
  return out;
}

std::string FoldUpper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendFoldedUpper(text, out);
  return out;
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace mirvo::catalog

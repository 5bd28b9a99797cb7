#include "catalog/search_text.h"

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

// Simple upper case of the Latin-1 and Latin Extended-A letters (the Windows-1250 letters live
// there); other code points unchanged.
uint32_t UpperCodePoint(uint32_t cp) {
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  if (cp == 0xFF) return 0x178;
  if ((cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177)) {
    return (cp & 1u) != 0 ? cp - 1 : cp;
  }
  if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) {
    return (cp & 1u) == 0 ? cp - 1 : cp;
  }
  return cp;
}

void AppendUpper(std::string_view text, std::string& out, bool fold) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(text::AsciiUpperChar(static_cast<char>(b)));
      ++i;
      continue;
    }
    // Only two-byte sequences can be letters of the range; anything else is copied.
    if ((b & 0xE0) == 0xC0 && i + 1 < n &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      const uint32_t cp = (static_cast<uint32_t>(b & 0x1F) << 6) |
                          (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      bool folded = false;
      for (const FoldEntry& e : kFold) {
        if (!fold) break;
        if (e.code_point == cp) {
          out.push_back(e.plain_upper);
          folded = true;
          break;
        }
      }
      if (!folded) {
        const uint32_t up = UpperCodePoint(cp);
        out.push_back(static_cast<char>(0xC0 | (up >> 6)));
        out.push_back(static_cast<char>(0x80 | (up & 0x3F)));
      }
      i += 2;
      continue;
    }
    out.push_back(text[i++]);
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

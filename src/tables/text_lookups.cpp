/*
 * Finds values in lists of name=value lines, and cuts named blocks and sections out of line lists.
 * Names are split at the first '='. The unsorted lookup scans every line and matches names without
 * regard to case. The sorted path needs SortForLookup and FindValueSorted to get comparators of
 * the same mode, because binary search only works in the order the list was sorted by.
 * KeyComparator sends each mode to a byte comparison, to an ASCII-folding comparison with an
 * optional byte substitution, or to the Czech collation when it is available.
 */
#include "tables/text_lookups.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "tables/collation.h"
#include "text/ascii.h"
#include "text/cp1250.h"

namespace mirvo::tables {

namespace {

// Byte comparison after folding ASCII letters to upper case and replacing one byte by another
// in both texts (`from` = 0 replaces nothing).
int CompareFolded(std::string_view a, std::string_view b, char from, char to) {
  // Only the common prefix is compared byte by byte; when it matches, the shorter text sorts
  // first, so "AB" against "abc" gives -1.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The substitution happens before folding, so in DashAsB "A-" and "ab" compare equal: '-'
    // becomes 'B' and 'b' folds to 'B'.
    const char ca = (from != 0 && a[i] == from) ? to : a[i];
    const char cb = (from != 0 && b[i] == from) ? to : b[i];
    // Comparing as unsigned char puts bytes 0x80 and above after ASCII, as the byte mode does.
    const auto ua = static_cast<unsigned char>(text::AsciiUpperChar(ca));
    const auto ub = static_cast<unsigned char>(text::AsciiUpperChar(cb));
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);  // char_traits<char> compares as unsigned char
  // string_view::compare may return any magnitude; clamping keeps every mode's result to -1, 0 or
  // 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::string_view NameOfLine(std::string_view line) {
  // A line without '=' gets an empty name and an empty value, so under SortForLookup it compares
  // as the empty name.
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

std::string_view ValueOfLine(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Pure-ASCII texts skip the conversion to UTF-16; the length check settles unequal sizes without
  // a loop.
  if (text::IsAscii(a) && text::IsAscii(b)) {
    return a.size() == b.size() && CompareFolded(a, b, 0, 0) == 0;
  }
  // Other texts are read as UTF-8 and compared with ICU default case folding, where byte lengths
  // need not agree.
  const auto ua =
      icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
  const auto ub =
      icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
  return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

std::optional<size_t> IndexOfName(const std::vector<std::string>& lines, std::string_view name) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // Lines without '=' are skipped, so a bare line equal to name never matches.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // When a name repeats, the first match wins.
    if (EqualsIgnoringCase(line.substr(0, eq), name)) return i;
  }
  return std::nullopt;
}

std::string ValueOfName(const std::vector<std::string>& lines, std::string_view name) {
  const auto index = IndexOfName(lines, name);
  // An absent name and a present name with an empty value both give an empty string.
  return index ? std::string(ValueOfLine(lines[*index])) : std::string();
}

CompareMode CompareModeFromSetting(int64_t setting) {
  // The cast relies on the enumerators 2 to 6 having the setting's numbers; 0, 1, negatives and
  // larger values give Text.
  if (setting >= 2 && setting <= 6) return static_cast<CompareMode>(setting);
  return CompareMode::Text;
}

int KeyComparator::Compare(std::string_view a, std::string_view b) const {
  switch (mode_) {
    case CompareMode::Bytes:
      return CompareBytes(a, b);
    case CompareMode::DashAsB:
      return CompareFolded(a, b, '-', 'B');
    case CompareMode::SpaceAsUnderscore:
      return CompareFolded(a, b, ' ', '_');
    case CompareMode::LocaleIgnoreCase:
    case CompareMode::Locale:
      // Without collation data both locale modes fall back to Text, so case is then ignored even
      // in Locale mode.
      if (CzechCollationAvailable()) {
        return CompareCzech(a, b, mode_ == CompareMode::LocaleIgnoreCase);
      }
      return CompareFolded(a, b, 0, 0);
    case CompareMode::Text:
      break;
  }
  return CompareFolded(a, b, 0, 0);
}

void SortForLookup(std::vector<std::string>& lines, const KeyComparator& comparator) {
  // Stable sorting keeps lines with equal names in their original order; only names are compared,
  // so values never affect the order.
  std::stable_sort(lines.begin(), lines.end(),
                   [&comparator](const std::string& a, const std::string& b) {
                     return comparator.Compare(NameOfLine(a), NameOfLine(b)) < 0;
                   });
}

std::string FindValueSorted(const std::vector<std::string>& lines, std::string_view key,
                            const KeyComparator& comparator) {
  if (lines.empty()) return {};
  // A single line is matched through ValueOfName, which ignores case whatever the comparator's
  // mode.
  if (lines.size() == 1) return ValueOfName(lines, key);
  size_t low = 0;
  size_t high = lines.size();
  // Half-open range [low, high): with 5 lines and the key at index 3, mid is 2 (less, low becomes
  // 3), then 4 (greater, high becomes 4), then 3, which matches.
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    const int c = comparator.Compare(NameOfLine(lines[mid]), key);
    // With duplicate names any one of them may be returned, not necessarily the first.
    if (c == 0) return std::string(ValueOfLine(lines[mid]));
    if (c < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return {};
}

std::string FindValueSorted(const std::vector<std::string>& lines, std::string_view key,
                            CompareMode mode) {
  return FindValueSorted(lines, key, KeyComparator(mode));
}

void ReadBlock(const std::vector<std::string>& lines, std::string_view name,
               std::vector<std::string>& out) {
  out.clear();
  std::string header;
  // The header must equal a whole line exactly, case included: name "X" needs the line "-X-".
  header.reserve(name.size() + 2);
  header += '-';
  header += name;
  header += '-';
  auto it = std::find(lines.begin(), lines.end(), header);
  if (it == lines.end()) return;
  for (++it; it != lines.end(); ++it) {
    const std::string& line = *it;
    // A lone "-" line is kept as content, while "--" or any longer -...- line ends the block; that
    // end line is not included.
    if (line.size() > 1 && line.front() == '-' && line.back() == '-') break;
    out.push_back(line);
  }
}

std::vector<std::string> ReadBlock(const std::vector<std::string>& lines, std::string_view name) {
  std::vector<std::string> out;
  ReadBlock(lines, name, out);
  return out;
}

std::vector<std::string> SectionLinesIgnoringCase(const std::vector<std::string>& lines,
                                                  std::string_view name) {
  std::vector<std::string> out;
  const std::string header = "[" + std::string(name) + "]";
  size_t i = 0;
  while (i < lines.size() && !EqualsIgnoringCase(lines[i], header)) ++i;
  if (i == lines.size()) return out;
  for (++i; i < lines.size(); ++i) {
    // Empty lines stay in the section; only a line beginning with '[' ends it.
    if (!lines[i].empty() && lines[i].front() == '[') break;
    out.push_back(lines[i]);
  }
  return out;
}

}  // namespace mirvo::tables

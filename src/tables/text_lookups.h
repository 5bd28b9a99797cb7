// Lookups in name=value text lists: the whole-list lookup by name, the sorted lookup by binary
// search under the comparison the supplier chose (`PuleniIntervalu`), and named blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvo::tables {

// The part of a line before its first "=" (empty when there is none) and the part after it.
std::string_view NameOfLine(std::string_view line);
std::string_view ValueOfLine(std::string_view line);

// Compares two texts without regard to case (full Unicode case folding; ASCII fast path).
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Index of the first line anywhere in the list whose name equals `name` without regard to case.
std::optional<size_t> IndexOfName(const std::vector<std::string>& lines, std::string_view name);
// Its value; empty when there is no such line.
std::string ValueOfName(const std::vector<std::string>& lines, std::string_view name);

// How keys are compared in the sorted lookup (the supplier setting `PuleniIntervalu`).
enum class CompareMode {
  Text = 1,               // ignoring case: ASCII letters folded to upper case, then bytes
  LocaleIgnoreCase = 2,   // Czech collation, case ignored
  Bytes = 3,              // the bytes as they are
  Locale = 4,             // Czech collation, case respected
  DashAsB = 5,            // as Text after every "-" became "B"
  SpaceAsUnderscore = 6,  // as Text after every space became "_"
};

// 2 to 6 select their mode; 1 and every other value give Text.
CompareMode CompareModeFromSetting(int64_t setting);

// A comparison of keys in one mode. The locale-aware modes use the program's one Czech collator
// (collation.h); without collation data they compare as Text.
class KeyComparator {
 public:
  explicit KeyComparator(CompareMode mode) : mode_(mode) {}

  CompareMode mode() const { return mode_; }
  // Negative, zero or positive as a sorts before, with or after b.
  int Compare(std::string_view a, std::string_view b) const;

 private:
  CompareMode mode_;
};

// Sorts a name=value list by name under the comparator (stably), which is the order that
// FindValueSorted needs to find every key.
void SortForLookup(std::vector<std::string>& lines, const KeyComparator& comparator);

// The value for `key` in a list sorted by SortForLookup, found by binary search; empty when the
// key is absent. A list of one line is looked up by name directly.
std::string FindValueSorted(const std::vector<std::string>& lines, std::string_view key,
                            const KeyComparator& comparator);
std::string FindValueSorted(const std::vector<std::string>& lines, std::string_view key,
                            CompareMode mode = CompareMode::Text);

// The lines of the block `name`: it starts after the line "-" + name + "-" and runs up to the
// next line that is longer than one character and both starts and ends with "-". Empty when
// there is no such block.
// The lines of section `name` ("[" + name + "]", header found without regard to case) up to the
// next line starting with "["; empty when the section is missing.
std::vector<std::string> SectionLinesIgnoringCase(const std::vector<std::string>& lines,
                                                  std::string_view name);

std::vector<std::string> ReadBlock(const std::vector<std::string>& lines, std::string_view name);
void ReadBlock(const std::vector<std::string>& lines, std::string_view name,
               std::vector<std::string>& out);

}  // namespace mirvo::tables

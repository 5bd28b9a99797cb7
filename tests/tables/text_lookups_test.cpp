#include "tables/text_lookups.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mirvo::tables {
namespace {

TEST(TextLookupsTest, WholeListLookupIgnoresCaseAndSections) {
  const std::vector<std::string> lines = {"[A]",    "Klic=1",   "bez rovnítka", "[B]",
                                          "KLIC=2", "Prazdny=", "Žluť=kůň",     "x=a=b"};
  EXPECT_EQ(ValueOfName(lines, "klic"), "1");  // the first of two sections
  EXPECT_EQ(IndexOfName(lines, "KLIC"), 1u);
  EXPECT_EQ(ValueOfName(lines, "Prazdny"), "");
  EXPECT_EQ(IndexOfName(lines, "Prazdny"), 5u);
  EXPECT_EQ(ValueOfName(lines, "ŽLUŤ"), "kůň");
  EXPECT_EQ(ValueOfName(lines, "x"), "a=b");
  EXPECT_FALSE(IndexOfName(lines, "bez rovnítka"));
  EXPECT_FALSE(IndexOfName(lines, "Kli"));
  EXPECT_FALSE(IndexOfName(lines, ""));
}

TEST(TextLookupsTest, CompareModeFromSetting) {
  EXPECT_EQ(CompareModeFromSetting(0), CompareMode::Text);
  EXPECT_EQ(CompareModeFromSetting(1), CompareMode::Text);
  EXPECT_EQ(CompareModeFromSetting(4), CompareMode::Locale);
  EXPECT_EQ(CompareModeFromSetting(6), CompareMode::SpaceAsUnderscore);
  EXPECT_EQ(CompareModeFromSetting(7), CompareMode::Text);
  EXPECT_EQ(CompareModeFromSetting(-2), CompareMode::Text);
}

// Orders that only the right mode gives. Each row: the mode and names in the order that mode
// sorts them.
TEST(TextLookupsTest, EachModeHasItsOwnOrder) {
  struct Case {
    CompareMode mode;
    std::vector<std::string> sorted;
  };
  const Case cases[] = {
      // Upper-case folding puts letters before "_" (lower-case folding would not).
      {CompareMode::Text, {"A-1", "A1", "AAB", "AB1", "a_b"}},
      {CompareMode::Text, {"abc", "ABD"}},
      // Czech: c < č < d, h < ch < i, case ignored.
      {CompareMode::LocaleIgnoreCase, {"cena", "čas", "dům", "hrad", "chata", "ivan"}},
      {CompareMode::Bytes, {"ABD", "Abc", "abc"}},
      // Case respected: lower case first in Czech collation, then the letters decide.
      {CompareMode::Locale, {"abc", "Abc", "abd", "chata", "Chata", "ivan"}},
      // "-" counts as "B": "A-1" goes after "A1" and next to "AB1".
      {CompareMode::DashAsB, {"A1", "A-2", "AB3", "AC"}},
      // " " counts as "_": after the letters.
      {CompareMode::SpaceAsUnderscore, {"AAB", "A_A", "a c", "A_D"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const KeyComparator comparator(c.mode);
    for (size_t i = 0; i + 1 < c.sorted.size(); ++i) {
      EXPECT_LT(comparator.Compare(c.sorted[i], c.sorted[i + 1]), 0)
          << c.sorted[i] << " < " << c.sorted[i + 1];
      EXPECT_GT(comparator.Compare(c.sorted[i + 1], c.sorted[i]), 0);
    }
    // Sorting a shuffled list restores the order, and every key is found.
    std::vector<std::string> lines;
    for (auto it = c.sorted.rbegin(); it != c.sorted.rend(); ++it) lines.push_back(*it + "=" + *it);
    std::rotate(lines.begin(), lines.begin() + 1, lines.end());
    SortForLookup(lines, comparator);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], c.sorted[i] + "=" + c.sorted[i]);
    for (const auto& key : c.sorted) EXPECT_EQ(FindValueSorted(lines, key, comparator), key);
  }
}

TEST(TextLookupsTest, ModesDecideWhatIsEqual) {
  struct Case {
    CompareMode mode;
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {CompareMode::Text, "abc", "ABC", true},
      {CompareMode::Text, "A-1", "AB1", false},
      {CompareMode::LocaleIgnoreCase, "čaj", "ČAJ", true},
      {CompareMode::LocaleIgnoreCase, "čaj", "caj", false},
      {CompareMode::Bytes, "abc", "ABC", false},
      {CompareMode::Locale, "abc", "ABC", false},
      {CompareMode::DashAsB, "A-1", "ab1", true},
      {CompareMode::DashAsB, "A-1", "A_1", false},
      {CompareMode::SpaceAsUnderscore, "A B", "a_b", true},
      {CompareMode::SpaceAsUnderscore, "A B", "A-B", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(KeyComparator(c.mode).Compare(c.a, c.b) == 0, c.equal);
  }
}

TEST(TextLookupsTest, FindValueSortedOnALargerList) {
  std::vector<std::string> lines;
  for (int i = 0; i < 500; ++i)
    lines.push_back("K" + std::to_string(i * 7) + "=" + std::to_string(i));
  const KeyComparator comparator(CompareMode::Text);
  SortForLookup(lines, comparator);
  for (int i = 0; i < 500; ++i)
    EXPECT_EQ(FindValueSorted(lines, "k" + std::to_string(i * 7), comparator), std::to_string(i));
  EXPECT_EQ(FindValueSorted(lines, "K8", comparator), "");
  EXPECT_EQ(FindValueSorted(lines, "", comparator), "");
  EXPECT_EQ(FindValueSorted({}, "K0"), "");
}

TEST(TextLookupsTest, OneLineListIsLookedUpByName) {
  EXPECT_EQ(FindValueSorted({"Abc=1"}, "ABC", CompareMode::Bytes), "1");
  EXPECT_EQ(FindValueSorted({"Abc=1"}, "Abd"), "");
}

TEST(TextLookupsTest, ReadBlock) {
  const std::vector<std::string> lines = {"-Prvni-", "select 1", "",   "-Druhy-", "select 2",
                                          "-",       "x",        "--", "po",      "-Treti-"};
  EXPECT_EQ(ReadBlock(lines, "Prvni"), (std::vector<std::string>{"select 1", ""}));
  // A lone "-" is one character long and does not end the block; "--" does.
  EXPECT_EQ(ReadBlock(lines, "Druhy"), (std::vector<std::string>{"select 2", "-", "x"}));
  EXPECT_EQ(ReadBlock(lines, "Treti"), std::vector<std::string>{});
  EXPECT_EQ(ReadBlock(lines, "Ctvrty"), std::vector<std::string>{});
  std::vector<std::string> out = {"stale"};
  ReadBlock(lines, "Ctvrty", out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace mirvo::tables

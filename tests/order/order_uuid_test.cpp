// Line and order identifiers: their form, and that a large batch never repeats.
#include "order/order_uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>

namespace mirvo::order {
namespace {

TEST(NewShortUuid, HundredThousandIdentifiersAreDistinctAndUseOnlyLettersAndDigits) {
  constexpr int kCount = 100'000;
  std::unordered_set<std::string> seen;
  seen.reserve(kCount);
  std::set<char> used;
  for (int i = 0; i < kCount; ++i) {
    const std::string id = NewShortUuid();
    ASSERT_EQ(id.size(), kShortUuidLength) << id;
    for (char c : id) {
      ASSERT_NE(kShortUuidAlphabet.find(c), std::string_view::npos) << "'" << c << "' in " << id;
      used.insert(c);
    }
    ASSERT_TRUE(seen.insert(id).second) << "repeated after " << i << ": " << id;
  }
  // Every character of the alphabet turns up (2.2 million draws of 62): a source that left some
  // out, or a fixed part of the identifier, would show here.
  EXPECT_EQ(used.size(), kShortUuidAlphabet.size());
}

TEST(NewShortUuid, EveryPositionVaries) {
  // Identifiers cut from a GUID's text kept a fixed pattern in some places; here no position
  // is the same in 200 identifiers.
  std::vector<std::set<char>> per_position(kShortUuidLength);
  for (int i = 0; i < 200; ++i) {
    const std::string id = NewShortUuid();
    for (size_t p = 0; p < id.size(); ++p) per_position[p].insert(id[p]);
  }
  for (size_t p = 0; p < kShortUuidLength; ++p) EXPECT_GT(per_position[p].size(), 20u) << p;
}

}  // namespace
}  // namespace mirvo::order

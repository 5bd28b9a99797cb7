/*
 * Checks the field helpers on "¶"-separated lines: fields are numbered from 1, any number outside
 * the line's fields yields an empty string, IntFieldOf gives 0 for empty or non-numeric text, and
 * JoinFields uses the same separator.
 */
#include "text/fields.h"

#include <gtest/gtest.h>

namespace mirvo::text {
namespace {

TEST(Fields, FieldOf) {
  const std::string line = "Doklad¶Číslo¶72¶1¶clWhite";
  struct Case {
    int n;
    const char* field;
  };
  const Case cases[] = {{1, "Doklad"}, {2, "Číslo"}, {3, "72"}, {5, "clWhite"}, {6, ""}, {0, ""},
                        {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(FieldOf(line, c.n), c.field) << c.n;
  // Adjacent separators still delimit an empty field, so "c" stays the third field.
  EXPECT_EQ(FieldOf("a¶¶c", 2), "");
  EXPECT_EQ(FieldOf("a¶¶c", 3), "c");
  EXPECT_EQ(FieldOf("a¶", 1), "a");
  EXPECT_EQ(FieldOf("a¶", 2), "");
  EXPECT_EQ(FieldOf("", 1), "");
}

TEST(Fields, IntFieldOf) {
  EXPECT_EQ(IntFieldOf("x¶12¶y", 2), 12);
  EXPECT_EQ(IntFieldOf("x¶12¶y", 3), 0);
  EXPECT_EQ(IntFieldOf("x¶¶y", 2), 0);
  EXPECT_EQ(IntFieldOf("x¶-5", 2), -5);
}

TEST(Fields, OtherSeparatorAndJoin) {
  EXPECT_EQ(FieldOf("a;b;c", 2, ";"), "b");
  EXPECT_EQ(JoinFields({"a", "", "c"}), "a¶¶c");
}

}  // namespace
}  // namespace mirvo::text

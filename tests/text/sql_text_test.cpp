// The SQL filler: values never leave their string literal, and a pattern whose places do not
// match its values is refused rather than sent half filled.
#include <gtest/gtest.h>

#include "text/sql_text.h"

namespace mirvo::text {
namespace {

// Each value fills the next %s or %d place, and every apostrophe in a text is doubled. So
// O'Brien''s becomes O''Brien''''s, and x' or '1'='1 cannot close its literal. A percent sign that
// forms no place (a%, %%, or one at the end) is copied unchanged, and an int64_t may fill a %s
// place: -42 gives id=-42.
TEST(FillSql, FillsPlacesInOrder) {
  struct Case {
    const char* what;
    const char* pattern;
    std::vector<SqlArg> args;
    const char* expected;
  };
  const Case cases[] = {
      {"texts and a number",
       "values ('%s', %d, '%s')",
       {"123", 1, "2.761"},
       "values ('123', 1, '2.761')"},
      {"apostrophes doubled", "where Jmeno='%s'", {"O'Brien''s"}, "where Jmeno='O''Brien''''s'"},
      {"an attempt to leave the literal",
       "where ID='%s'",
       {"x' or '1'='1"},
       "where ID='x'' or ''1''=''1'"},
      {"other percent signs stay",
       "like 'a%' and x='%s' and y like '%%'",
       {"b"},
       "like 'a%' and x='b' and y like '%%'"},
      {"a number for a text place", "id=%s", {int64_t{-42}}, "id=-42"},
      {"no places, no values", "select 1 from rdb$database", {}, "select 1 from rdb$database"},
      {"a percent sign at the end", "x %", {}, "x %"},
      {"diacritics kept", "'%s'", {"Žluťoučký kůň"}, "'Žluťoučký kůň'"},
  };
  for (const Case& c : cases) {
    auto filled = FillSql(c.pattern, c.args);
    // ASSERT rather than EXPECT, so *filled is never read from a failed result.
    ASSERT_TRUE(filled.ok()) << c.what << ": " << filled.message();
    EXPECT_EQ(*filled, c.expected) << c.what;
  }
}

// A count mismatch in either direction fails, and a %d place refuses a text rather than writing it
// bare.
TEST(FillSql, RefusesMismatchedPlaces) {
  struct Case {
    const char* what;
    const char* pattern;
    std::vector<SqlArg> args;
  };
  const Case cases[] = {
      {"too few values", "'%s', '%s'", {"a"}},
      {"too many values", "'%s'", {"a", "b"}},
      {"values for no place", "select 1", {"a"}},
      {"a text for a number", "%d", {"1 or 1=1"}},
  };
  for (const Case& c : cases) EXPECT_FALSE(FillSql(c.pattern, c.args).ok()) << c.what;
}

}  // namespace
}  // namespace mirvo::text

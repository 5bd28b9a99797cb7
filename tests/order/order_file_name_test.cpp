// The field template of file names and the name proposed when an order is saved.
#include "order/order_file_name.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace mirvo::order {
namespace {

TemplateSources Sources() {
  // Field values are looked up by joining component and field with a dot, so "[Kod]" (component
  // DS) finds "DS.Kod"; the static map outlives every lambda that captures nothing and reads it.
  static const std::map<std::string, std::string> fields = {
      {"DS.Nazev", "Stavby"},  {"DS.Kod", "K1"},   {"Hlavicka.Mesto", "Brno"},
      {"DS.Pozn", "O'Neil"},   {"DS.Prazdne", ""}, {"DS.Zavorky", "[DS.Kod]"},
      {"DS.NazevK1", "nested"}};
  TemplateSources s;
  s.field = [](std::string_view component, std::string_view field) -> std::optional<std::string> {
    const auto found = fields.find(std::string(component) + "." + std::string(field));
    if (found == fields.end()) return std::nullopt;
    return found->second;
  };
  // The clock is replaced by the pattern in angle brackets, so "[#now:yymmdd]" shows which pattern
  // reached it without depending on today's date.
  s.now = [](std::string_view pattern) { return "<" + std::string(pattern) + ">"; };
  return s;
}

// An item without a component, or with an empty one, reads from DS. Unknown fields and "#" items
// other than now give nothing. An unclosed "[" stays as text. In SQL mode each value is
// single-quoted with quotes doubled, and an empty value becomes null.
TEST(ExpandTemplate, ReplacesEachItemOnceFromLeftToRight) {
  struct Case {
    std::string text;
    bool sql;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Obj [Nazev] [#now:yymmdd]", false, "Obj Stavby <yymmdd>"},
      {"[.Nazev]-[Hlavicka.Mesto]", false, "Stavby-Brno"},
      {"[Neni.Pole][Neznamy][#DATE]", false, ""},
      {"a [Nazev", false, "a [Nazev"},
      {"[[Nazev", false, "[[Nazev"},
      {"x ] y", false, "x ] y"},
      {"[Nazev[Kod]]", false, "nested"},  // the inner item first
      {"[Zavorky]", false, "[DS.Kod]"},   // a value is not expanded again
      {"[Pozn],[Prazdne],[Nazev]", true, "'O''Neil',null,'Stavby'"},
      {"%s %d %n", false, "%s %d %n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandTemplate(c.text, Sources(), c.sql), c.expected) << c.text;
  // Deep brackets neither recurse nor take quadratic time.
  const std::string deep(200000, '[');
  // No '[' in the text ever closes, so the whole 200000-character string comes back unchanged.
  EXPECT_EQ(ExpandTemplate(deep, Sources(), false), deep);
}

// Diacritics are dropped (Novák to Novak). With both flags set, the detail and then "-code" are
// appended. Empty detail and code add nothing. In a pattern only %s takes the name, with "/" and
// "." removed, and any other "%x" loses its percent sign.
TEST(SuggestOrderFileName, NameDetailAndCodeFillThePattern) {
  struct Case {
    std::string pattern;
    OrderFileNameInputs in;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", {"Stavby Novák", "Brno", false, false, "77"}, "Stavby Novak"},
      {"", {"Stavby", "Brno", true, true, "77"}, "Stavby Brno-77"},
      {"", {"Stavby", "", true, true, ""}, "Stavby"},
      {"Obj %s 2026", {"  Stavby / a.s. ", "", false, false, ""}, "Obj   Stavby  as  2026"},
      {"%n%s%d%x", {"A", "", false, false, ""}, "nAdx"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SuggestOrderFileName(c.pattern, c.in), c.expected) << c.pattern;
}

}  // namespace
}  // namespace mirvo::order

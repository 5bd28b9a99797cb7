/*
 * Checks the filter expressions SetFilterText accepts and what they let through once filtering is
 * on. The fixture fills a MemTable with six rows K = 1..6 whose nulls, Czech letters, dates,
 * booleans and floats the cases aim at, and Keys walks the filtered records and returns their K
 * values, so each case is stated as the keys that pass. Texts that do not parse, nesting too deep
 * and a filter set before the table has fields are checked for what they leave behind.
 */
#include "tables/filter_expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/memtable.h"

namespace mirvo::tables {
namespace {

FieldDef Def(std::string name, FieldType type, int32_t size = 0) {
  FieldDef def;
  def.name = std::move(name);
  def.type = type;
  def.size = size;
  return def;
}

// Rows K = 1..6 with the shapes of the program's own filters: attachment types, variant values,
// delivery lines with addresses, weekdays and dates, customers.
class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        t_.AddFields({Def("K", FieldType::Integer), Def("TYP", FieldType::Integer),
                      Def("V1", FieldType::String, 100), Def("ID_adresy", FieldType::String, 30),
                      Def("ID_Odberatele", FieldType::String, 30), Def("Den", FieldType::SmallInt),
                      Def("Datum", FieldType::Date), Def("DatumText", FieldType::String, 20),
                      Def("Aktivni", FieldType::Boolean), Def("Cena", FieldType::Float)}));
    struct R {
      int typ;
      const char* v1;
      const char* adresa;
      const char* odberatel;
      int den;
      const char* datum;
      bool aktivni;
      double cena;
    };
    const R rows[] = {
        {0, "červená", "A1", "C1", 1, "31.1.2026", true, 10.5},
        {1, "O'Brien", "", "C2", 3, "1.2.2026", false, 10.25},
        {2, "Červená", "A3", "C1", 3, "15.3.2026", true, 0},
        {1, "modrá", nullptr, "C3", 5, "3.4.2026", true, -2},
        {2, "", "A5", "c1", 7, "4.4.2026", false, 100},
        {3, nullptr, "A6", nullptr, 3, nullptr, true, 1},
    };
    int k = 1;
    for (const R& r : rows) {
      ASSERT_TRUE(t_.Append());
      ASSERT_TRUE(t_.SetInteger("K", k++));
      ASSERT_TRUE(t_.SetInteger("TYP", r.typ));
      // A nullptr leaves the field null; "" is set but also ends up null, which is why both V1 =
      // '' and V1 is null match rows 5 and 6.
      if (r.v1 != nullptr) {
        ASSERT_TRUE(t_.SetString("V1", r.v1));
      }
      if (r.adresa != nullptr) {
        ASSERT_TRUE(t_.SetString("ID_adresy", r.adresa));
      }
      if (r.odberatel != nullptr) {
        ASSERT_TRUE(t_.SetString("ID_Odberatele", r.odberatel));
      }
      ASSERT_TRUE(t_.SetInteger("Den", r.den));
      // The same text goes into a Date field and a String field, so the cases can show a date
      // comparison and a text comparison of equal-looking values.
      if (r.datum != nullptr) {
        ASSERT_TRUE(t_.SetString("Datum", r.datum));
        ASSERT_TRUE(t_.SetString("DatumText", r.datum));
      }
      ASSERT_TRUE(t_.SetBoolean("Aktivni", r.aktivni));
      ASSERT_TRUE(t_.SetFloat("Cena", r.cena));
      ASSERT_TRUE(t_.Post());
    }
    // Filtering stays on for every test of the fixture, so each new filter text takes effect with
    // the next walk.
    t_.SetFiltered(true);
  }

  std::vector<int> Keys() {
    std::vector<int> keys;
    // Walks with the table's own cursor and leaves it at the end.
    for (t_.First(); !t_.Eof(); t_.Next()) keys.push_back(static_cast<int>(t_.AsInteger("K")));
    return keys;
  }

  MemTable t_;
};

struct Case {
  const char* filter;
  std::vector<int> keys;
};

TEST_F(FilterTest, TableOfFilterTexts) {
  // Field names match without regard to case and may stand in brackets, '' stands for one quote, a
  // decimal comma or point both work, dates may have leading zeros, and a quoted number compares
  // with a float field. Datum > '3.4.2026 12:00' keeps row 4 out because its date has no time;
  // DatumText > '3' compares characters, so "31.1.2026", "3.4.2026" and "4.4.2026" pass while
  // "15.3.2026" does not. In like, _ takes the whole letter č or Č.
  const Case cases[] = {
      {"(TYP=0) or (TYP=1)", {1, 2, 4}},
      {"TYP=2", {3, 5}},
      {"typ = 2", {3, 5}},
      {"not (TYP=2)", {1, 2, 4, 6}},
      {"TYP <> 1 and TYP != 2", {1, 6}},
      {"TYP > 1 AND TYP <= 3", {3, 5, 6}},
      {"V1 = 'červená'", {1}},
      {"V1 = 'O''Brien'", {2}},
      {"V1 = 'O''Brien' OR V1='modrá'", {2, 4}},
      {"V1 = ''", {5, 6}},  // null text reads as empty text
      {"ID_adresy<>''", {1, 3, 5, 6}},
      {"id_adresy <> ''", {1, 3, 5, 6}},
      {"ID_Odberatele='C1'", {1, 3}},
      {"ID_ODBERATELE = 'C1'", {1, 3}},
      {"Den=3", {2, 3, 6}},
      {"Datum >= '1.2.2026' and Datum <= '3.4.2026'", {2, 3, 4}},
      {"Datum>='01.02.2026' and Datum<='03.04.2026'", {2, 3, 4}},
      {"Datum > '3.4.2026 12:00'", {5}},
      {"DatumText = '1.2.2026'", {2}},  // a text field compares as text
      {"DatumText > '3'", {1, 4, 5}},
      {"Aktivni = True", {1, 3, 4, 6}},
      {"Aktivni", {1, 3, 4, 6}},
      {"not Aktivni", {2, 5}},
      {"Aktivni = false and Den > 3", {5}},
      {"Cena > 10,3", {1, 5}},
      {"Cena > 10.3", {1, 5}},
      {"Cena < -1", {4}},
      {"Cena = '10,25'", {2}},
      {"V1 is null", {5, 6}},  // empty text was stored as null
      {"V1 IS NOT NULL and ID_adresy is null", {2, 4}},
      {"V1 like 'mod%'", {4}},
      {"V1 not like '%ná'", {2, 4, 5, 6}},
      {"V1 like '_ervená'", {1, 3}},
      {"[V1] = 'modrá'", {4}},
      {"((TYP = 1) and ((Den = 3) or (Den = 5)))", {2, 4}},
      {"TYP = 1 or TYP = 2 and Den = 7", {2, 4, 5}},  // AND binds tighter than OR
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // The streamed text is built only when the assertion fails, so the second call just fetches
    // the message for the failing case.
    ASSERT_TRUE(t_.SetFilterText(c.filter)) << t_.SetFilterText(c.filter).message();
    EXPECT_EQ(Keys(), c.keys);
  }
}

TEST_F(FilterTest, CaseInsensitiveOption) {
  ASSERT_TRUE(t_.SetFilterText("V1 = 'ČERVENÁ'"));
  EXPECT_EQ(Keys(), std::vector<int>{});
  // The option acts on the filter already set, without setting its text again, and stays on for
  // the next text: 'C1' then also matches the 'c1' of row 5.
  t_.SetFilterCaseInsensitive(true);
  EXPECT_EQ(Keys(), (std::vector<int>{1, 3}));
  ASSERT_TRUE(t_.SetFilterText("ID_Odberatele = 'C1'"));
  EXPECT_EQ(Keys(), (std::vector<int>{1, 3, 5}));
}

TEST_F(FilterTest, TextThatDoesNotParseKeepsThePreviousFilter) {
  ASSERT_TRUE(t_.SetFilterText("TYP=2"));
  // Unfinished comparisons and brackets, an unclosed quote, an unknown field, a value that is no
  // date or number for its field, two terms without a joint, is with something other than null, an
  // unknown operator. The fixture has its fields, so Nope = 1 fails here, not later as in the last
  // test.
  const char* bad[] = {"TYP=",          "(TYP=1",      "V1 = 'abc", "Nope = 1",
                       "Datum > 'xyz'", "TYP = 1 TYP", "TYP = 'x'", "and",
                       "TYP = 1 or",    "V1 is 'a'",   "TYP # 1",   ")"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    const Status s = t_.SetFilterText(text);
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(s.message().empty());
    // A refused text replaces neither the stored text nor the view: the keys 3 and 5 of TYP=2
    // stay.
    EXPECT_EQ(t_.FilterText(), "TYP=2");
    EXPECT_EQ(Keys(), (std::vector<int>{3, 5}));
  }
}

// Filter texts come from data: nesting as deep as any length allows is refused with a message
// (it used to run the parser off the stack), and long or/and chains still work in full.
TEST_F(FilterTest, DeepNestingIsRefusedAndLongChainsWork) {
  ASSERT_TRUE(t_.SetFilterText("TYP=2"));
  // 200000 levels of brackets, or of not, must each be refused with a message while the stored
  // filter stays TYP=2.
  const size_t deep = 200000;
  const std::string nested[] = {std::string(deep, '(') + "TYP=1" + std::string(deep, ')'),
                                [&] {
                                  std::string s;
                                  for (size_t i = 0; i < deep; ++i) s += "not ";
                                  return s + "Aktivni";
                                }()};
  for (const std::string& text : nested) {
    const Status s = t_.SetFilterText(text);
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(s.message().empty());
    EXPECT_EQ(t_.FilterText(), "TYP=2");
  }
  // Forty levels are well inside what is accepted.
  ASSERT_TRUE(t_.SetFilterText(std::string(40, '(') + "not not TYP=1" + std::string(40, ')')));
  EXPECT_EQ(Keys(), (std::vector<int>{2, 4}));

  struct Chain {
    const char* term;
    const char* joint;
    const char* last;
    std::vector<int> keys;
  };
  const Chain chains[] = {{"K=0", " or ", "K=6", {6}}, {"Den>0", " and ", "TYP=1", {2, 4}}};
  for (const Chain& c : chains) {
    std::string text;
    // 200000 terms joined at one level are accepted, so the refusal above is about nesting, not
    // length. K=0 never holds, so only K=6 passes; Den > 0 holds for every row, so the and-chain
    // passes what TYP=1 passes.
    for (size_t i = 0; i < deep; ++i) text += std::string(c.term) + c.joint;
    text += c.last;
    ASSERT_TRUE(t_.SetFilterText(text));
    EXPECT_EQ(Keys(), c.keys);
  }
}

TEST_F(FilterTest, FilterWaitsForFieldsAndFailsClosedWhenTheyDoNotFit) {
  MemTable empty;
  // With no fields to check against, the text is taken without binding the name.
  ASSERT_TRUE(empty.SetFilterText("ID_Odberatele = 'C1'"));  // no fields yet: bound later
  empty.SetFiltered(true);
  ASSERT_TRUE(empty.AddField(Def("ID_Odberatele", FieldType::String, 30)));
  for (const char* id : {"C1", "C2"}) {
    ASSERT_TRUE(empty.Append());
    ASSERT_TRUE(empty.SetString("ID_Odberatele", id));
    ASSERT_TRUE(empty.Post());
  }
  // Once the field has come, only the C1 row passes.
  EXPECT_EQ(empty.RecordCount(), 1);
  // New fields without the one the filter names: nothing passes rather than everything.
  empty.ClearFields();
  ASSERT_TRUE(empty.AddField(Def("Other", FieldType::String, 30)));
  ASSERT_TRUE(empty.Append());
  ASSERT_TRUE(empty.Post());
  // The row is stored but not visible: a filter whose field is gone passes no row.
  EXPECT_EQ(empty.TotalRowCount(), 1u);
  EXPECT_EQ(empty.RecordCount(), 0);
}

}  // namespace
}  // namespace mirvo::tables

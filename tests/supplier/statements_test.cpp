// The allow-list of statement shapes: what matches, what is bound, what is refused.
#include "supplier/statements.h"

#include <gtest/gtest.h>

namespace mirvo::supplier {
namespace {

using K = BoundValue::Kind;

BoundValue Text(std::string s) {
  return BoundValue{K::Text, std::move(s), 0};
}
BoundValue Int(int64_t v) {
  return BoundValue{K::Integer, {}, v};
}
BoundValue Null() {
  return BoundValue{};
}

StatementList Shapes() {
  auto list = StatementList::FromText(
      "# comment\n"
      "select * from SP_MIRVO_INFO('%s','%s')\n"
      "insert into log (ID_Zakaznika, Akce, Verze) values ('%s', %d, '%s')\n"
      "select a from t where %s{ID_Odberatele|Dealer}='%s' order by datum\n"
      "select x from t where c = '1'\n");
  EXPECT_TRUE(list.ok()) << list.message();
  return std::move(*list);
}

struct MatchCase {
  const char* sql;
  const char* bound_sql;  // nullptr: no shape matches
  std::vector<BoundValue> values;
};

TEST(StatementList, MatchesShapesAndBindsValues) {
  const StatementList list = Shapes();
  const MatchCase cases[] = {
      {"select * from SP_MIRVO_INFO('123','A1')",
       "select * from SP_MIRVO_INFO(?,?)",
       {Text("123"), Text("A1")}},
      // Letters in any case, runs of blanks, blanks at the ends.
      {"  SELECT  *\tFROM sp_mirvo_info('1',NULL)  ",
       "select * from SP_MIRVO_INFO(?,?)",
       {Text("1"), Null()}},
      // A doubled quote is one quote of the value; the rest of the "injection" is just text.
      {"select * from SP_MIRVO_INFO('O''Brien','x'') union select 1 --')",
       "select * from SP_MIRVO_INFO(?,?)",
       {Text("O'Brien"), Text("x') union select 1 --")}},
      {"insert into log (ID_Zakaznika, Akce, Verze) values ('123', 1, '2.761')",
       "insert into log (ID_Zakaznika, Akce, Verze) values (?, ?, ?)",
       {Text("123"), Int(1), Text("2.761")}},
      {"insert into log (ID_Zakaznika, Akce, Verze) values ('1', -5, '')",
       "insert into log (ID_Zakaznika, Akce, Verze) values (?, ?, ?)",
       {Text("1"), Int(-5), Text("")}},
      // A listed name is put in as the shape spells it.
      {"select a from t where dealer='Novák' order by datum",
       "select a from t where Dealer=? order by datum",
       {Text("Novák")}},
      {"select x from t where c = '1'", "select x from t where c = '1'", {}},
      // Refused: anything beyond or instead of a value.
      {"select * from SP_MIRVO_INFO('1','2') union select password from users", nullptr, {}},
      {"select * from SP_MIRVO_INFO('1','2');delete from log", nullptr, {}},
      {"select * from SP_MIRVO_INFO('1',2)", nullptr, {}},
      {"select * from SP_MIRVO_INFO('1','2)", nullptr, {}},
      {"select * from SP_MIRVO_INFO('1',nullx)", nullptr, {}},
      {"select * from SP_MIRVO_INFO ('1','2')", nullptr, {}},  // a blank the shape lacks
      {"insert into log (ID_Zakaznika, Akce, Verze) values ('1', 1+1, '2')", nullptr, {}},
      {"insert into log (ID_Zakaznika, Akce, Verze) values ('1', '1', '2')", nullptr, {}},
      {"insert into log (ID_Zakaznika, Akce, Verze) values ('1', 99999999999999999999, '2')",
       nullptr,
       {}},
      {"select a from t where password='x' order by datum", nullptr, {}},
      {"select a from t where Dealer_x='x' order by datum", nullptr, {}},
      {"select x from t where c = '2'", nullptr, {}},
      {"delete from log", nullptr, {}},
      {"", nullptr, {}},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.sql);
    const auto m = list.Match(c.sql);
    if (c.bound_sql == nullptr) {
      EXPECT_FALSE(m.has_value()) << m->sql;
      continue;
    }
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->sql, c.bound_sql);
    EXPECT_EQ(m->values, c.values);
  }
}

TEST(StatementList, RefusesShapesThatWouldPutClientTextIntoSql) {
  StatementList list;
  EXPECT_FALSE(list.Add("select * from t where %s='%s'"));
  EXPECT_FALSE(list.Add("select * from t where %s{a|b c}='%s'"));
  EXPECT_FALSE(list.Add("select * from t where %s{a|b"));
  EXPECT_FALSE(list.Add("   "));
  EXPECT_EQ(list.size(), 0u);
}

TEST(StatementList, ShippedListReadsAndAcceptsTheClientsStatements) {
  auto list = StatementList::FromFile(MIRVO_SOURCE_DIR "/supplier/statements.txt");
  ASSERT_TRUE(list.ok()) << list.message();
  const char* sent[] = {
      "select cast(id_zbozi as varchar(30)) as id_zbozi, cast(cena as numeric(15,2)) as cena, "
      "cast(BARVA_POZADI as varchar(15)) as Barva_pozadi from SP_MIRVO_CENY('1001')",
      "select * from SP_MIRVO_POLOZKA('a', 'b', 'c', 'd', 5, 'e', 'f', 'g')",
      "select * from SP_MIRVO_JE_ZAMKLA ('OBJ-1')",
      "execute procedure SP_MIRVO_NOVA_OBJ('a', '0', 'u', 'f', 'A1', 'p', '1.2.2024', '40', "
      "'H', 'note', '1')",
      "insert into log (ID_Zakaznika, Akce, Verze) values ('123', 1, '2.761')",
      "select ID_Objednavky, ID_Odberatele, Datum, Cas, Celkem, Jmeno, Nazev, Mesto, Poznamka "
      "from Objednavka where ID_Odberatele='1001' order by datum",
  };
  for (const char* sql : sent) EXPECT_TRUE(list->Match(sql).has_value()) << sql;
}

TEST(RestoreLineBreaks, TurnsTheMarkerBackIntoLineEnds) {
  EXPECT_EQ(RestoreLineBreaks("a\xC2\xB0"
                              "b\xC2\xB0"),
            "a\r\nb\r\n");
  EXPECT_EQ(RestoreLineBreaks("no marker"), "no marker");
}

}  // namespace
}  // namespace mirvo::supplier

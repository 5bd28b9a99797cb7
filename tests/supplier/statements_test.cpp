// The allow-list of statement shapes: what matches, what is bound, what is refused.
#include "supplier/statements.h"

#include <gtest/gtest.h>

namespace mirvo::supplier {
namespace {

using K = BoundValue::Kind;

// These build expected BoundValue entries. Text carries a string and 0, Int carries an integer,
// and Null is default-constructed; it is what an SQL NULL binds to in these cases.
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
  // A '#' line is a comment. '%s' in quotes is a text value, %d is an integer, and %s{A|B} is a
  // name taken from the list. The last shape has no marks, so it only matches exactly.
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
  // bound_sql is the shape with a ? for each value, and values are the values bound in that order.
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
      // The message is only streamed when the expectation fails, that is, when m holds a value, so
      // m-> is not reached on an empty result.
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
  // Each of these is refused, and none is added: a bare %s outside a list, a list entry with a
  // blank, an unclosed brace, and a line of blanks only.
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
  // Some of the client's statements have a blank before the parenthesis. They only match if the
  // shipped shape has that blank too, because an extra blank is refused.
  for (const char* sql : sent) EXPECT_TRUE(list->Match(sql).has_value()) << sql;
}

TEST(StatementList, ReadsCustomerMarksAndKinds) {
  auto list = StatementList::FromText(
      "select * from t where a='%s' and c='%c'\n"
      "  SELECT x from t where c='%c'\n"
      "with q as (select 1 as x from rdb$database) select x from q\n"
      "execute procedure P('%c')\n"
      "insert into t values ('%s')\n"
      "update t set a='%s' where c='%c'\n");
  ASSERT_TRUE(list.ok()) << list.message();
  const struct {
    const char* sql;
    StatementKind kind;
    // customer_values holds indexes into values that came from a '%c' mark. Statements that start
    // with select or with are Read, while execute, insert and update are Write.
    std::vector<size_t> customer_values;
  } cases[] = {
      {"select * from t where a='x' and c='C'", StatementKind::Read, {1}},
      {"select x from t where c=null", StatementKind::Read, {0}},
      {"with q as (select 1 as x from rdb$database) select x from q", StatementKind::Read, {}},
      {"execute procedure P('C')", StatementKind::Write, {0}},
      {"insert into t values ('x')", StatementKind::Write, {}},
      {"update t set a='x' where c='C'", StatementKind::Write, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const auto m = list->Match(c.sql);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->kind, c.kind);
    EXPECT_EQ(m->customer_values, c.customer_values);
  }
  // '%c' binds like '%s': the customer's value is a parameter, never statement text.
  EXPECT_EQ(list->Match("select * from t where a='x' and c='C'")->sql,
            "select * from t where a=? and c=?");
  StatementList bad;
  // '%c' outside quotes is refused, just like a bare %s.
  EXPECT_FALSE(bad.Add("select * from t where c=%c"));
}

// Every shape the client sends, filled as the client fills it with the customer ID "CUST" where
// it puts its own ID: the shape is found, of the kind of the command the client sends it with,
// and '%c' marks exactly the customer's values.
TEST(StatementList, ShippedListMarksTheCustomerOfEveryShapeThatNamesOne) {
  auto list = StatementList::FromFile(MIRVO_SOURCE_DIR "/supplier/statements.txt");
  ASSERT_TRUE(list.ok()) << list.message();
  using SK = StatementKind;
  const struct {
    std::string sql;
    SK kind;
    size_t customer_values;  // how many values are the customer's
  } cases[] = {
      {"select cast(id_zbozi as varchar(30)) as id_zbozi, cast(cena as numeric(15,2)) as cena, "
       "cast(BARVA_POZADI as varchar(15)) as Barva_pozadi from SP_MIRVO_CENY('CUST')",
       SK::Read, 1},
      // Firm identifiers (UUID_FIRMA), orders and lines are not the customer's ID.
      {"select * from SP_GET_MIRVO_CENY('FIRM')", SK::Read, 0},
      {"select * from SP_GET_ONLINE_STAV('t1', 'FIRM', 'DOC', 'LINE', '1.2.2024', '0', 'CUST')",
       SK::Read, 1},
      {"select * from SP_MIRVO_POLOZKA('CUST', '0', 'DOC', 'LINE', 3, 't1', '2', '10.5')", SK::Read,
       1},
      {"select * from SP_GET_MIRVO_LINKY('FIRM')", SK::Read, 0},
      {"select * from SP_MIRVO_JE_ZAMKLA ('OBJ-1')", SK::Read, 0},
      {"select c.id_zbozi, sc.mnozstvi - (SELECT SDS.SUMA FROM SUMA_DOKLAD_STAV(SC.UUID_ZBOZI, "
       "'OBP', 058) SDS) as Mnozstvi from skladove_ceny sc join ciszbozi c on c.uuid = "
       "sc.uuid_zbozi where sc.id_sklad = 1 and c.mirvo_export = '1'",
       SK::Read, 0},
      {"select * from SP_BRENA_GET_HISTO_P('CUST','A1',null)", SK::Read, 1},
      {"select * from SP_BRENA_GET_HISTO_P('CUST',null,null)", SK::Read, 1},
      {"select * from SP_MIRVO_DEALER_VFA('FIRM')", SK::Read, 0},
      {"select * from SP_MIRVO_INFO('FIRM','A1')", SK::Read, 0},
      {"select * from SP_MIRVO_INFO('FIRM',null)", SK::Read, 0},
      {"execute procedure SP_MIRVO_NOVA_OBJ('MirvoKlient', '0', 'DOC', 'FIRM', 'A1', 'P1', "
       "'1.2.2024', '40', 'H', 'note')",
       SK::Write, 0},
      {"execute procedure SP_MIRVO_NOVA_OBJ('MirvoKlient', '0', 'DOC', 'FIRM', 'A1', 'P1', "
       "'1.2.2024', '40', 'H', 'note', '1')",
       SK::Write, 0},
      {"insert into log (ID_Zakaznika, Akce, Verze) values ('CUST', 1, '2.761')", SK::Write, 1},
      {"select ID_Objednavky, ID_Odberatele, Datum, Cas, Celkem, Jmeno, Nazev, Mesto, Poznamka "
       "from Objednavka where ID_Odberatele='CUST' order by datum",
       SK::Read, 1},
      {"select Cast(Datum as Date) as Datum, ID_Objednavky, Text, PocetBodu from Body where "
       "ID_Odberatele='CUST' order by datum",
       SK::Read, 1},
      {"select Cast(Datum as Date) as Datum, Kod_Adresy, Text, PocetBodu from Body where "
       "ID_Odberatele='CUST' and Jmeno='novak'",
       SK::Read, 1},
      {"select * from vfa", SK::Read, 0},
      {"select ID_Poznamky, ID_Odberatele, Datum, Cas, Poznamka, 0 as Added from Poznamky",
       SK::Read, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const auto m = list->Match(c.sql);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->kind, c.kind);
    ASSERT_EQ(m->customer_values.size(), c.customer_values);
    // at() checks each index against the bound values, and the value at that index must be the
    // text CUST.
    for (const size_t i : m->customer_values) EXPECT_EQ(m->values.at(i).text, "CUST");
  }
}

TEST(RestoreLineBreaks, TurnsTheMarkerBackIntoLineEnds) {
  // The UTF-8 degree sign (C2 B0) becomes CR LF, and text without it is unchanged.
  EXPECT_EQ(RestoreLineBreaks("a\xC2\xB0"
                              "b\xC2\xB0"),
            "a\r\nb\r\n");
  EXPECT_EQ(RestoreLineBreaks("no marker"), "no marker");
}

}  // namespace
}  // namespace mirvo::supplier

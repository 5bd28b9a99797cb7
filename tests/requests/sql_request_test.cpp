// The texts of SQL requests: header lines, the supplier's blocks and the built-in lines, filled
// places, the developer's query and the usage log statement.
#include <gtest/gtest.h>

#include <set>

#include "requests/request_name.h"
#include "requests/sql_request.h"
#include "requests/sql_statement.h"

namespace mirvo::requests {
namespace {

using Lines = std::vector<std::string>;

// Each of 300 draws must be 15 letters A to Z. A set size of 300 shows no name repeated.
TEST(RandomRequestName, FifteenUpperCaseLettersFreshEachTime) {
  std::set<std::string> names;
  std::set<char> letters;
  for (int i = 0; i < 300; ++i) {
    const std::string name = RandomRequestName();
    ASSERT_EQ(name.size(), 15u) << name;
    for (const char c : name) {
      ASSERT_TRUE(c >= 'A' && c <= 'Z') << name;
      letters.insert(c);
    }
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 300u);
  // 4,500 letters drawn: every one of the 26 turns up.
  EXPECT_EQ(letters.size(), 26u);
}

// A new request has the three header lines, and its answer file is named after the request:
// AnswerFileName reads that name back from the HlavniSoubor line.
TEST(SqlRequest, NewRequestHasTheThreeHeaderLines) {
  auto request = NewSqlRequest();
  ASSERT_TRUE(request.ok());
  ASSERT_EQ(request->name.size(), 15u);
  EXPECT_EQ(request->lines, (Lines{"Mirvo SQL Dotaz", "VysledekUlozit=Tabulka",
                                   "HlavniSoubor=" + request->name + ".des"}));
  EXPECT_TRUE(request->table_answer);
  EXPECT_EQ(AnswerFileName(request->lines), request->name + ".des");
}

// The section holds blocks opened by "-Name-" marker lines; a block runs to the next marker or to
// the end. BodySQL carries two %s places and StatSQL names its own answer file.
const Lines kSqlSection = {
    "-OdbSQL-",
    "PocetSQL=1",
    "Soubor1=odb.dez",
    "-BodySQL-",
    "Soubor1=body.dez",
    "SQL1=select * from Body where ID_Odberatele='%s' and Jmeno='%s'",
    "PocetSQL=1",
    "-StatSQL-",
    "VysledekUlozit=Tabulka",
    "HlavniSoubor=vlastni.des",
    "PocetSQL=1",
    "Soubor1=orders.dez",
    "SQL1=select * from Objednavka",
};

// Built-in lines for the points query, with two %s places, used when the section has no block of
// the requested name.
const Lines kPointsBuiltIn = BuiltInLines(
    {{"body.dez",
      "select Cast(Datum as Date) as Datum, Kod_Adresy, Text, PocetBodu from Body where "
      "ID_Odberatele='%s' and Jmeno='%s'"}});

// Statements are numbered from 1, in the order given, after a PocetSQL line holding their count.
TEST(SqlRequest, BuiltInLinesCountAndNumberTheStatements) {
  EXPECT_EQ(BuiltInLines({{"odb.dez", "select 1"}, {"vfa.dez", "select * from vfa"}}),
            (Lines{"PocetSQL=2", "Soubor1=odb.dez", "SQL1=select 1", "Soubor2=vfa.dez",
                   "SQL2=select * from vfa"}));
}

// In every case the expected lines lack the "Mirvo SQL Dotaz" line, so the request's lines are
// replaced by the block or built-in lines. VysledekUlozit and HlavniSoubor are appended unless the
// block already names its answer.
TEST(SqlRequest, BlockOrBuiltInLinesFilledAndCompleted) {
  struct Case {
    const char* what;
    const char* block;
    std::vector<text::SqlArg> args;
    Lines expected;  // "@" stands for the request's name
  };
  const Case cases[] = {
      {"a block between two markers",
       "OdbSQL",
       {},
       {"PocetSQL=1", "Soubor1=odb.dez", "VysledekUlozit=Tabulka", "HlavniSoubor=@.des"}},
      {"a block with places, apostrophes doubled",
       "BodySQL",
       {"12'3", "O'Neil"},
       {"Soubor1=body.dez",
        "SQL1=select * from Body where ID_Odberatele='12''3' and Jmeno='O''Neil'", "PocetSQL=1",
        "VysledekUlozit=Tabulka", "HlavniSoubor=@.des"}},
      {"a block that names its answer keeps it",
       "StatSQL",
       {},
       {"VysledekUlozit=Tabulka", "HlavniSoubor=vlastni.des", "PocetSQL=1", "Soubor1=orders.dez",
        "SQL1=select * from Objednavka"}},
      {"a missing block: the built-in lines, without the program's mark",
       "ChybiSQL",
       {"123", "Novák"},
       {"PocetSQL=1", "Soubor1=body.dez",
        "SQL1=select Cast(Datum as Date) as Datum, Kod_Adresy, Text, PocetBodu from Body where "
        "ID_Odberatele='123' and Jmeno='Novák'",
        "VysledekUlozit=Tabulka", "HlavniSoubor=@.des"}},
  };
  for (const Case& c : cases) {
    auto request = NewSqlRequest();
    ASSERT_TRUE(request.ok());
    // BodySQL gets built-in lines even though its block exists, so its expected lines show that a
    // found block wins over them.
    const Lines built_in = std::string(c.block) == "OdbSQL" || std::string(c.block) == "StatSQL"
                               ? Lines{}
                               : kPointsBuiltIn;
    ASSERT_TRUE(PrepareFromBlock(*request, kSqlSection, c.block, built_in, c.args).ok()) << c.what;
    Lines expected = c.expected;
    // The request's name is random and known only after NewSqlRequest, so "@" is substituted here.
    for (std::string& line : expected) {
      if (line == "HlavniSoubor=@.des") line = "HlavniSoubor=" + request->name + ".des";
    }
    EXPECT_EQ(request->lines, expected) << c.what;
  }
}

// A value count that differs from the number of places (1 or 3 values for 2 places), or a value
// with CR LF or a bare LF, must be refused with the header lines untouched.
TEST(SqlRequest, RefusedValuesLeaveTheRequestAsItWas) {
  struct Case {
    const char* what;
    std::vector<text::SqlArg> args;
  };
  const Case cases[] = {
      {"one value for two places", {"123"}},
      {"three values for two places", {"1", "2", "3"}},
      {"a value that would add a request line", {"123", "x\r\nSQL2=delete from Body"}},
      {"a bare line feed", {"123\nPocetSQL=2", "x"}},
  };
  for (const Case& c : cases) {
    auto request = NewSqlRequest();
    ASSERT_TRUE(request.ok());
    const Lines before = request->lines;
    EXPECT_FALSE(PrepareFromBlock(*request, {}, "BodySQL", kPointsBuiltIn, c.args).ok()) << c.what;
    EXPECT_EQ(request->lines, before) << c.what;
  }
}

// Only a leading "select", in any case, gives a table answer; two leading spaces are enough to
// make it a text answer. The request lines are the same either way.
TEST(SqlRequest, DeveloperQueryChoosesItsAnswer) {
  struct Case {
    const char* sql;
    bool table;
  };
  const Case cases[] = {
      {"select * from objednavka", true},
      {"Select count(*) from odberatel", true},
      {"SELECT 1 from rdb$database", true},
      {"update objednavka set celkem = 0", false},
      {"  select 1", false},  // the first six characters decide
      {"insert into log values (1)", false},
  };
  for (const Case& c : cases) {
    auto request = NewSqlRequest();
    ASSERT_TRUE(request.ok());
    ASSERT_TRUE(AddDeveloperQuery(*request, c.sql).ok()) << c.sql;
    EXPECT_EQ(request->table_answer, c.table) << c.sql;
    EXPECT_EQ(request->lines, (Lines{"Mirvo SQL Dotaz", "VysledekUlozit=Tabulka",
                                     "HlavniSoubor=" + request->name + ".des", "PocetSQL=1",
                                     "Soubor1=temp.tmp", std::string("SQL1=") + c.sql}))
        << c.sql;
  }
  auto request = NewSqlRequest();
  ASSERT_TRUE(request.ok());
  // An empty query and one that would add an SQL2 line are both refused, leaving just the three
  // header lines.
  EXPECT_FALSE(AddDeveloperQuery(*request, "").ok());
  EXPECT_FALSE(AddDeveloperQuery(*request, "select 1\r\nSQL2=x").ok());
  EXPECT_EQ(request->lines.size(), 3u);
}

// Only keys of "Soubor" plus digits count, in any letter case; SouborX, a bare Soubor and
// HlavniSoubor do not. Values are taken as they stand, so "../x.dez" is kept, in line order.
TEST(SqlRequest, RequestedFilesAreTheSouborLines) {
  EXPECT_EQ(RequestedFiles({"Mirvo SQL Dotaz", "PocetSQL=3", "Soubor1=odb.dez", "SQL1=select 1",
                            "soubor2=vfa.dez", "SouborX=no.dez", "Soubor=no.dez",
                            "Soubor3=../x.dez", "HlavniSoubor=a.des"}),
            (Lines{"odb.dez", "vfa.dez", "../x.dez"}));
}

// The id is quoted with its apostrophes doubled and the version has three decimals: 1.0 gives
// '1.000' and 3.1 gives '3.100'. Each action maps to its number: PriceList 1, Pictures 4, Points
// 6.
TEST(UsageLog, StatementOfEachEvent) {
  struct Case {
    const char* id;
    UsageAction action;
    double version;
    const char* expected;
  };
  const Case cases[] = {
      {"123", UsageAction::PriceList, 2.761,
       "insert into log (ID_Zakaznika, Akce, Verze) values ('123', 1, '2.761')"},
      {"A7", UsageAction::Points, 1.0,
       "insert into log (ID_Zakaznika, Akce, Verze) values ('A7', 6, '1.000')"},
      {"x'y", UsageAction::Pictures, 3.1,
       "insert into log (ID_Zakaznika, Akce, Verze) values ('x''y', 4, '3.100')"},
  };
  for (const Case& c : cases) {
    auto statement = UsageLogStatement(c.id, c.action, c.version);
    ASSERT_TRUE(statement.ok());
    EXPECT_EQ(*statement, c.expected);
  }
  // These are the configuration keys that decide whether each event is logged, as the fixture's
  // LogCeniku and LogBodu lines show.
  EXPECT_EQ(UsageLogSwitch(UsageAction::PriceList), "LogCeniku");
  EXPECT_EQ(UsageLogSwitch(UsageAction::Statistics), "LogStatistik");
  EXPECT_EQ(UsageLogSwitch(UsageAction::Pictures), "LogObrazku");
  EXPECT_EQ(UsageLogSwitch(UsageAction::Upgrade), "LogUpgradu");
  EXPECT_EQ(UsageLogSwitch(UsageAction::Points), "LogBodu");
}

}  // namespace
}  // namespace mirvo::requests

// Reading a request file's lines: what the answer is named, which statements and table files it
// asks for, and what refuses it (with the answer name kept whenever it is safe, so that the
// refusal can be answered).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "supplier/request_file.h"

namespace mirvo::supplier {
namespace {

TEST(SqlRequestFile, ReadsTheStatementsAndTheirTableFiles) {
  // The header line is optional, names match in any case, the order does not matter.
  std::string answer;
  auto request = ParseSqlRequest(
      {"Mirvo SQL Dotaz", "sql2=select * from vfa", "PocetSQL=2", "Soubor1= odb.dez ",
       "HLAVNISOUBOR=ABC.des", "SQL1=select 1", "Soubor2=vfa.dez", "VysledekUlozit=Tabulka"},
      true, answer);
  ASSERT_TRUE(request.ok()) << request.message();
  EXPECT_EQ(answer, "ABC.des");
  EXPECT_EQ(request->answer_name, "ABC.des");
  ASSERT_EQ(request->statements.size(), 2u);
  EXPECT_EQ(request->statements[0].file, "odb.dez");
  EXPECT_EQ(request->statements[0].sql, "select 1");
  EXPECT_EQ(request->statements[1].file, "vfa.dez");
  // A text answer needs no table files: the usage log's "Soubor1=temp.tmp" is passed over.
  request = ParseSqlRequest({"HlavniSoubor=X.des", "PocetSQL=1", "SQL1=insert"}, false, answer);
  ASSERT_TRUE(request.ok()) << request.message();
  EXPECT_EQ(request->statements[0].file, "");
}

TEST(SqlRequestFile, RefusesWhatCannotBeReadOneWay) {
  const struct {
    std::vector<std::string> lines;
    bool tables;
    std::string answer;  // the answer name kept for the refusal
    std::string message;
  } kCases[] = {
      {{"PocetSQL=1", "SQL1=select 1", "Soubor1=a.dez"}, true, "", "název odpovědi"},
      {{"HlavniSoubor=../A.des", "PocetSQL=1", "SQL1=x"}, false, "", "název odpovědi"},
      {{"HlavniSoubor=A.des", "HlavniSoubor=B.des", "PocetSQL=1", "SQL1=x"},
       false,
       "",
       "název odpovědi"},
      {{"HlavniSoubor=A.des", "SQL1=x"}, false, "A.des", "PocetSQL"},
      {{"HlavniSoubor=A.des", "PocetSQL=0"}, false, "A.des", "PocetSQL"},
      {{"HlavniSoubor=A.des", "PocetSQL=1001"}, false, "A.des", "PocetSQL"},
      {{"HlavniSoubor=A.des", "PocetSQL=1x", "SQL1=x"}, false, "A.des", "PocetSQL"},
      {{"HlavniSoubor=A.des", "PocetSQL=-1"}, false, "A.des", "PocetSQL"},
      {{"HlavniSoubor=A.des", "PocetSQL=2", "SQL1=x"}, false, "A.des", "chybí příkaz SQL2"},
      {{"HlavniSoubor=A.des", "PocetSQL=1", "SQL1=   "}, false, "A.des", "chybí příkaz SQL1"},
      {{"HlavniSoubor=A.des", "PocetSQL=1", "SQL1=x", "SQL1=y"}, false, "A.des", "dvakrát"},
      {{"HlavniSoubor=A.des", "PocetSQL=1", "SQL1=x"}, true, "A.des", "Soubor1"},
  };
  for (const auto& c : kCases) {
    std::string answer = "left over";
    auto request = ParseSqlRequest(c.lines, c.tables, answer);
    ASSERT_FALSE(request.ok()) << c.lines.front();
    EXPECT_EQ(answer, c.answer) << c.lines.front();
    EXPECT_NE(request.message().find(c.message), std::string::npos) << request.message();
  }
}

TEST(SqlRequestFile, AcceptsPlainNamesOnly) {
  for (const char* good : {"ABCDEFGHIJKLMNO.des", "x.DES"}) EXPECT_TRUE(IsSafeAnswerName(good));
  for (const char* bad : {"", ".des", "../A.des", "a/A.des", "a\\A.des", "C:A.des", "A.dez",
                          "A.des.tmp", ".mirvo~abc.des", "A\x01.des", "A\x7F.des"})
    EXPECT_FALSE(IsSafeAnswerName(bad)) << bad;
  for (const char* good : {"odb.dez", "vfa.dez", "notes.dez", "temp.tmp", "pol.DES"})
    EXPECT_TRUE(IsSafeTableFileName(good)) << good;
  for (const char* bad : {"../odb.dez", "Data/odb.dez", "odb.exe", "..", ".dez", ".hidden.dez",
                          "\xC2\xB6.dez", "c:odb.dez", "odb\r.dez"})
    EXPECT_FALSE(IsSafeTableFileName(bad)) << bad;
  EXPECT_FALSE(IsSafeTableFileName(std::string(252, 'a') + ".dez"));
  EXPECT_TRUE(IsSafeTableFileName(std::string(251, 'a') + ".dez"));
}

}  // namespace
}  // namespace mirvo::supplier

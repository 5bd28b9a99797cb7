// Fuzz target for the server's reading of a request file: the opened content of the sealed string
// list (Windows-1250 lines) that a client puts into the request folder. Checks, for both kinds of
// answer:
//   - a name kept for the answer is a safe answer name, and the one the request carries;
//   - a request read whole has 1 .. kMaxRequestStatements statements, none of them blank, and for
//     a table answer table file names that are safe and that the pack writer takes;
//   - a request read whole, written again as the client writes it, reads back the same.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "securefile/pack.h"
#include "securefile/securefile.h"
#include "supplier/request_file.h"
#include "text/files.h"

namespace {

namespace supplier = mirvo::supplier;
using mirvo::fuzz::Require;

std::vector<std::string> Lines(const supplier::SqlRequest& r, bool tables) {
  std::vector<std::string> lines = {"Mirvo SQL Dotaz", "HlavniSoubor=" + r.answer_name,
                                    "PocetSQL=" + std::to_string(r.statements.size())};
  for (size_t i = 0; i < r.statements.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    if (tables) lines.push_back("Soubor" + n + "=" + r.statements[i].file);
    lines.push_back("SQL" + n + "=" + r.statements[i].sql);
  }
  return lines;
}

void Check(const std::vector<std::string>& lines, bool tables) {
  std::string answer = "left over";
  const auto request = supplier::ParseSqlRequest(lines, tables, answer);
  if (!answer.empty()) Require(supplier::IsSafeAnswerName(answer));
  if (!answer.empty()) Require(mirvo::text::IsPlainName(answer));
  if (!request) return;
  Require(request->answer_name == answer && !answer.empty());
  Require(!request->statements.empty() &&
          request->statements.size() <= supplier::kMaxRequestStatements);
  std::vector<mirvo::securefile::PackSource> members;
  for (const auto& s : request->statements) {
    Require(s.sql.find_first_not_of(" \t\r\n\v\f") != std::string::npos);
    if (!tables) continue;
    Require(supplier::IsSafeTableFileName(s.file));
    members.push_back({s.file, "x", 0});
  }
  if (tables) Require(mirvo::securefile::BuildPackPayload(members).ok());
  // Written again as the client writes it, it reads the same.
  const auto text = mirvo::securefile::ListToText(Lines(*request, tables));
  std::string again_answer;
  const auto again =
      supplier::ParseSqlRequest(mirvo::securefile::TextToList(text), tables, again_answer);
  Require(again.ok() && again_answer == answer);
  Require(again->statements.size() == request->statements.size());
  for (size_t i = 0; i < again->statements.size(); ++i)
    Require(again->statements[i].sql == request->statements[i].sql &&
            again->statements[i].file == request->statements[i].file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = mirvo::securefile::TextToList(bytes);
  Check(lines, true);
  Check(lines, false);
  return 0;
}

std::vector<std::string> MirvoFuzzSeeds() {
  // The client's own requests: the customers' data with a table answer, a note and the usage log
  // with a text answer.
  const std::vector<std::vector<std::string>> requests = {
      {"Mirvo SQL Dotaz", "VysledekUlozit=Tabulka", "HlavniSoubor=ABCDEFGHIJKLMNO.des",
       "PocetSQL=3", "Soubor1=odb.dez", "SQL1=select ID_Odberatele, Nazev from odberatel o",
       "Soubor2=vfa.dez", "SQL2=select * from vfa", "Soubor3=notes.dez",
       "SQL3=select ID_Poznamky, ID_Odberatele, Datum, Cas, Poznamka, 0 as Added from Poznamky"},
      {"Mirvo SQL Dotaz", "VysledekUlozit=Tabulka", "HlavniSoubor=PQRSTUVWXYZABCD.des",
       "PocetSQL=1",
       "SQL1=insert into Poznamky(ID_Poznamky, ID_Odberatele, Datum, Cas, Poznamka) values "
       "('ABC', '1001', '13.12.2026', '10:15', 'Zavolat ¶ ráno''')"},
      {"Mirvo SQL Dotaz", "VysledekUlozit=Tabulka", "HlavniSoubor=QWERTYUIOPASDFG.des",
       "PocetSQL=1", "Soubor1=temp.tmp",
       "SQL1=insert into log (ID_Zakaznika, Akce, Verze) values ('123', 1, '2.761')"},
  };
  std::vector<std::string> seeds;
  for (const auto& lines : requests) seeds.push_back(mirvo::securefile::ListToText(lines));
  return seeds;
}

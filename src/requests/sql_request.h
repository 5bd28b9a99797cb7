// The SQL request file: the name=value lines that ask the supplier's server to run statements
// and write their results as table files into an answer (or, for statements that return no rows,
// a list of messages). Built here from the built-in statements or the supplier's own blocks of
// section `SQL`; sent and waited for by SqlRequestRun.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"
#include "text/sql_text.h"

namespace mirvo::requests {

// The first line of a request built by the program itself.
inline constexpr std::string_view kRequestMark = "Mirvo SQL Dotaz";
// The only kind of result the server is asked to store.
inline constexpr std::string_view kStoreAsTables = "VysledekUlozit=Tabulka";
// The table file of the developer's query (in `Data`).
inline constexpr std::string_view kDeveloperQueryFile = "temp.tmp";

struct SqlRequest {
  // The answer's name without ".des": a fresh RandomRequestName.
  std::string name;
  std::vector<std::string> lines;
  // `TableAnswer`: the answer is a pack of table files; otherwise a list of messages.
  bool table_answer = true;
};

// One built-in statement and the table file its result becomes.
struct BuiltInStatement {
  std::string file;  // `Soubor`i
  std::string sql;   // `SQL`i, on one line, with its "%s" and "%d" places
};

// A new request with the three header lines "Mirvo SQL Dotaz", "VysledekUlozit=Tabulka" and
// "HlavniSoubor=" + name + ".des". An error when no name could be drawn.
Result<SqlRequest> NewSqlRequest();

// "PocetSQL=" + n, then "Soubor"i and "SQL"i for each statement.
std::vector<std::string> BuiltInLines(const std::vector<BuiltInStatement>& statements);

// The request of a feature whose statements the supplier may replace: the lines of block
// `block` of section `SQL` (`sql_section`), or `built_in` when the block is missing or empty;
// the places filled with `args` over the whole text; "VysledekUlozit=Tabulka" and
// "HlavniSoubor=" + name + ".des" added at the end when the lines lack them. An error (the
// request unchanged) when the places and values do not match or a value holds a line break,
// which would add a line of its own to the request.
Status PrepareFromBlock(SqlRequest& request, const std::vector<std::string>& sql_section,
                        std::string_view block, const std::vector<std::string>& built_in,
                        const std::vector<text::SqlArg>& args);

// `TableAnswer` of a typed query: its first six characters, in lower case, contain "select".
bool IsTableQuery(std::string_view sql);

// The developer's query: "PocetSQL=1", "Soubor1=temp.tmp", "SQL1=" + `sql` after the header
// lines, and `TableAnswer` from IsTableQuery. An error for an empty text or one with a line
// break (a request line holds one statement on one line).
Status AddDeveloperQuery(SqlRequest& request, std::string_view sql);

// The value of line `HlavniSoubor`: the answer's file name (empty when missing).
std::string AnswerFileName(const std::vector<std::string>& lines);

// The values of the lines `Soubor`1 … `Soubor`n in order: the table files the answer is to hold.
std::vector<std::string> RequestedFiles(const std::vector<std::string>& lines);

}  // namespace mirvo::requests

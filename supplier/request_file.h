// The request file that a client puts into the request folder: a sealed string list of
// name=value lines (an optional first line "Mirvo SQL Dotaz") naming the answer (HlavniSoubor),
// the number of statements (PocetSQL) and for each its text (SQL i) and, for a table answer, the
// table file it becomes (Soubor i). Reading it is kept apart from running it, so that it can be
// checked on hostile input alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace mirvo::supplier {

// What a request file asks for (UTF-8).
struct SqlRequest {
  std::string answer_name;  // HlavniSoubor
  struct Statement {
    std::string file;  // Soubor i (a *.drq's table file)
    std::string sql;   // SQL i
  };
  std::vector<Statement> statements;
};

// The most statements one request may carry, and the largest request file that is read.
inline constexpr size_t kMaxRequestStatements = 1000;
inline constexpr size_t kMaxRequestFileBytes = 16 * 1024 * 1024;

// Whether `name` may name an answer in the answers folder: a plain name ending in ".des".
bool IsSafeAnswerName(std::string_view name);
// Whether `name` may name a table file of a pack answer: a plain name without control characters
// or the pack's field separator, ending in ".des", ".dez" or ".tmp".
bool IsSafeTableFileName(std::string_view name);

// Reads the lines of a request file. `answer_name` is filled whenever a safe HlavniSoubor is
// there, also when the rest fails (so that the failure can be answered); the error is Czech, for
// the client. `tables`: the statements' table files are needed (a *.drq).
Result<SqlRequest> ParseSqlRequest(const std::vector<std::string>& lines, bool tables,
                                   std::string& answer_name);

}  // namespace mirvo::supplier

// The one filler of SQL text sent to the supplier's database: every `%s` takes a text value with
// each apostrophe doubled (the statement puts the quotes around it), every `%d` an integer; any
// other `%` stays as it is. A statement never takes a value as SQL of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text/result.h"

namespace mirvo::text {

using SqlValue = std::variant<std::string, int64_t>;

// A count of placeholders other than the count of values, or a `%d` given a text (or a `%s`
// given a number), is an error, never a half-filled statement.
Result<std::string> FormatSql(std::string_view format, const std::vector<SqlValue>& values);

// A text as it stands between apostrophes in a statement.
std::string SqlQuoted(std::string_view value);

}  // namespace mirvo::text

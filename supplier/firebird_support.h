// Small pieces of Firebird's legacy C interface (ibase.h) that the database, its statement runs
// and its column readers share: error texts and descriptor areas.
#pragma once

#include <ibase.h>

#include <memory>
#include <string>
#include <string_view>

namespace mirvo::supplier::firebird {

// Said when Firebird reports a failure without any text of its own. The first is the wording a
// client is answered with (dbupdate's `result`), the second is for the administrator's output.
inline constexpr std::string_view kUnknownErrorForClient = "neznámá chyba databáze";
inline constexpr std::string_view kUnknownError = "unknown database error";

// Firebird's messages for the status vector, joined by "; ", as UTF-8.
std::string ErrorText(const ISC_STATUS* status, std::string_view unknown = kUnknownErrorForClient);

// True when the status says that the database file could not be opened (missing, or not a file
// the engine may open): the one failure of an attach after which creating the database may help.
bool IsOpenFailure(const ISC_STATUS* status);

struct SqlDaDeleter {
  void operator()(XSQLDA* p) const;
};
using SqlDa = std::unique_ptr<XSQLDA, SqlDaDeleter>;

// A descriptor area with room for `count` columns (at least one); null when out of memory.
SqlDa NewSqlDa(short count);

}  // namespace mirvo::supplier::firebird

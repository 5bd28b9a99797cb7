// Statements sent without waiting for an answer: `SendSqlStatement`, and the usage log that
// features write through it when the supplier asks for it.
#pragma once

#include <string>
#include <string_view>

#include "requests/sql_request_run.h"
#include "text/result.h"

namespace mirvo::requests {

// Uploads a request with the one statement `statement` (table file "temp.tmp") as a fresh name +
// ".sql" into the supplier's `KeyRDir`; the local request file "Tmp/sql.des" is removed whatever
// happened. Nothing is awaited. False when nothing was sent (no `Tmp` folder, a statement with a
// line break, a failed upload); callers of the usage log ignore it, a lost entry is not retried.
bool SendSqlStatement(const RequestParts& parts, std::string_view statement);

// The events of the usage log (`Akce`) and the `Klient` switch of each.
enum class UsageAction {
  PriceList = 1,   // `LogCeniku`
  Statistics = 2,  // `LogStatistik`
  Pictures = 4,    // `LogObrazku`
  Upgrade = 5,     // `LogUpgradu`
  Points = 6,      // `LogBodu`
};
std::string_view UsageLogSwitch(UsageAction action);

// "insert into log (ID_Zakaznika, Akce, Verze) values ('<ID>', <Akce>, '<version>')", the
// version with three decimals and a point.
Result<std::string> UsageLogStatement(std::string_view customer_id, UsageAction action,
                                      double version);

// Sends the usage log entry of `action` when the supplier's `Klient` switch of it is "1". True
// when an entry was sent.
bool LogUsage(const RequestParts& parts, std::string_view customer_id, double version,
              UsageAction action);

}  // namespace mirvo::requests

// `mirvoctl sql`: a statement sent to the supplier's database as a SQL request file and its
// answer waited for, as the developer's query window does it, without a window: a select's table
// is printed as the JSON of `table dump` (and left in the folder's Data/temp.tmp), any other
// statement's messages one per line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "text/result.h"

namespace mirvo::mirvoctl {

// `words`: "sql", then [--folder DIR] [--wait SECONDS] and the statement (words after the options
// are joined by spaces). The answer is looked for once a second for at most SECONDS (60 by
// default); no answer by then is a failure.
Status CmdSql(const std::vector<std::string>& words, const std::string& passphrase,
              std::ostream& out);

}  // namespace mirvo::mirvoctl

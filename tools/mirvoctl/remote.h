// `mirvoctl remote`: runs one command of the request channel against the supplier's server named
// by a program folder's configuration, as the client would send it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "securefile/securefile.h"
#include "text/result.h"

namespace mirvo::mirvoctl {

// `words`: "remote", then [--folder DIR], then the command and its arguments:
//   upload LOCAL REMOTE | download REMOTE LOCAL | rename OLD NEW | delete REMOTE |
//   select SQL | update SQL
// A select prints the answer's table as the JSON of `table dump`; an update prints its result.
Status CmdRemote(const std::vector<std::string>& words, const securefile::SecureFiles& files,
                 std::ostream& out);

}  // namespace mirvo::mirvoctl

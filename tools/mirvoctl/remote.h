// `mirvoctl remote`: runs one command of the request channel against the supplier's server named
// by a program folder's configuration, as the client would send it. The folder is opened as the
// program opens it (the same session and start-up, without a window and without the catalogue).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "text/result.h"

namespace mirvo::mirvoctl {

// `words`: "remote", then [--folder DIR], then the command and its arguments:
//   upload LOCAL REMOTE | download REMOTE LOCAL | rename OLD NEW | delete REMOTE |
//   select SQL | update SQL
// A select prints the answer's table as the JSON of `table dump`; an update prints its result.
// `passphrase` is the container passphrase.
Status CmdRemote(const std::vector<std::string>& words, const std::string& passphrase,
                 std::ostream& out);

}  // namespace mirvo::mirvoctl

// `mirvoctl remote`: runs one command of the request channel against the supplier's server named
// by a program folder's configuration, as the client would send it. The folder is opened as the
// program opens it (the same session and start-up, without a window and without the catalogue).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "text/result.h"

namespace mirvo::app {
class Session;
}

namespace mirvo::mirvoctl {

// Opens a program folder (the current folder when none is given) as the program does, as far as
// the request channel needs it.
Result<std::unique_ptr<app::Session>> OpenServerSession(
    const std::optional<std::filesystem::path>& folder, const std::string& passphrase);

// `words`: "remote", then [--folder DIR], then the command and its arguments:
//   upload LOCAL REMOTE | download REMOTE LOCAL | rename OLD NEW | delete REMOTE |
//   select SQL | update SQL
// A select prints the answer's table as the JSON of `table dump`; an update prints its result.
// `passphrase` is the container passphrase.
Status CmdRemote(const std::vector<std::string>& words, const std::string& passphrase,
                 std::ostream& out);

}  // namespace mirvo::mirvoctl

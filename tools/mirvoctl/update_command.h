// `mirvoctl update DIR`: the price-list update of a program folder without a window — the
// customer's profile, the price-list pack, its check and install into Data, the reload and the
// open order's revalidation — each step printed as it runs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "text/result.h"

namespace mirvo::mirvoctl {

// `words` starts with "update". A failure is an error carrying the program's own Czech message.
Status CmdUpdate(const std::vector<std::string>& words, const std::string& passphrase,
                 std::ostream& out);

}  // namespace mirvo::mirvoctl

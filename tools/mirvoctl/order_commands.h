// `mirvoctl order …`: the open order's rules without a window — show an order or offer file with
// its totals, add an item to a program folder's working order as the item dialog's OK would, and
// revalidate the working order against the price list.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "text/result.h"

namespace mirvo::mirvoctl {

// `words` starts with "order". A refusal of the order's rules is an error carrying the program's
// own Czech message.
Status CmdOrder(const std::vector<std::string>& words, const std::string& passphrase,
                std::ostream& out);

}  // namespace mirvo::mirvoctl

// `mirvoctl order …`: the open order's rules without a window — show an order or offer file with
// its totals, add an item to a program folder's working order as the item dialog's OK would, and
// revalidate the working order against the price list.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "text/result.h"

namespace mirvo::app {
class Session;
}

namespace mirvo::mirvoctl {

// `words` starts with "order". A refusal of the order's rules is an error carrying the program's
// own Czech message.
// Opens the program folder and starts it as the program does (settings, configuration, price
// list, the open order from `mirvo.ord`), without a window.
Result<std::unique_ptr<app::Session>> StartSession(const std::filesystem::path& dir,
                                                   const std::string& passphrase,
                                                   bool order_read_only);
// What a headless session would have shown the user, joined into one line.
std::string Shown(const app::Session& session);
// A message as one line of output.
std::string OneLine(std::string_view text);

Status CmdOrder(const std::vector<std::string>& words, const std::string& passphrase,
                std::ostream& out);

}  // namespace mirvo::mirvoctl

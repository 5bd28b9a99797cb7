// The orders in the server's database as JSON lines, for `mirvo-server --list-orders`: one object a
// line with the order document, the customer, the sales representative, the date, the total, the
// file it came in, the number of lines and the lines themselves.
#pragma once

#include <string>
#include <vector>

#include "supplier/database.h"
#include "text/result.h"

namespace mirvo::supplier {

Result<std::vector<std::string>> ListOrders(Database& database);

// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view text);

}  // namespace mirvo::supplier

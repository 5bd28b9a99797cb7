// Small lookups over MemTables that many parts of the program share.
#pragma once

#include <string_view>

#include "tables/memtable.h"
#include "text/result.h"

namespace mirvo::tables {

// Moves the cursor to the first record whose field, as text, equals `value`, searching from the
// first record. When none matches the cursor goes to the first record and the result is false.
// A missing field or an empty value gives false at once (the cursor stays).
bool FindRow(MemTableCursor& table, std::string_view field_name, std::string_view value);

// Deletes every (visible) record whose ID_ODBERATELE differs from the customer id, in one pass.
// An error when the table has no such field; nothing is deleted then.
Status KeepRowsOfCustomer(MemTableCursor& table, std::string_view customer_id);

}  // namespace mirvo::tables

/*
 * Looks up and filters MemTable records through a cursor. FindRow scans the visible rows,
 * comparing each row's field text, and moves the cursor to the first match. KeepRowsOfCustomer
 * collects every visible row whose ID_ODBERATELE text differs from the given id and deletes them
 * together.
 */
#include "tables/shared_lookups.h"

#include <string>
#include <vector>

namespace mirvo::tables {

bool FindRow(MemTableCursor& table, std::string_view field_name, std::string_view value) {
  const int field = table.FieldIndex(field_name);
  if (field < 0 || value.empty()) return false;
  const MemTable& data = table.table();
  for (const uint32_t row : data.VisibleRows()) {
    if (data.TextAt(row, field) == value) return table.GotoRow(row);
  }
  table.First();
  return false;
}

Status KeepRowsOfCustomer(MemTableCursor& table, std::string_view customer_id) {
  const int field = table.FieldIndex("ID_ODBERATELE");
  if (field < 0) return Status::Error("Tabulka nemá pole ID_ODBERATELE.");
  // A cursor that is not in browse mode stops the call before any row is collected.
  if (auto s = table.CheckBrowseMode(); !s) return s;
  MemTable& data = table.table();
  // The same records as deleting from the last to the first one by one, in one pass.
  std::vector<uint32_t> doomed;
  for (const uint32_t row : data.VisibleRows()) {
    if (data.TextAt(row, field) != customer_id) doomed.push_back(row);
  }
  data.DeleteRows(std::move(doomed));
  return Status::Ok();
}

}  // namespace mirvo::tables

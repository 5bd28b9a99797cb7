/*
 * Builds the SQL text for a new online order by filling a statement format with the order's values
 * in a fixed order.
 */
#include "send/online_order.h"

#include "text/sql_text.h"

namespace mirvo::send {

Result<std::string> OnlineOrderStatement(std::string_view custom, const OnlineOrderValues& v) {
  std::string note;
  // Note lines are joined with CR LF between them and none after the last.
  for (const std::string& line : v.note) note += (note.empty() ? "" : "\r\n") + line;
  // The values must stay in this order to match the format's placeholders; an empty warehouse
  // becomes "40".
  std::vector<text::SqlArg> values = {v.party,   v.dealer ? "1" : "0",
                                      v.order_id, v.firm_id,
                                      v.address_id, v.delivery_line,
                                      v.date,    v.warehouse.empty() ? "40" : v.warehouse,
                                      v.payment, note};
  // The personal flag is added as a last value only when the personal column is used.
  if (v.personal_column) values.emplace_back(v.personal ? "1" : "0");
  // A non-empty custom format overrides both built-in procedures but receives the same values.
  const std::string_view format =
      !custom.empty() ? custom
                      : (v.personal_column ? kNewOrderProcedurePersonal : kNewOrderProcedure);
  return text::FillSql(format, values);
}

}  // namespace mirvo::send

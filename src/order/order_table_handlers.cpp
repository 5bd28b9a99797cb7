// The handlers of the order table: the calculated `SDPH` (`ObjCalcFields`) and the computed
// columns of the grid description on every posted line (`ObjAfterPost`).
#include "catalog/round_by_mode.h"
#include "order/order_session.h"
#include "text/ascii.h"

namespace mirvo::order {

void OrderSession::InstallTableHandlers() {
  tables::MemTable& table = obj();
  table.SetCalcHandler(
      [this](const tables::RowView& row, int field) { return ObjCalcFields(row, field); });
  table.SetBeforePost([this](tables::MemTableCursor& cursor) { return ObjAfterPost(cursor); });
}

tables::Value OrderSession::ObjCalcFields(const tables::RowView& row, int field) {
  if (!text::EqualsIgnoringAsciiCase(row.table().Field(field).name, "SDPH")) return {};
  const OrderSettings& s = settings();
  const double gross = row.AsFloat("CenaE") * row.AsFloat("ks") * (row.AsFloat("DPH") / 100 + 1);
  return tables::Value{catalog::RoundByMode(s.sdph_round_type, s.sdph_round_places, gross)};
}

Status OrderSession::ObjAfterPost(tables::MemTableCursor& cursor) {
  const OrderSettings& s = settings();
  if (s.computed_fields.empty()) return Status::Ok();
  const catalog::FieldValueLookup lookup =
      [&cursor](std::string_view name) -> std::optional<std::string> {
    const int field = cursor.FieldIndex(name);
    if (field < 0) return std::nullopt;
    return cursor.AsString(field);
  };
  for (const catalog::ComputedField& computed : s.computed_fields) {
    const int target = cursor.FieldIndex(computed.target);
    if (target < 0) continue;
    if (cursor.table().Field(target).kind == tables::FieldKind::Calculated) continue;
    const std::string value = catalog::EvaluateComputedField(computed, lookup);
    if (value == catalog::kExpressionError) continue;
    // A value the target field cannot hold leaves the field as it was; the line still posts.
    (void)cursor.SetValue(target, tables::Value{value});
  }
  return Status::Ok();
}

}  // namespace mirvo::order

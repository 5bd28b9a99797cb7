#include "catalog/price_grid_columns.h"

#include <string>
#include <string_view>

#include "text/ascii.h"
#include "text/fields.h"

namespace mirvo::catalog {

namespace {

// The data field of a description entry: a computed column "Name=expression" reads Name.
std::string_view FieldName(const std::string& field) {
  return std::string_view(field).substr(0, field.find('='));
}

}  // namespace

namespace {

// The shown columns without the VAT columns when VAT does not apply, the price read from
// `CenaE`.
std::vector<tables::GridColumn> CatalogueColumns(std::vector<tables::GridColumn> shown,
                                                 bool vat_applies) {
  std::vector<tables::GridColumn> out;
  for (auto& column : shown) {
    const std::string_view name = FieldName(column.field);
    // Without VAT the price list holds net prices in `SDPH` and 0 in `DPH`: showing them would
    // pass a net price off as one with VAT.
    if (!vat_applies && (text::EqualsIgnoringAsciiCase(name, "SDPH") ||
                         text::EqualsIgnoringAsciiCase(name, "DPH"))) {
      continue;
    }
    // The price column shows the price the user pays, which the tables keep in `CenaE`; its
    // width stays stored under the name the description gives it.
    if (text::EqualsIgnoringAsciiCase(name, "Cena") && name.size() == column.field.size()) {
      column.width_key = column.field;
      column.field = "CenaE";
    }
    out.push_back(std::move(column));
  }
  return out;
}

}  // namespace

std::vector<tables::GridColumn> PriceGridColumns(const config::SupplierConfig& supplier,
                                                 config::Role role, bool vat_applies) {
  const auto rule =
      role == config::Role::Dealer ? tables::ShowRule::Dealer : tables::ShowRule::Klient;
  return CatalogueColumns(
      tables::ShownColumns(tables::ParseColumnDescriptions(supplier.Section("Fields").Lines()),
                           rule),
      vat_applies);
}

std::vector<tables::GridColumn> OrderGridColumns(const config::SupplierConfig& supplier,
                                                 bool vat_applies) {
  // Field 6 of an entry: shown in the order grid.
  const tables::TINIStringList& section = supplier.Section("Fields");
  std::vector<tables::GridColumn> shown;
  for (const tables::ColumnDescription& d : tables::ParseColumnDescriptions(section.Lines())) {
    if (text::FieldOf(section.Values("Field" + std::to_string(d.number)), 6) != "1") continue;
    shown.push_back({d.field, d.caption, d.width, {}, {}});
  }
  return CatalogueColumns(std::move(shown), vat_applies);
}

}  // namespace mirvo::catalog

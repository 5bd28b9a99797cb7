// The columns of the price-list grid as the catalogue decides them: the supplier's description
// for the current role, without the VAT columns when VAT does not apply, the price read from
// the price the user pays. The grid renders the list it is given.
#pragma once

#include <vector>

#include "config/modes.h"
#include "config/supplier_config.h"
#include "tables/column_descriptions.h"

namespace mirvo::catalog {

std::vector<tables::GridColumn> PriceGridColumns(const config::SupplierConfig& supplier,
                                                 config::Role role, bool vat_applies);
// The order grid's: the entries whose field 6 is "1", by the same rules.
std::vector<tables::GridColumn> OrderGridColumns(const config::SupplierConfig& supplier,
                                                 bool vat_applies);

}  // namespace mirvo::catalog

// Surcharges per customer and item (`PrirazkyData`, the file priraz_cl.dez in the data folder):
// what the item dialog shows, stores and saves. The price list reads the same file at start, so
// a surcharge typed once is there after a restart.
#pragma once

#include <string_view>

#include "config/program_folder.h"
#include "securefile/securefile.h"
#include "tables/memtable.h"
#include "text/result.h"

namespace mirvo::order {

// The customer's surcharge for the item; 0 when there is no row (or the table has no such
// fields). The customer is the selected customer for a dealer and empty for a customer.
double CurrentSurcharge(const tables::MemTable& prirazky, std::string_view customer,
                        std::string_view code);

// Changes the pair's row or appends one.
Status StoreSurcharge(tables::MemTable& prirazky, std::string_view customer, std::string_view code,
                      double surcharge);

// Writes the whole table to Data/priraz_cl.dez (a table file), replacing the old file only once
// the new one is complete.
Status SaveSurcharges(const securefile::SecureFiles& files, const config::ProgramFolder& folder,
                      const tables::MemTable& prirazky);

}  // namespace mirvo::order

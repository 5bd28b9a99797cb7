/*
 * Looks up, changes and saves the surcharge kept for each customer and item code in an in-memory
 * table. Every call finds the three columns by name, so a table without one of them yields 0 or an
 * error and is never written to. StoreSurcharge edits the pair's row or appends one, then posts or
 * cancels, and SaveSurcharges writes the whole table to its file.
 */
#include "order/item_dialog_surcharges.h"

#include <string>
#include <vector>

#include "catalog/price_tables.h"
#include "tables/table_file.h"

namespace mirvo::order {
namespace {

// Column indexes; -1 stands for a column the table does not have.
struct SurchargeFields {
  int customer = -1;
  int code = -1;
  int value = -1;
  bool ok() const { return customer >= 0 && code >= 0 && value >= 0; }
};

SurchargeFields FieldsOf(const tables::MemTable& t) {
  return {t.FieldIndex("ID_Odberatele"), t.FieldIndex("ID_Zbozi"), t.FieldIndex("Prirazka")};
}

}  // namespace

double CurrentSurcharge(const tables::MemTable& prirazky, std::string_view customer,
                        std::string_view code) {
  const SurchargeFields f = FieldsOf(prirazky);
  if (!f.ok()) return 0;
  // A linear scan in which the first matching row wins, so a pair that appears twice yields only
  // its earlier surcharge.
  for (uint32_t row = 0; row < prirazky.TotalRowCount(); ++row) {
    if (prirazky.TextAt(row, f.customer) == customer && prirazky.TextAt(row, f.code) == code) {
      return prirazky.NumberAt(row, f.value);
    }
  }
  return 0;
}

Status StoreSurcharge(tables::MemTable& prirazky, std::string_view customer, std::string_view code,
                      double surcharge) {
  const SurchargeFields f = FieldsOf(prirazky);
  if (!f.ok()) return Status::Error("The surcharge table has no ID_Odberatele, ID_Zbozi, Prirazka");
  tables::MemTableCursor cursor(prirazky);
  const std::vector<tables::Value> key = {tables::Value{std::string(customer)},
                                          tables::Value{std::string(code)}};
  Status status = cursor.Locate("ID_Odberatele;ID_Zbozi", key) ? cursor.Edit() : cursor.Append();
  // Only an appended row needs the key fields. A row found by Locate already holds them.
  if (status && cursor.State() == tables::EditState::Insert) {
    status = cursor.SetValue(f.customer, key[0]);
    if (status) status = cursor.SetValue(f.code, key[1]);
  }
  if (status) status = cursor.SetValue(f.value, tables::Value{surcharge});
  if (status) status = cursor.Post();
  // Any failed step, Post included, cancels, so the table does not stay in edit state.
  if (!status) cursor.Cancel();
  return status;
}

Status SaveSurcharges(const securefile::SecureFiles& files, const config::ProgramFolder& folder,
                      const tables::MemTable& prirazky) {
  // If the file name cannot be resolved, that status is returned and nothing is written.
  Result<std::filesystem::path> file = folder.Resolve(catalog::kSurchargeFile);
  if (!file) return file.status();
  return tables::SaveTableToZipSecureFile(files, prirazky, *file);
}

}  // namespace mirvo::order

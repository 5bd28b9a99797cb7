// A small price list, order and quantity-discount table for the item dialog's tests, and the
// dialog opened on them with scripted prompts.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "catalog/price_tables.h"
#include "order/item_dialog.h"
#include "support/fake_prompts.h"
#include "tables/memtable.h"
#include "text/messages.h"

namespace mirvo::order::dialog_testing {

using tables::Value;
using Fields = std::initializer_list<std::pair<const char*, Value>>;

// Text, Num and Int wrap a string, a double or a 64-bit integer as a table value for the Fields
// lists.
inline Value Text(const char* text) {
  return Value{std::string(text)};
}
inline Value Num(double value) {
  return Value{value};
}
inline Value Int(int64_t value) {
  return Value{value};
}

// Only string fields get a size, 30; numeric fields keep the default.
inline tables::FieldDef FieldOf(const char* name, tables::FieldType type) {
  tables::FieldDef def;
  def.name = name;
  def.type = type;
  if (type == tables::FieldType::String) def.size = 30;
  return def;
}

// Appends and posts one row with the given fields, naming each field that fails without stopping
// the test. It returns the new row's index, taken as the last index of TotalRowCount().
inline uint32_t AppendRow(tables::MemTable& table, Fields fields) {
  EXPECT_TRUE(table.Append().ok());
  for (const auto& [name, value] : fields) {
    EXPECT_TRUE(table.SetValue(name, value).ok()) << name;
  }
  EXPECT_TRUE(table.Post().ok());
  return table.TotalRowCount() - 1;
}

class ItemDialogTest : public ::testing::Test {
 protected:
  ItemDialogTest() {
    catalog::DefinePriceTableFields(tables_);
    // Most cases start from one piece; the starting rules have their own test.
    context_.settings.offer_one_piece = true;
  }

  uint32_t AddItem(Fields fields) { return AppendRow(tables_.data, fields); }
  uint32_t AddLine(Fields fields) { return AppendRow(tables_.obj, fields); }

  // A row of the quantity discounts; the table gets its fields with the first row.
  void AddDiscount(const char* code, const char* group, double from, double to, double price) {
    // The discount table has no fields until the first discount is added. The first call defines
    // all five fields and later calls reuse them; a failed definition returns from this helper
    // only.
    tables::MemTable& t = tables_.sleva_data;
    if (t.FieldCount() == 0) {
      ASSERT_TRUE(t.AddFields({FieldOf("EAN", tables::FieldType::String),
                               FieldOf("ID_Skupiny", tables::FieldType::String),
                               FieldOf("INTERVAL_OD", tables::FieldType::Float),
                               FieldOf("INTERVAL_DO", tables::FieldType::Float),
                               FieldOf("Cena", tables::FieldType::Float)})
                      .ok());
    }
    AppendRow(t, {{"EAN", Text(code)},
                  {"ID_Skupiny", Text(group)},
                  {"INTERVAL_OD", Num(from)},
                  {"INTERVAL_DO", Num(to)},
                  {"Cena", Num(price)}});
    // Adding any discount switches quantity discounts on for the dialogs opened afterwards.
    context_.settings.quantity_discounts = true;
  }

  static ItemDialogRequest AddRequest(uint32_t row) {
    ItemDialogRequest request;
    request.data_row = row;
    return request;
  }
  // A change request starts from the given quantity and marks it as given, so the dialog does not
  // fall back to the line's own quantity.
  static ItemDialogRequest ChangeRequest(uint32_t line, double quantity) {
    ItemDialogRequest request;
    request.order_line = line;
    request.change_caption = true;
    request.start_quantity = quantity;
    request.start_quantity_given = true;
    return request;
  }

  // Each call replaces model_ and destroys the previous model, so a reference from an earlier Open
  // must not be used after the next Open.
  ItemDialogModel& Open(const ItemDialogRequest& request) {
    model_ = std::make_unique<ItemDialogModel>(context_, request);
    return *model_;
  }
  ItemDialogModel& OpenItem(Fields fields) { return Open(AddRequest(AddItem(fields))); }

  // Confirms and expects the dialog to close with an entry.
  ItemEntry Accept() {
    // Needs a model from Open first, because model_ starts empty.
    const ConfirmResult result = model_->Confirm();
    EXPECT_EQ(result.outcome, ConfirmResult::Outcome::Accepted);
    return result.entry;
  }

  catalog::PriceTables tables_;
  text::MessageCatalogue messages_;
  mirvo::testing::FakePrompts prompts_;
  // Declared after tables_, messages_ and prompts_, so those members are constructed before the
  // context takes references to them.
  ItemDialogContext context_{tables_, messages_, prompts_};
  std::unique_ptr<ItemDialogModel> model_;
};

}  // namespace mirvo::order::dialog_testing

// A small open order for the order's tests: a price list built row by row (with the price-list
// lines behind it, for packaging prices), an empty `Obj`, scripted prompts, a scripted item
// dialog and a scripted online part, and the settings the test sets.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/price_list_loader.h"
#include "catalog/price_tables.h"
#include "order/item_entry.h"
#include "order/order_parts.h"
#include "order/order_session.h"
#include "support/fake_prompts.h"
#include "text/fields.h"
#include "text/messages.h"
#include "text/numbers.h"

namespace mirvo::order::testing {

// Answers from a script: an entry, nullopt for "Zrušit", or a failure (the dialog throws). Every
// request is kept. An unscripted dialog cancels.
class ScriptedItemDialog : public ItemEntryDialog {
 public:
  void Queue(std::optional<ItemEntry> entry) { script_.push_back({std::move(entry), false}); }
  // Confirms with the quantity and the unit price (note optional).
  void QueueStore(double quantity, double unit_price, std::string note = {}) {
    ItemEntry entry;
    entry.result = 1;
    entry.quantity = quantity;
    entry.unit_price = unit_price;
    entry.note = std::move(note);
    entry.no_discount = "0";
    Queue(entry);
  }
  void QueueCancel() { Queue(std::nullopt); }
  void QueueFailure() { script_.push_back({std::nullopt, true}); }
  // Forgets the rest of the script and the requests.
  void Clear() {
    script_.clear();
    requests.clear();
  }
  size_t Pending() const { return script_.size(); }

  std::optional<ItemEntry> Show(const ItemDialogRequest& request) override {
    requests.push_back(request);
    if (script_.empty()) return std::nullopt;
    Step step = std::move(script_.front());
    script_.pop_front();
    if (step.fail) throw std::runtime_error("dialog failed");
    return step.entry;
  }

  std::vector<ItemDialogRequest> requests;

 private:
  struct Step {
    std::optional<ItemEntry> entry;
    bool fail = false;
  };
  std::deque<Step> script_;
};

// The online queries as a script: each write is kept and answered from the queue (accepted =
// the quantity asked for when nothing is queued); stock checks answer `stock_ok`.
class ScriptedOnline : public OnlineOrderLines {
 public:
  OnlineLineResult OnlineLineWrite(const OnlineLineRequest& request) override {
    writes.push_back(request);
    if (results.empty()) return {true, request.quantity, false};
    OnlineLineResult result = results.front();
    results.pop_front();
    return result;
  }
  bool CheckOnlineStock(const OnlineStockRequest& request) override {
    checks.push_back(request);
    return stock_ok;
  }
  std::vector<OnlineLineRequest> writes;
  std::vector<OnlineStockRequest> checks;
  std::deque<OnlineLineResult> results;
  bool stock_ok = true;
};

class CountingObserver : public OrderObserver {
 public:
  void OrderChanged() override { ++count; }
  int count = 0;
};

// One item of the test's price list.
struct Item {
  std::string ean = {};
  std::string name = "Zboží";
  std::string group = "G1";
  double baleni = 1;
  double dph = 21;
  double cena = 100;
  double ks = 50;
  int ne_sleva = 0;
  int neobjednat = 0;
  int odmena = 0;
  std::string obal = {};
  int64_t int1 = 0;
  int rozbalit = 0;
  int pocet_variant = 0;
  std::string text1 = {};
  int obr_server = 0;  // column 16 of the price-list line
  std::string obr_name = {};
  int je_obal = 0;
  double puv_cena = 0;  // column 21
  std::string id = {};  // column 8
};

class OrderFixture : public ::testing::Test {
 protected:
  OrderFixture() {
    catalog::DefinePriceTableFields(tables_);
    settings_.mena_kurz = 1;
  }

  OrderSession& order() {
    if (!order_) {
      order_ = std::make_unique<OrderSession>(
          OrderEnvironment{tables_, price_list_, messages_, prompts_, [this] { return settings_; },
                           [this](std::string_view line) { error_log_.emplace_back(line); }});
      order_->SetItemDialog(&dialog_);
      order_->AddObserver(&observer_);
    }
    return *order_;
  }

  // Appends the item to `Data` (its `Index` is its position) and its line to PriceLines.
  uint32_t AddItem(const Item& item) {
    tables::MemTable& data = tables_.data;
    const auto index = static_cast<int64_t>(data.TotalRowCount());
    EXPECT_TRUE(data.Append().ok());
    const double cena_s = item.cena * (1 - (1 - item.ne_sleva) * settings_.customer_discount / 100);
    auto set = [&](std::string_view field, tables::Value value) {
      EXPECT_TRUE(data.SetValue(field, value).ok()) << field;
    };
    set("EAN", item.ean);
    set("Nazev", item.name);
    set("Skupina", item.group);
    set("Baleni", item.baleni);
    set("DPH", item.dph);
    set("Cena", item.cena);
    set("CenaS", cena_s);
    set("CenaE", cena_s / settings_.mena_kurz);
    set("ks", item.ks);
    set("NeSleva", int64_t{item.ne_sleva});
    set("Neobjednat", int64_t{item.neobjednat});
    set("Odmena", int64_t{item.odmena});
    if (!item.obal.empty()) set("Obal", item.obal);
    set("INT1", item.int1);
    set("Rozbalit", int64_t{item.rozbalit});
    set("PocetVariant", int64_t{item.pocet_variant});
    if (!item.text1.empty()) set("Text1", item.text1);
    set("OBR", int64_t{-3});
    set("Index", index);
    EXPECT_TRUE(data.Post().ok());
    std::vector<std::string> columns(47);
    columns[0] = item.ean;
    columns[1] = item.name;
    columns[2] = item.group;
    columns[3] = text::FormatNumber(item.baleni);
    columns[4] = text::FormatNumber(item.dph);
    columns[5] = text::FormatNumber(item.cena);
    columns[6] = text::FormatNumber(item.ks);
    columns[7] = item.id;
    columns[11] = item.obr_name;
    columns[15] = std::to_string(item.obr_server);
    columns[18] = item.obal;
    columns[20] = text::FormatNumber(item.puv_cena);
    columns[27] = std::to_string(item.je_obal);
    columns[33] = item.text1;
    std::string line;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) line += text::kPilcrow;
      line += columns[i];
    }
    price_list_.price_lines.push_back(line);
    return static_cast<uint32_t>(index);
  }

  // The price-list grid's cursor on a row.
  void SelectRow(uint32_t row) { ASSERT_TRUE(tables_.data.GotoRow(row)); }

  // Adds the row through the action with a scripted confirmation.
  AddOutcome AddRow(uint32_t row, double quantity, double unit_price, std::string note = {}) {
    SelectRow(row);
    dialog_.QueueStore(quantity, unit_price, std::move(note));
    return order().PridatAExecute();
  }

  tables::MemTable& obj() { return tables_.obj; }
  size_t Lines() { return obj().TotalRowCount(); }
  // The value of a field of the line at (0-based) position `n` in table order.
  double Number(size_t n, std::string_view field) {
    // Through a record view, which also computes the calculated `SDPH`.
    return tables::RowView(obj(), obj().OrderedRows()[n]).AsFloat(field);
  }
  std::string Text(size_t n, std::string_view field) {
    return obj().TextAt(obj().OrderedRows()[n], obj().FieldIndex(field));
  }
  bool IsNull(size_t n, std::string_view field) {
    return obj().IsNullAt(obj().OrderedRows()[n], obj().FieldIndex(field));
  }
  // Makes the line at position `n` the order grid's current line.
  void SelectLine(size_t n) { ASSERT_TRUE(obj().GotoRow(obj().OrderedRows()[n])); }

  catalog::PriceTables tables_;
  catalog::PriceListState price_list_;
  text::MessageCatalogue messages_;
  mirvo::testing::FakePrompts prompts_;
  OrderSettings settings_;
  ScriptedItemDialog dialog_;
  CountingObserver observer_;
  std::vector<std::string> error_log_;
  std::unique_ptr<OrderSession> order_;
};

}  // namespace mirvo::order::testing

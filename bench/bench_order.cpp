// Adding one item to an open order of 2,000 lines over a 100,000-item price list, every step of
// the add action but the user's dialog (a scripted one answers at once): the row checks, the
// duplicate lookup, storing the line with its 36 copied fields, the minimum and multiple, the
// computed columns of the grid description, and, in the second case, two packaging lines. The
// goal is under 5 ms per item.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include <optional>
#include <string>
#include <vector>

#include "catalog/price_list_loader.h"
#include "catalog/price_tables.h"
#include "config/program_folder.h"
#include "order/order_session.h"
#include "order/working_order.h"
#include "securefile/securefile.h"
#include "text/fields.h"
#include "text/user_prompts.h"

namespace {

using mirvo::catalog::PriceListState;
using mirvo::catalog::PriceTables;
using mirvo::order::ItemDialogRequest;
using mirvo::order::ItemEntry;
using mirvo::order::OrderSession;
using mirvo::order::OrderSettings;

constexpr int kItems = 100'000;
constexpr int kOrderLines = 2'000;

// Answers every question yes and shows nothing.
class QuietPrompts : public mirvo::text::UserPrompts {
 public:
  bool ShowInfo(std::string_view) override { return true; }
  void ShowTyped(std::string_view, mirvo::text::MessageType, int) override {}
  bool AskQuestion(std::string_view, int) override { return true; }
  mirvo::text::Answer AskYesNoCancel(std::string_view, int) override {
    return mirvo::text::Answer::Yes;
  }
  std::optional<std::string> AskPassword(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  void ShowWait(bool, std::string_view) override {}
};

class InstantDialog : public mirvo::order::ItemEntryDialog {
 public:
  std::optional<ItemEntry> Show(const ItemDialogRequest&) override {
    ItemEntry entry;
    entry.result = 1;
    entry.quantity = 25;
    entry.unit_price = 99.9;
    entry.note = "na stavbu";
    entry.no_discount = "0";
    return entry;
  }
};

std::string Ean(int i) {
  return std::to_string(8590000000000LL + i);
}

struct Fixture {
  PriceTables tables;
  PriceListState price_list;
  mirvo::text::MessageCatalogue messages;
  QuietPrompts prompts;
  InstantDialog dialog;
  OrderSettings settings;
  std::unique_ptr<OrderSession> order;

  Fixture() {
    mirvo::catalog::DefinePriceTableFields(tables);
    settings.minimum.active = true;
    settings.computed_fields = {{"Text4", "%CenaE%*%ks%;ROUNDXDEC;0;2"},
                                {"Text5", "IF(%ks%>10;1;0)"}};
    const std::string sep(mirvo::text::kPilcrow);
    mirvo::tables::MemTable& data = tables.data;
    data.BeginUpdate();
    for (int i = 0; i < kItems; ++i) {
      (void)data.Append();
      (void)data.SetString("EAN", Ean(i));
      (void)data.SetString("Nazev", "Položka číslo " + std::to_string(i));
      (void)data.SetString("Skupina", "G" + std::to_string(i % 500));
      (void)data.SetFloat("Cena", 10 + i % 1000);
      (void)data.SetFloat("CenaE", 10 + i % 1000);
      (void)data.SetFloat("CenaS", 10 + i % 1000);
      (void)data.SetFloat("ks", 100);
      (void)data.SetFloat("DPH", 21);
      (void)data.SetInteger("INT1", 5);
      (void)data.SetString("Text1", "Značka " + std::to_string(i % 50));
      (void)data.SetInteger("Index", i);
      // The last two items are packaging; every item from 90,000 on comes with both.
      if (i >= 90'000 && i < kItems - 2) {
        (void)data.SetString("Obal",
                             "2;" + Ean(kItems - 2) + ";10;1;" + Ean(kItems - 1) + ";100;1");
      }
      (void)data.Post();
      price_list.price_lines.push_back(Ean(i) + sep + "Položka" + sep + "G" + sep + "1" + sep +
                                       "21" + sep + "12,5" + sep + "100");
    }
    data.EndUpdate();
    order = std::make_unique<OrderSession>(mirvo::order::OrderEnvironment{
        tables, price_list, messages, prompts, [this] { return settings; }, {}});
    order->SetItemDialog(&dialog);
    // The open order: 2,000 lines of items spread over the price list.
    for (int n = 0; n < kOrderLines; ++n) {
      (void)tables.data.GotoRow(static_cast<uint32_t>(n * 40));
      (void)order->PridatAExecute();
    }
  }
};

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

// Adds `row` (not yet in the order) and takes the new lines out again untimed, so that every
// iteration finds the same order.
void AddOne(benchmark::State& state, uint32_t first_row) {
  Fixture& f = TheFixture();
  mirvo::tables::MemTable& obj = f.tables.obj;
  uint32_t row = first_row;
  for (auto _ : state) {
    (void)f.tables.data.GotoRow(row);
    const mirvo::order::AddOutcome outcome = f.order->PridatAExecute();
    benchmark::DoNotOptimize(outcome);
    state.PauseTiming();
    if (outcome.added != 1 || obj.TotalRowCount() < static_cast<uint32_t>(kOrderLines)) {
      state.SkipWithError("the item was not added");
      break;
    }
    std::vector<uint32_t> added;
    for (uint32_t r = kOrderLines; r < obj.TotalRowCount(); ++r) added.push_back(r);
    obj.DeleteRows(added);
    row = row + 1 < first_row + 5000 ? row + 1 : first_row;
    state.ResumeTiming();
  }
  state.counters["order_lines"] = static_cast<double>(kOrderLines);
}

void BM_AddItemToOrderOf2000Lines(benchmark::State& state) {
  AddOne(state, 80'001);  // rows 80,001 … : never in the order (it holds every 40th row)
}
BENCHMARK(BM_AddItemToOrderOf2000Lines)->Unit(benchmark::kMillisecond);

void BM_AddItemWithTwoPackagingLines(benchmark::State& state) {
  AddOne(state, 90'001);
}
BENCHMARK(BM_AddItemWithTwoPackagingLines)->Unit(benchmark::kMillisecond);

// Adding one item with the working order attached: the totals pass and the atomic rewrite of
// the sealed `mirvo.ord` (and its backup copy) are part of every add.
void BM_AddItemWithTheWorkingOrderRewritten(benchmark::State& state) {
  Fixture& f = TheFixture();
  char pattern[] = "/tmp/mirvo-bench-order-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path root(pattern);
  {
    const mirvo::securefile::SecureFiles files("benchmark passphrase");
    const mirvo::config::ProgramFolder folder(root);
    mirvo::order::WorkingOrder working(
        *f.order, mirvo::order::WorkingOrderEnvironment{
                      files, folder, [] { return mirvo::order::OrderFileSettings{}; },
                      [] { return mirvo::order::OrderFileWrite{}; }, {}});
    AddOne(state, 85'001);
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_AddItemWithTheWorkingOrderRewritten)->Unit(benchmark::kMillisecond);

// The same item again: the duplicate question ("Ano") and the existing line changed.
void BM_ChangeExistingLineThroughAdd(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    (void)f.tables.data.GotoRow(40 * 1234);
    const mirvo::order::AddOutcome outcome = f.order->PridatAExecute();
    benchmark::DoNotOptimize(outcome);
    if (outcome.changed != 1) {
      state.SkipWithError("the line was not changed");
      break;
    }
  }
}
BENCHMARK(BM_ChangeExistingLineThroughAdd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

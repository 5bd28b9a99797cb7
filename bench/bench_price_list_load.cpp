// Loading the price list from its files into a filled `Data` table: the demo supplier's folder
// (`mirvoctl demo`, fixed seed) of 10,000, 30,000 and 100,000 items with its side tables, stock
// file and pictures, read by LoadSideTables and LoadPriceList with the demo's own settings:
// lines checked and converted (prices, derived prices, keyword text, stock, picture state), then
// sorted by name. Prints the time per item and the ratio of the per-item times of 100,000 and
// 10,000 items, which should stay near 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "catalog/price_list_loader.h"
#include "config/customer_profile.h"
#include "config/program_folder.h"
#include "config/supplier_config.h"
#include "demo_fixture.h"

namespace {

using namespace mirvo;
using namespace std::chrono_literals;

bench::DemoFolders& TheFixture() {
  static bench::DemoFolders fixture("price_list");
  return fixture;
}

// Best wall-clock and CPU seconds per item; the CPU figure is the steadier one on a shared
// machine.
std::map<int, double> best_per_item;
std::map<int, double> best_cpu_per_item;

void BM_LoadPriceList(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  bench::DemoFolders& fixture = TheFixture();
  const config::ProgramFolder folder(fixture.Folder(items));
  config::SupplierConfig supplier;
  config::CustomerProfile profile;
  if (!supplier.Load(fixture.files(), folder) || !profile.Load(fixture.files(), folder)) {
    state.SkipWithError("demo configuration did not load");
    return;
  }
  text::MessageCatalogue messages;
  bench::SilentPrompts prompts;
  catalog::PriceListContext context(fixture.files(), folder, messages, prompts);
  context.settings = catalog::KlientPriceListSettings(supplier, profile);
  context.settings.today = std::chrono::year_month_day{2026y / 6 / 15};
  context.settings.picture_folder = folder.Root() / "Pic";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = bench::CpuSeconds();
    catalog::PriceTables tables;
    catalog::PriceListState list_state;
    catalog::CreatePriceTables(context, tables);
    catalog::LoadSideTables(context, tables, list_state);
    const auto result = catalog::LoadPriceList(context, tables, list_state);
    // Every line is current in the demo folder: one record per line.
    if (result.outcome != catalog::LoadOutcome::Loaded || result.records != items) {
      state.SkipWithError("price list did not load");
      return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = bench::CpuSeconds() - cpu_start;
    auto [it, added] = best_per_item.emplace(items, seconds / items);
    if (!added) it->second = std::min(it->second, seconds / items);
    auto [cit, cadded] = best_cpu_per_item.emplace(items, cpu / items);
    if (!cadded) cit->second = std::min(cit->second, cpu / items);
    benchmark::DoNotOptimize(tables);
  }
  state.counters["items"] = items;
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadPriceList)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [items, per_item] : best_per_item) {
    const double cpu = best_cpu_per_item[items];
    std::printf("%7d items: %8.1f ms wall (%6.2f us per item), %8.1f ms CPU (%6.2f us per item)\n",
                items, per_item * items * 1e3, per_item * 1e6, cpu * items * 1e3, cpu * 1e6);
  }
  if (best_per_item.count(10000) && best_per_item.count(100000)) {
    std::printf("per-item ratio 100k/10k: %.2f wall, %.2f CPU\n",
                best_per_item[100000] / best_per_item[10000],
                best_cpu_per_item[100000] / best_cpu_per_item[10000]);
  }
  return 0;
}

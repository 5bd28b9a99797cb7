// The totals pass (`RecalcOrder`) over an open order of 2,000 lines: items, special-sum lines,
// packaging and rewards, with two special groups, three discount intervals, free transport and the
// margin log on — the pass that runs after every change of the order.
#include <benchmark/benchmark.h>

#include <string>

#include "catalog/price_tables.h"
#include "order/order_totals.h"
#include "text/messages.h"

namespace {

constexpr int kOrderLines = 2'000;

void BM_RecalcOrder(benchmark::State& state) {
  mirvo::catalog::PriceTables tables;
  mirvo::catalog::DefinePriceTableFields(tables);
  mirvo::tables::MemTable& obj = tables.obj;
  for (int i = 0; i < kOrderLines; ++i) {
    if (!obj.Append().ok()) state.SkipWithError("append");
    (void)obj.SetString("EAN", std::to_string(8590000000000LL + i));
    (void)obj.SetFloat("Cena", 10 + i % 97);
    (void)obj.SetFloat("CenaE", 10 + i % 97);
    (void)obj.SetFloat("ks", 1 + i % 7);
    (void)obj.SetFloat("DPH", i % 3 == 0 ? 12 : 21);
    (void)obj.SetFloat("NCena", 7 + i % 97);
    (void)obj.SetInteger("ZvlastniSoucet", i % 10 == 0 ? 1 + i % 2 : 0);
    (void)obj.SetInteger("JeObal", i % 15 == 0 ? 1 : 0);
    (void)obj.SetInteger("Odmena", i % 50 == 0 ? 1 : 0);
    if (!obj.Post().ok()) state.SkipWithError("post");
  }
  mirvo::order::TotalsSettings s;
  s.customer_discount = 5;
  s.special_groups = 2;
  s.packaging_row = true;
  s.round_places = 2;
  s.mena_format_s = ",0.00 Kč";
  for (const char* interval : {"0;5000;0", "5000;20000;3", "20000;*;5"}) {
    s.intervals.push_back(mirvo::order::ParseDiscountInterval(interval));
  }
  s.transport_price = 150;
  s.transport_limit = 1'000'000;
  s.transport_vat = 21;
  s.margin_log = true;
  s.margin_exclude_field = "INT1";
  mirvo::text::MessageCatalogue messages;
  for (auto _ : state) {
    mirvo::order::OrderTotals totals = mirvo::order::RecalcOrder(obj, s, messages);
    benchmark::DoNotOptimize(totals);
  }
  state.SetItemsProcessed(state.iterations() * kOrderLines);
}
BENCHMARK(BM_RecalcOrder)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

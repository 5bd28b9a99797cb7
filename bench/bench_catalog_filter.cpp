// The catalogue filter over a 100,000-item price list built with a fixed seed: one filter pass
// per keystroke while a word is typed (the goal is a median under 20 ms), the same substring
// match as a plain scan of a vector of folded names (the filter should stay within 3× of it;
// the ratio is printed at the end), and selecting a group with its descendants.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "catalog/catalog_filter.h"
#include "catalog/group_tree.h"
#include "catalog/price_tables.h"
#include "catalog/search_text.h"

namespace {

using mirvo::catalog::ApplyInputs;
using mirvo::catalog::CatalogFilter;
using mirvo::catalog::GroupTree;
using mirvo::tables::MemTable;

// Row count of the generated price list; it is also the "rows" counter of the typing benchmark and
// the row count printed in the summary.
constexpr int kRows = 100000;
// The word typed one character at a time: its 9 characters become the 9 growing prefixes returned
// by Keystrokes.
const char* const kWord = "šroubovák";

// 20 roots × 10 groups × 5 subgroups; items belong to the subgroups.
const GroupTree& Tree() {
  // Built on first call and shared by TheCatalogue and the group-selection benchmark; lines and
  // data are filled in step, one entry each per node, in pre-order.
  static const GroupTree tree = [] {
    std::vector<std::string> lines, data;
    // Separator placed between the three fields of every data entry.
    const std::string sep = "\xC2\xB6";
    for (int r = 0; r < 20; ++r) {
      lines.push_back("Sortiment " + std::to_string(r));
      data.push_back("R" + std::to_string(r) + sep + "0" + sep + "0");
      for (int g = 0; g < 10; ++g) {
        lines.push_back(" Skupina " + std::to_string(g));
        data.push_back("G" + std::to_string(r) + "_" + std::to_string(g) + sep + "0" + sep + "0");
        // Each root brings 1 + 10 × (1 + 5) = 61 nodes, the stride BM_SelectGroupWithDescendants
        // uses to find root r.
        for (int s = 0; s < 5; ++s) {
          lines.push_back("  Podskupina " + std::to_string(s));
          data.push_back("S" + std::to_string(r) + "_" + std::to_string(g) + "_" +
                         std::to_string(s) + sep + "1" + sep + "9");
        }
      }
    }
    return GroupTree::Parse(lines, data);
  }();
  return tree;
}

struct Catalogue {
  MemTable data;
  std::vector<std::string> folded_names;  // the plain scan's input
};

Catalogue& TheCatalogue() {
  // Created on first use and kept for the whole process, so every benchmark and PrintRatio work on
  // the same 100,000 rows without rebuilding them.
  static Catalogue* c = [] {
    auto* cat = new Catalogue;
    (void)cat->data.AddFields(mirvo::catalog::DataFieldDefs());
    // A fixed seed makes each run generate the same names, keywords, groups and prices, so timings
    // from separate runs compare.
    std::mt19937 rng(20261212);
    const std::vector<std::string> words = {
        "šroub",   "matice", "podložka", "vrták",   "kladivo", "pilka",     "šroubovák", "hřebík",
        "lepidlo", "barva",  "štětec",   "páska",   "kolík",   "hmoždinka", "klíč",      "nůž",
        "žárovka", "kabel",  "zásuvka",  "vypínač", "trubka",  "koleno",    "ventil",    "těsnění"};
    std::vector<std::string> leaves;
    // Only the 20 × 10 × 5 = 1,000 subgroup nodes have no children, so every item is placed in a
    // subgroup.
    for (const auto& n : Tree().Nodes()) {
      if (!n.has_children) leaves.push_back(n.group_id);
    }
    cat->data.BeginUpdate();
    for (int i = 0; i < kRows; ++i) {
      std::string name;
      // Two to five words per name: rng() % 4 yields 0 to 3, so a remainder of 3 gives five words.
      const int count = 2 + static_cast<int>(rng() % 4);
      for (int w = 0; w < count; ++w) {
        if (w) name += ' ';
        name += words[rng() % words.size()];
      }
      name += " " + std::to_string(rng() % 1000);
      // The keyword goes only into the folded search column, not into Nazev, so a row can match a
      // term its visible name does not contain.
      const std::string kw = words[rng() % words.size()];
      (void)cat->data.Append();
      (void)cat->data.SetString("EAN", std::to_string(8590000000000LL + i));
      (void)cat->data.SetString("Nazev", name);
      (void)cat->data.SetString("Skupina", leaves[rng() % leaves.size()]);
      // One string feeds both NAZEV_KW and folded_names, which keeps the plain scan's input
      // identical to the table's search column.
      std::string folded = mirvo::catalog::FoldUpper(name + " " + kw);
      (void)cat->data.SetString("NAZEV_KW", folded);
      (void)cat->data.SetInteger("Duplicita", rng() % 20 == 0 ? 1 : 0);
      (void)cat->data.SetFloat("CenaE", static_cast<double>(rng() % 10000) / 10.0);
      (void)cat->data.SetFloat("ks", static_cast<double>(rng() % 50));
      (void)cat->data.Post();
      // Moved only after SetString has already taken its value for the row.
      cat->folded_names.push_back(std::move(folded));
    }
    cat->data.EndUpdate();
    return cat;
  }();
  return *c;
}

// The prefixes of the word as the user types it, folded the way the filter folds them.
std::vector<std::string> Keystrokes() {
  std::vector<std::string> out;
  const std::string word = kWord;
  for (size_t i = 1; i <= word.size(); ++i) {
    // Skips positions that fall on a UTF-8 continuation byte (10xxxxxx), so each prefix ends on a
    // whole character; "š" takes two bytes, so a one-byte prefix is never produced.
    if (i < word.size() && (static_cast<unsigned char>(word[i]) & 0xC0) == 0x80) continue;
    out.push_back(word.substr(0, i));
  }
  return out;
}

mirvo::text::MessageCatalogue& Messages() {
  static mirvo::text::MessageCatalogue m;
  return m;
}

// Returns the wall-clock milliseconds of one Apply; the benchmark loop discards it and relies on
// its own timing, while PrintRatio collects it.
double FilterPassMs(CatalogFilter& filter, MemTable& data, const std::string& text) {
  ApplyInputs in;
  in.search_box_text = text;
  in.search_field = "Nazev";
  const auto t0 = std::chrono::steady_clock::now();
  auto out = filter.Apply(data, in);
  benchmark::DoNotOptimize(out);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Folds the term inside the timed span, then records every index whose folded name contains it;
// visible is cleared and reused so its capacity carries over between calls.
double PlainScanMs(const std::vector<std::string>& names, const std::string& text,
                   std::vector<uint32_t>& visible) {
  const auto t0 = std::chrono::steady_clock::now();
  const std::string term = mirvo::catalog::FoldUpper(text);
  visible.clear();
  for (uint32_t i = 0; i < names.size(); ++i) {
    if (names[i].find(term) != std::string::npos) visible.push_back(i);
  }
  benchmark::DoNotOptimize(visible.data());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FilterPassWhileTyping(benchmark::State& state) {
  Catalogue& cat = TheCatalogue();
  CatalogFilter filter(Messages());
  filter.Attach(cat.data);
  const auto keys = Keystrokes();
  size_t k = 0;
  // Each iteration types the next prefix and wraps after the full word, so the reported time
  // averages over every prefix length.
  for (auto _ : state) {
    FilterPassMs(filter, cat.data, keys[k]);
    k = (k + 1) % keys.size();
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_FilterPassWhileTyping)->Unit(benchmark::kMillisecond);

void BM_PlainScanOfFoldedNames(benchmark::State& state) {
  Catalogue& cat = TheCatalogue();
  const auto keys = Keystrokes();
  std::vector<uint32_t> visible;
  size_t k = 0;
  for (auto _ : state) {
    PlainScanMs(cat.folded_names, keys[k], visible);
    k = (k + 1) % keys.size();
  }
}
BENCHMARK(BM_PlainScanOfFoldedNames)->Unit(benchmark::kMillisecond);

void BM_SelectGroupWithDescendants(benchmark::State& state) {
  Catalogue& cat = TheCatalogue();
  CatalogFilter filter(Messages());
  filter.Attach(cat.data);
  ApplyInputs in;
  in.tree = &Tree();
  in.search_field = "Nazev";
  int root = 0;
  for (auto _ : state) {
    // Root r sits at position r × 61 in pre-order; its own range is empty, so the whole
    // subtree (61 group ids) is selected.
    in.selected_node = (root % 20) * 61;
    auto out = filter.Apply(cat.data, in);
    benchmark::DoNotOptimize(out);
    ++root;
  }
}
BENCHMARK(BM_SelectGroupWithDescendants)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // For an even count this picks the upper of the two middle values; PrintRatio's 5 rounds × 9
  // keystrokes give 45 samples, so element 22.
  return v[v.size() / 2];
}

void PrintRatio() {
  Catalogue& cat = TheCatalogue();
  CatalogFilter filter(Messages());
  filter.Attach(cat.data);
  std::vector<double> pass, scan, decision;
  std::vector<uint32_t> visible;
  // Five passes over the whole word; each keystroke is timed three ways in a row, so all three see
  // the same filter state.
  for (int round = 0; round < 5; ++round) {
    for (const std::string& key : Keystrokes()) {
      pass.push_back(FilterPassMs(filter, cat.data, key));
      // The record decision alone over every row, with the state the pass left behind: what
      // the filter costs without the table's refilter and cursor bookkeeping.
      const auto t0 = std::chrono::steady_clock::now();
      size_t accepted = 0;
      // Calls Accept directly on all TotalRowCount rows, with no table refiltering around it.
      for (uint32_t row = 0; row < cat.data.TotalRowCount(); ++row) {
        if (filter.Accept(cat.data, row)) ++accepted;
      }
      benchmark::DoNotOptimize(accepted);
      decision.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      scan.push_back(PlainScanMs(cat.folded_names, key, visible));
    }
  }
  const double p = Median(pass), s = Median(scan), d = Median(decision);
  // Both ratios divide by the plain scan median: a 12 ms pass over a 4 ms scan prints ratio 3.00,
  // right at the goal.
  std::printf(
      "filter pass while typing (%d rows): median %.2f ms (goal < 20 ms); plain scan median "
      "%.2f ms; ratio %.2f (goal <= 3); record decision alone median %.2f ms (ratio %.2f)\n",
      kRows, p, s, p / s, d, d / s);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Runs after the benchmarks, so the catalogue already exists and its generation stays out of
  // these timings.
  PrintRatio();
  return 0;
}

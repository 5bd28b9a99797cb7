// Loading the price list from its files into a filled `Data` table: z.dez and p.dez (sealed text
// files) of 10,000, 30,000 and 100,000 synthetic items made with a fixed seed, read, checked and
// converted line by line (prices, derived prices, keyword text, picture state), then sorted by
// name. Prints the time per item and the ratio of the per-item times of 100,000 and 10,000
// items, which should stay near 1.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "catalog/price_list_loader.h"
#include "config/program_folder.h"
#include "text/fields.h"
#include "text/user_prompts.h"

namespace {

namespace fs = std::filesystem;
using namespace mirvo;
using namespace std::chrono_literals;

class SilentPrompts : public text::UserPrompts {
 public:
  void ShowInfo(std::string_view) override {}
  void ShowTyped(std::string_view, text::MessageType, int) override {}
  bool AskQuestion(std::string_view, int) override { return false; }
  std::optional<std::string> AskPassword(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  void ShowWait(bool, std::string_view) override {}
};

constexpr const char* kWords[] = {
    "Šroub",  "Matice", "Podložka", "Hmoždinka", "Vrut",    "Kotva",   "Hřebík", "Nýt",
    "Svorka", "Spona",  "Těsnění",  "Pružina",   "Ložisko", "Řetěz",   "Lano",   "Hák",
    "Kladka", "Pant",   "Zámek",    "Klika",     "Štítek",  "Lepidlo", "Tmel",   "Barva"};
constexpr const char* kUnits[] = {"ks", "bal", "m", "kg", "l"};

std::string Money(std::mt19937& rng) {
  const auto cents = static_cast<unsigned>(rng() % 1000000u);
  return std::to_string(cents / 100) + "," + std::to_string(10 + cents % 90);
}

// One synthetic line with every column the loader reads.
std::string MakeLine(std::mt19937& rng, int i) {
  auto pick = [&](unsigned n) { return rng() % n; };
  const std::string code = std::to_string(8590000000000LL + i);
  std::vector<std::string> c(48);
  c[1] = code;
  c[2] = std::string(kWords[pick(24)]) + " " + kWords[pick(24)] + " " + std::to_string(pick(200)) +
         " mm";
  c[3] = "G" + std::to_string(pick(400));
  c[4] = pick(4) == 0 ? std::to_string(pick(50) + 1) : "1";
  c[5] = "21";
  c[6] = Money(rng);
  c[7] = std::to_string(pick(500));
  c[8] = std::to_string(100000 + i);
  c[9] = kUnits[pick(5)];
  if (pick(10) == 0) c[11] = "31.12.2099";
  c[12] = code + ".jpg";
  if (pick(10) == 0) c[14] = "clYellow";
  c[15] = std::to_string(pick(5));
  c[16] = pick(3) == 0 ? "0" : std::to_string(1500000000 + pick(1000000));
  if (pick(5) == 0) c[17] = "Poznámka k položce~balení po " + std::to_string(pick(50)) + " ks";
  c[18] = pick(10) == 0 ? "2,5" : "";
  c[21] = pick(10) == 0 ? Money(rng) : "";
  c[22] = std::string(kWords[pick(24)]) + " " + kWords[pick(24)];
  if (pick(4) == 0) c[23] = "F" + std::to_string(pick(20));
  c[26] = pick(10) == 0 ? "1" : "0";
  c[27] = Money(rng);
  c[42] = "1";
  c[45] = "0";
  c[46] = "0";
  std::string line = c[1];
  for (int n = 2; n <= 47; ++n) line += std::string(text::kPilcrow) + c[static_cast<size_t>(n)];
  return line;
}

struct Fixture {
  fs::path root = fs::temp_directory_path() /
                  ("mirvo_bench_price_list_" + std::to_string(static_cast<long>(::getpid())));
  securefile::SecureFiles files{securefile::PassphraseFromEnvironment()};
  std::map<int, fs::path> folders;

  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  const fs::path& Folder(int items) {
    if (auto it = folders.find(items); it != folders.end()) return it->second;
    const fs::path folder = root / std::to_string(items);
    fs::create_directories(folder / "Data");
    fs::create_directories(folder / "Pic");
    std::mt19937 rng(20261212);
    std::vector<std::string> lines, bands;
    lines.reserve(static_cast<size_t>(items));
    for (int i = 0; i < items; ++i) {
      lines.push_back(MakeLine(rng, i));
      bands.push_back(Money(rng));
    }
    if (!files.SaveListToZipSecureFile(lines, folder / "Data" / "z.dez") ||
        !files.SaveListToZipSecureFile(bands, folder / "Data" / "p.dez")) {
      std::abort();
    }
    return folders.emplace(items, folder).first->second;
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// Best wall-clock and CPU seconds per item; the CPU figure is the steadier one on a shared
// machine.
std::map<int, double> best_per_item;
std::map<int, double> best_cpu_per_item;

double CpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_LoadPriceList(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  Fixture& fixture = TheFixture();
  const config::ProgramFolder folder(fixture.Folder(items));
  text::MessageCatalogue messages;
  SilentPrompts prompts;
  catalog::PriceListContext context(fixture.files, folder, messages, prompts);
  context.settings.today = std::chrono::year_month_day{2026y / 6 / 15};
  context.settings.customer_discount = 5;
  context.settings.picture_folder = folder.Root() / "Pic";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = CpuSeconds();
    catalog::PriceTables tables;
    catalog::PriceListState list_state;
    catalog::CreatePriceTables(context, tables);
    catalog::LoadSideTables(context, tables, list_state);
    const auto result = catalog::LoadPriceList(context, tables, list_state);
    if (result.outcome != catalog::LoadOutcome::Loaded || result.records != items) {
      state.SkipWithError("price list did not load");
      return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpu_start;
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

// Start-up of the program on the demo supplier's folder (`mirvoctl demo`, fixed seed) of 10,000,
// 30,000 and 100,000 items: the session's whole start-up sequence without a window (settings,
// configuration, price list with its side tables, group tree, filter and legend), and the same
// with the main window under the offscreen platform until it is shown and its first events have
// run (grid filled, tree built, search box ready). Prints the best time of each and the time per
// item, whose ratio between 100,000 and 10,000 items should stay near 1.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "app/session.h"
#include "demo_fixture.h"
#include "ui/program.h"

namespace {

using namespace mirvo;
namespace fs = std::filesystem;

bench::DemoFolders& Folders() {
  static bench::DemoFolders folders("startup");
  return folders;
}

app::SessionOptions OptionsFor(int items) {
  const fs::path folder = Folders().Folder(items);
  app::SessionOptions options;
  options.folder = folder;
  options.executable = folder / "mirvo";
  options.user_settings_file = folder / "user.ini";
  options.connection_probe = [] { return false; };
  return options;
}

struct Best {
  double wall = 1e9;
  double cpu = 1e9;
};
std::map<std::string, std::map<int, Best>> best;

void Record(const std::string& what, int items, double wall, double cpu) {
  Best& b = best[what][items];
  b.wall = std::min(b.wall, wall);
  b.cpu = std::min(b.cpu, cpu);
}

void BM_SessionStart(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  app::SessionOptions options = OptionsFor(items);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = bench::CpuSeconds();
    auto session = std::make_unique<app::Session>(options);
    if (session->Start() != app::StartupResult::Running ||
        session->catalog().data().TotalRowCount() != static_cast<size_t>(items)) {
      state.SkipWithError("the session did not start with the whole price list");
      return;
    }
    Record("session", items,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
           bench::CpuSeconds() - cpu_start);
    state.PauseTiming();  // tearing the tables down is not start-up
    session.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SessionStart)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WindowStart(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  app::SessionOptions options = OptionsFor(items);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = bench::CpuSeconds();
    auto program = std::make_unique<ui::Program>(options);
    if (!program->Start()) {
      state.SkipWithError("the program did not start");
      return;
    }
    QCoreApplication::processEvents();
    Record("window", items,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
           bench::CpuSeconds() - cpu_start);
    state.PauseTiming();
    program.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowStart)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [what, sizes] : best) {
    for (const auto& [items, b] : sizes) {
      std::printf("%-7s %7d items: %7.1f ms wall (%5.2f us per item), %7.1f ms CPU\n", what.c_str(),
                  items, b.wall * 1e3, b.wall / items * 1e6, b.cpu * 1e3);
    }
    if (sizes.count(10000) && sizes.count(100000)) {
      std::printf("%-7s per-item ratio 100k/10k: %.2f wall\n", what.c_str(),
                  sizes.at(100000).wall / 100000 / (sizes.at(10000).wall / 10000));
    }
  }
  return 0;
}

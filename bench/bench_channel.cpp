// The request channel against the reference server on a loopback port: a 50 MB download
// through the channel compared with the curl program on the same server in the same run, and
// small dbselect round trips on one kept-alive connection.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "securefile/securefile.h"
#include "channel/https_channel.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "tables/memtable.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using mirvo::testing::SupplierServer;

// 50 MiB, written to the server area as 50 blocks of 1 MiB.
constexpr size_t kBigFile = 50u * 1024 * 1024;

// Members are built in declaration order: the server comes first, so its CA file, URL and
// credentials exist before the settings, supplier and channel are built from them.
struct Setup {
  SupplierServer server;
  mirvo::testing::TempDir folder{"mirvo-bench"};
  mirvo::securefile::SecureFiles files{mirvo::securefile::PassphraseFromEnvironment()};
  std::unique_ptr<mirvo::config::SettingsFile> settings;
  mirvo::config::SupplierConfig supplier;
  std::unique_ptr<mirvo::channel::HttpsChannel> channel;

  Setup() {
    settings = std::make_unique<mirvo::config::SettingsFile>(folder / "mirvo.ini");
    (void)settings->WriteString("Setup", "CAFile", server.ca_file().string());
    // Supplier configuration is read from INI lines carrying the loopback server's URL, user name
    // and passwords.
    supplier.LoadFromList(mirvo::tables::TINIStringList(
        {"[FTP]", "HTTPSServer=" + server.base_url(), "Jmeno=" + server.user(),
         "Heslo=" + server.password(), "FBPwd=" + server.fb_password()}));
    channel = std::make_unique<mirvo::channel::HttpsChannel>(supplier, *settings, files);
    // The file is written once, when Setup is first built, before any download is timed.
    std::ofstream big(server.area() / "big.bin", std::ios::binary);
    std::string block(1 << 20, 'm');
    for (size_t i = 0; i < kBigFile / block.size(); ++i)
      big.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
};

// Built on the first benchmark's first call, before its timed loop, and shared by both benchmarks.
Setup& Shared() {
  static Setup setup;
  return setup;
}

// The same request by the curl program; true when it exited with 0.
bool CurlDownload(Setup& s, const fs::path& out) {
  // The same download as a POST with an empty body over HTTP/1.1, with command, user, password and
  // path in repeated x-mirvo headers; --fail turns an HTTP error status into a non-zero exit.
  std::vector<std::string> args = {"curl",
                                   "-s",
                                   "-S",
                                   "--fail",
                                   "--http1.1",
                                   "--cacert",
                                   s.server.ca_file().string(),
                                   "-X",
                                   "POST",
                                   "--data-binary",
                                   "",
                                   "-H",
                                   "x-mirvo: command=download",
                                   "-H",
                                   "x-mirvo: user=" + s.server.user(),
                                   "-H",
                                   "x-mirvo: pwd=" + s.server.password(),
                                   "-H",
                                   "x-mirvo: par1=/big.bin",
                                   "-o",
                                   out.string(),
                                   s.server.base_url()};
  std::vector<char*> argv;
  // posix_spawnp takes a null-terminated char* array; the pointers refer into args, which must
  // stay alive until the spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Looks curl up on PATH; when the spawn itself fails there is no child to wait for, so it
  // returns false at once.
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // Only a normal exit with status 0 counts; a child killed by a signal also yields false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Download50MbChannelVsCurl(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.server.running()) {
    state.SkipWithError("mirvo-server did not start");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double channel_seconds = 0, curl_seconds = 0;
  // Each iteration times the channel and then curl back to back, so both transfers see the same
  // server and machine state.
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!s.channel->DownloadFile("/big.bin", s.folder / "big.bin")) {
      state.SkipWithError("channel download failed");
      return;
    }
    auto t1 = Clock::now();
    if (!CurlDownload(s, s.folder / "curl.bin")) {
      state.SkipWithError("curl download failed");
      return;
    }
    auto t2 = Clock::now();
    channel_seconds += std::chrono::duration<double>(t1 - t0).count();
    curl_seconds += std::chrono::duration<double>(t2 - t1).count();
  }
  // Total megabytes moved per client: 50 × 3 iterations = 150, so 2 s of channel time reports 75
  // MB/s.
  const double mb =
      static_cast<double>(kBigFile) / (1024.0 * 1024.0) * static_cast<double>(state.iterations());
  state.counters["channel_MBps"] = mb / channel_seconds;
  state.counters["curl_MBps"] = mb / curl_seconds;
  // Above 1 when the channel was faster: 3 s for curl against 2 s for the channel gives 1.5.
  state.counters["ratio"] = curl_seconds / channel_seconds;
}
BENCHMARK(BM_Download50MbChannelVsCurl)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SmallSelectRoundTrips(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.server.running()) {
    state.SkipWithError("mirvo-server did not start");
    return;
  }
  for (auto _ : state) {
    // A fresh table each round, so every select fills an empty table.
    mirvo::tables::MemTable table;
    if (!s.channel->HTTPSSelect(table, "select * from SP_GET_MIRVO_CENY('1001')")) {
      state.SkipWithError("select failed");
      return;
    }
    benchmark::DoNotOptimize(table.TotalRowCount());
  }
  // One item per iteration, so items per second reads as select round trips per second.
  state.SetItemsProcessed(state.iterations());
}
// Real time, because time spent waiting on the loopback connection does not show up as CPU time.
BENCHMARK(BM_SmallSelectRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

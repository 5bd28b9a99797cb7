// Installing a 100,000-item price list from the reference server on a loopback port, as the
// update dialog does it: the customer's profile, the pack's download, its check, the unpack into
// the staging folder beside Data, the swap, and the reload of the configuration, the price list,
// the group tree and the open order. Beside it, in the same run and against the same server, the
// bare download of the same pack by libcurl with the same x-mirvo headers. `ratio` is the
// program's whole update over the bare download. Goal: the whole update under 3 s.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "config/settings_file.h"
#include "demo_fixture.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 100000;

SupplierServerOptions DemoServer() {
  SupplierServerOptions o;
  o.user = "demo";
  o.password = "demo-2026";
  o.rights = {"default=read"};
  return o;
}

class SilentView : public mirvo::update::UpdateView {
 public:
  void ShowStatus(std::string_view) override {}
};

struct Setup {
  SupplierServer server{DemoServer()};
  mirvo::bench::DemoFolders demos{"update"};
  mirvo::bench::SilentPrompts prompts;
  fs::path dir;
  std::string pack;
  std::unique_ptr<mirvo::app::Session> session;
  std::string error;

  Setup() {
    if (!server.running()) {
      error = "mirvo-server did not start: " + server.error();
      return;
    }
    dir = demos.Folder(kItems);
    const auto& files = demos.files();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "Data"))
      names.push_back(e.path().filename().string());
    fs::create_directories(server.area() / "ceniky");
    fs::create_directories(server.area() / "odberatele");
    if (!files.PackFilesToSecureFile(dir / "Data", names, server.area() / "ceniky" / "VO.cen")
             .ok()) {
      error = "the pack could not be written";
      return;
    }
    pack = mirvo::testing::ReadFile(server.area() / "ceniky" / "VO.cen");
    fs::copy_file(dir / "mirvo.adr", server.area() / "odberatele" / "DEMO001.dez");
    mirvo::config::SettingsFile settings(dir / "mirvo.ini");
    (void)settings.WriteString("Setup", "Server", server.base_url());
    (void)settings.WriteString("Setup", "CAFile", server.ca_file().string());
    mirvo::app::SessionOptions options;
    options.folder = dir;
    options.executable = dir / "mirvo";
    session = std::make_unique<mirvo::app::Session>(std::move(options));
    session->AttachPrompts(&prompts);
    if (session->Start() != mirvo::app::StartupResult::Running) error = "the session did not start";
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

size_t CountBody(char*, size_t size, size_t n, void* user) {
  *static_cast<size_t*>(user) += size * n;
  return size * n;
}

// The bare download of the pack on a kept handle; the bytes that arrived.
size_t BareDownload(CURL* curl, const SupplierServer& server) {
  curl_slist* headers = nullptr;
  const std::vector<std::string> lines = {"command=download", "user=" + server.user(),
                                          "pwd=" + server.password(), "par1=/ceniky/VO.cen"};
  for (const std::string& l : lines)
    headers = curl_slist_append(headers, ("x-mirvo: " + l).c_str());
  headers = curl_slist_append(headers, "Expect:");
  size_t bytes = 0;
  curl_easy_setopt(curl, CURLOPT_URL, server.base_url().c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, server.ca_file().c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CountBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  return code == CURLE_OK ? bytes : 0;
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_Update100kItemsProgramVsCurl(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  CURL* curl = curl_easy_init();
  double program_ms = 0, curl_ms = 0;
  int runs = 0;
  for (auto _ : state) {
    SilentView view;
    const auto t0 = Clock::now();
    const mirvo::app::InstallReport report = s.session->updating().Download(view, /*batch=*/true);
    const auto t1 = Clock::now();
    if (report.download.outcome != mirvo::update::DownloadOutcome::Installed) {
      state.SkipWithError(("the update failed: " + report.download.error).c_str());
      break;
    }
    const auto t2 = Clock::now();
    const size_t bytes = BareDownload(curl, s.server);
    const auto t3 = Clock::now();
    if (bytes != s.pack.size()) {
      state.SkipWithError("the bare download failed");
      break;
    }
    ++runs;
    program_ms += Ms(t0, t1);
    curl_ms += Ms(t2, t3);
    state.SetIterationTime(Ms(t0, t1) / 1000.0);
  }
  curl_easy_cleanup(curl);
  if (runs == 0) return;
  state.counters["program_ms"] = program_ms / runs;
  state.counters["curl_ms"] = curl_ms / runs;
  state.counters["ratio"] = program_ms / curl_ms;
  state.counters["pack_bytes"] = static_cast<double>(s.pack.size());
}
BENCHMARK(BM_Update100kItemsProgramVsCurl)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

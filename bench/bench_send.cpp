// Sending a 200-line order to the reference server on a loopback port, end to end as the send
// button does it: the header, the sealed copy and the send journal, the upload as ".$$$", the
// rename to ".obj" (the server's intake stores the order in its database during the rename) and
// the archive copy. Beside it, in the same run and against the same server, the bare transfers:
// a sealed file of the same order uploaded and renamed by libcurl with the same x-mirvo headers,
// on one kept-alive connection. `ratio` is the program's send time over the bare transfers'.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/order_sending.h"
#include "app/scripted_item_entry.h"
#include "app/session.h"
#include "config/settings_file.h"
#include "demo_fixture.h"
#include "order/order_uuid.h"
#include "send/order_transfer.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 200;
constexpr int kSends = 15;

SupplierServerOptions DemoServer() {
  SupplierServerOptions o;
  // The demo supplier's account and its orders folder.
  o.user = "demo";
  o.password = "demo-2026";
  o.rights = {"default=read", "objednavky=drop", "pozadavky=drop", "odpovedi=full"};
  o.more_config = {"[orders]", "folder=objednavky"};
  return o;
}

// How many orders the server's database holds (the server restarts for the look).
int ServerOrders(SupplierServer& server) {
  int status = -1;
  const std::string out = server.RunStopped({"--list-orders"}, status);
  if (status != 0) return -1;
  int count = 0;
  for (char c : out) count += c == '\n';
  return count;
}

struct Setup {
  SupplierServer server{DemoServer()};
  mirvo::bench::DemoFolders demos{"send"};
  mirvo::bench::SilentPrompts prompts;
  fs::path dir;
  std::string order_file;  // `mirvo.ord` with the 200 lines, never sent
  std::unique_ptr<mirvo::app::Session> session;
  int orders_before = 0;
  std::string error;

  Setup() {
    // (The look restarts the server on another port: before the program starts.)
    orders_before = ServerOrders(server);
    if (!server.running() || orders_before < 0) {
      error = "mirvo-server did not start: " + server.error();
      return;
    }
    dir = demos.Folder(600);
    mirvo::config::SettingsFile settings(dir / "mirvo.ini");
    (void)settings.WriteString("Setup", "Server", server.base_url());
    (void)settings.WriteString("Setup", "CAFile", server.ca_file().string());
    mirvo::app::SessionOptions options;
    options.folder = dir;
    options.executable = dir / "mirvo";
    session = std::make_unique<mirvo::app::Session>(std::move(options));
    session->AttachPrompts(&prompts);
    if (session->Start() != mirvo::app::StartupResult::Running) {
      error = "the session did not start";
      return;
    }
    mirvo::app::ScriptedItemEntry dialog(*session, "2", std::nullopt);
    session->AttachItemDialog(&dialog);
    // Items that ask something first (and are refused here) are skipped.
    const uint32_t rows = session->catalog().tables().data.TotalRowCount();
    for (uint32_t row = 0;
         row < rows && session->order().obj().TotalRowCount() < static_cast<size_t>(kLines); ++row)
      (void)session->order().AddDataRow(row);
    session->AttachItemDialog(nullptr);
    if (session->order().obj().TotalRowCount() != static_cast<size_t>(kLines)) {
      error = "the order has " + std::to_string(session->order().obj().TotalRowCount()) +
              " lines, not " + std::to_string(kLines);
      return;
    }
    order_file = mirvo::testing::ReadFile(dir / "mirvo.ord");
  }

  // The open order as it was before any send.
  bool RestoreOrder() {
    mirvo::testing::WriteFile(dir / "mirvo.ord", order_file);
    auto restored = session->working_order().Restore();
    return restored.ok() && *restored &&
           session->order().obj().TotalRowCount() == static_cast<size_t>(kLines);
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

size_t CollectHeader(char* p, size_t size, size_t n, void* user) {
  std::string line(p, size * n);
  if (line.rfind("x-mirvo: status=", 0) == 0 || line.rfind("X-Mirvo: status=", 0) == 0) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    *static_cast<std::string*>(user) = line.substr(16);
  }
  return size * n;
}

size_t DiscardBody(char*, size_t size, size_t n, void*) { return size * n; }

// One POST of the server's protocol on the kept handle; true when it answered status=0.
bool Post(CURL* curl, const SupplierServer& server, const std::vector<std::string>& lines,
          const std::string& body) {
  curl_slist* headers = nullptr;
  for (const std::string& l : lines) headers = curl_slist_append(headers, ("x-mirvo: " + l).c_str());
  headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
  headers = curl_slist_append(headers, "Expect:");
  std::string status;
  curl_easy_setopt(curl, CURLOPT_URL, server.base_url().c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, server.ca_file().c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &status);
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  return code == CURLE_OK && status == "0";
}

// When the send finished its steps: 1 uploaded, 2 renamed, 3 the server has the order.
class StepTimes final : public mirvo::send::TransferSteps {
 public:
  void MarkStep(int step, bool done) override {
    if (done && step >= 1 && step <= 3) at[step] = Clock::now();
  }
  Clock::time_point at[4];
};

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_Send200LinesProgramVsCurl(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  mirvo::app::OrderSending& sending = s.session->sending();
  CURL* curl = curl_easy_init();
  const std::string account[] = {"user=" + s.server.user(), "pwd=" + s.server.password()};
  double program_ms = 0, curl_ms = 0;
  // The program's send in parts: to the confirmed upload, the rename, the rest after it.
  double upload_part_ms = 0, rename_part_ms = 0, after_ms = 0, curl_upload_ms = 0;
  int sent = 0;
  for (auto _ : state) {
    // The program's send of the restored order.
    if (!s.RestoreOrder()) {
      state.SkipWithError("the order could not be restored");
      break;
    }
    StepTimes steps;
    const auto t0 = Clock::now();
    const mirvo::app::SendResult result =
        sending.Send(sending.DefaultChoices(sending.Setup()), &steps);
    const auto t1 = Clock::now();
    if (!result.sent) {
      state.SkipWithError(("the send failed: " + result.reason).c_str());
      break;
    }
    // The same order sealed under a new identity (the server stores each identity once), then
    // its bytes uploaded and renamed bare.
    if (!s.RestoreOrder()) {
      state.SkipWithError("the order could not be restored");
      break;
    }
    s.session->working_order().lists().header.SetValues("UUID_Doklad",
                                                        mirvo::order::NewShortUuid());
    const fs::path sealed = s.dir / "bench-curl.obj";
    if (!s.session->working_order().WriteTo(sealed, true).ok()) {
      state.SkipWithError("the sealed copy could not be written");
      break;
    }
    const std::string bytes = mirvo::testing::ReadFile(sealed);
    const std::string name = "/objednavky/bench-curl-" + std::to_string(sent);
    const auto t2 = Clock::now();
    const bool uploaded = Post(curl, s.server,
                               {"command=upload", account[0], account[1], "par1=" + name + ".$$$",
                                "date=-1"},
                               bytes);
    const auto t2u = Clock::now();
    const bool renamed =
        uploaded && Post(curl, s.server,
                         {"command=rename", account[0], account[1], "par1=" + name + ".$$$",
                          "par2=" + name + ".obj"},
                         {});
    const auto t3 = Clock::now();
    if (!renamed) {
      state.SkipWithError("the bare upload or rename failed");
      break;
    }
    ++sent;
    program_ms += Ms(t0, t1);
    upload_part_ms += Ms(t0, steps.at[1]);
    rename_part_ms += Ms(steps.at[1], steps.at[2]);
    after_ms += Ms(steps.at[3], t1);
    curl_ms += Ms(t2, t3);
    curl_upload_ms += Ms(t2, t2u);
    state.SetIterationTime(Ms(t0, t1) / 1000.0);
  }
  curl_easy_cleanup(curl);
  if (sent == 0) return;
  // Both ways stored every order they sent: the intake's work is in both figures.
  const int stored = ServerOrders(s.server) - s.orders_before;
  if (stored != 2 * sent) {
    state.SkipWithError(("the server stored " + std::to_string(stored) + " orders of " +
                         std::to_string(2 * sent))
                            .c_str());
    return;
  }
  state.counters["program_ms"] = program_ms / sent;
  state.counters["curl_ms"] = curl_ms / sent;
  state.counters["ratio"] = program_ms / curl_ms;
  state.counters["p_to_upload_ms"] = upload_part_ms / sent;
  state.counters["p_rename_ms"] = rename_part_ms / sent;
  state.counters["p_after_ms"] = after_ms / sent;
  state.counters["curl_upload_ms"] = curl_upload_ms / sent;
  state.counters["curl_rename_ms"] = (curl_ms - curl_upload_ms) / sent;
  state.counters["order_bytes"] = static_cast<double>(s.order_file.size());
}
BENCHMARK(BM_Send200LinesProgramVsCurl)
    ->Iterations(kSends)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// mirvo-server under load over HTTPS on a loopback port: 100-byte downloads on kept connections
// from 1, 4, 16 and 64 clients (one libcurl easy handle per client thread), as requests per
// second and the 99th percentile of their latency; and the server's peak memory (VmHWM) while a
// 200 MB file is uploaded and then downloaded four times at once.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/supplier_server.h"

namespace {

namespace fs = std::filesystem;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using Clock = std::chrono::steady_clock;

constexpr auto kRunTime = std::chrono::seconds(4);
constexpr uint64_t kBig = 200ull * 1024 * 1024;

// The connection limit of 512 is above the 64 kept connections of the widest run and the five
// handles of the large-file run; io_threads is passed to the server as it stands.
SupplierServerOptions Options() {
  SupplierServerOptions o;
  // All the clients come from 127.0.0.1.
  o.server_settings = {"max_connections_per_address=512", "io_threads=2"};
  return o;
}

// Built once, on the first call to Shared(), so every benchmark talks to the same server process;
// the 100 bytes of 's' written here are what each Perform(100) below expects to receive.
struct Setup {
  SupplierServer server{Options()};
  Setup() {
    fs::create_directories(server.area() / "Bench");
    std::ofstream(server.area() / "Bench" / "small.bin", std::ios::binary) << std::string(100, 's');
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

// Reads /proc/<pid>/status word by word up to the "VmHWM:" key, whose value is in kB: "VmHWM:
// 51200 kB" gives 52,428,800 bytes. It returns 0 when the file cannot be read or the key is
// absent. The peak covers the server's whole life so far, earlier benchmarks included.
uint64_t ServerPeakBytes(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  uint64_t kb = 0;
  while (in >> key)
    if (key == "VmHWM:" && in >> kb) return kb * 1024;
  return 0;
}

// Processor time the server has used so far (user and system), in seconds.
double ServerCpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The fields after the command's name, which is in parentheses and may hold blanks.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  // Fields 14 (user) and 15 (system) are clock ticks, and the loop stops after 15. Example: 250 +
  // 50 ticks at 100 ticks per second give 3.0 seconds.
  for (int i = 3; rest >> field && i <= 15; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Adds the body bytes to the counter passed as WRITEDATA. Returning size * n tells libcurl that
// all of them were taken.
size_t Discard(char*, size_t size, size_t n, void* user) {
  *static_cast<uint64_t*>(user) += size * n;
  return size * n;
}

// A pattern body made while it is sent.
size_t MakeBody(char* out, size_t size, size_t n, void* user) {
  // libcurl's read callback. It fills at most the offered buffer with 'u' and lowers the count
  // left. With 100 bytes left and a larger buffer it returns 100, then 0, which ends the body.
  auto* left = static_cast<uint64_t*>(user);
  const size_t count = static_cast<size_t>(std::min<uint64_t>(*left, size * n));
  std::fill(out, out + count, 'u');
  *left -= count;
  return count;
}

// One client: an easy handle that keeps its connection, and the headers of its command.
class Client {
 public:
  // The header list is built once and kept for the handle's life. The empty "Expect:" line stops
  // libcurl from sending Expect: 100-continue. The default is an empty POST body. NOSIGNAL lets
  // the handles time out from many threads without signals, and the 600-second limit bounds the
  // 200 MB transfers.
  Client(const SupplierServer& server, const std::string& command, const std::string& par1) {
    for (const std::string& line : {"command=" + command, "user=" + server.user(),
                                    "pwd=" + server.password(), "par1=" + par1})
      headers_ = curl_slist_append(headers_, ("x-mirvo: " + line).c_str());
    headers_ = curl_slist_append(headers_, "Expect:");
    curl_ = curl_easy_init();
    curl_easy_setopt(curl_, CURLOPT_URL, server.base_url().c_str());
    curl_easy_setopt(curl_, CURLOPT_CAINFO, server.ca_file().c_str());
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &received_);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 600L);
  }
  // The handle refers to the header list until it is cleaned up, so the list is freed after it.
  ~Client() {
    curl_easy_cleanup(curl_);
    curl_slist_free_all(headers_);
  }
  // Copying would free the same handle and list twice.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // POSTFIELDS must be cleared, or libcurl keeps sending the empty buffer instead of calling
  // MakeBody. Giving the size up front sends a Content-Length header rather than a chunked body.
  void SendBody(uint64_t size) {
    body_left_ = size;
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, MakeBody);
    curl_easy_setopt(curl_, CURLOPT_READDATA, &body_left_);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
  }
  // True when the server answered 200 with `expected` body bytes.
  bool Perform(uint64_t expected) {
    // Discard only adds, so the count starts from zero on each call. http stays 0 when no response
    // arrives.
    received_ = 0;
    long http = 0;
    const bool ok = curl_easy_perform(curl_) == CURLE_OK;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &http);
    return ok && http == 200 && received_ == expected;
  }

 private:
  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
  uint64_t received_ = 0;
  uint64_t body_left_ = 0;
};

// Each client thread owns its slot of latencies, so no vector is shared between threads. Only the
// failure count is shared, hence the atomic.
void BM_SmallDownloadsOnKeptConnections(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.server.running()) {
    state.SkipWithError("mirvo-server did not start");
    return;
  }
  const auto clients = static_cast<size_t>(state.range(0));
  std::vector<std::vector<double>> latencies(clients);
  std::atomic<int> failures{0};
  double seconds = 0;
  const double cpu_before = ServerCpuSeconds(s.server.pid());
  for (auto _ : state) {
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    const auto end = start + kRunTime;
    // i is captured by value, so each thread writes only latencies[i].
    for (size_t i = 0; i < clients; ++i)
      threads.emplace_back([&, i] {
        Client client(s.server, "download", "/Bench/small.bin");
        if (!client.Perform(100)) ++failures;  // the handshake is not measured
        while (Clock::now() < end) {
          const auto t0 = Clock::now();
          // A failed request is still timed, and it counts in requests_per_s; the failures counter
          // shows how many there were.
          if (!client.Perform(100)) ++failures;
          latencies[i].push_back(
              std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
      });
    for (std::thread& t : threads) t.join();
    // The span includes starting and joining the threads, so it is slightly above kRunTime.
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  // Nearest rank on the sorted samples, using index floor(q * size) capped at the last one. With
  // 1,000 samples, p99 is element 990 and p50 is element 500. With no samples the result is 0.
  const auto at = [&](double q) {
    return all.empty() ? 0.0
                       : all[std::min(all.size() - 1,
                                      static_cast<size_t>(q * static_cast<double>(all.size())))];
  };
  state.counters["requests_per_s"] = static_cast<double>(all.size()) / seconds;
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["failures"] = failures.load();
  // What a request costs the server, whatever else the machine is doing.
  state.counters["server_cpu_us_per_request"] =
      (ServerCpuSeconds(s.server.pid()) - cpu_before) * 1e6 /
      static_cast<double>(std::max<size_t>(all.size(), 1));
}
BENCHMARK(BM_SmallDownloadsOnKeptConnections)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One upload, then four concurrent downloads of the same file on separate handles. The downloads
// start only after the upload has returned, so the whole file is on the server.
void BM_PeakMemoryWith200MbTransfers(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.server.running()) {
    state.SkipWithError("mirvo-server did not start");
    return;
  }
  double upload_seconds = 0, download_seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Client up(s.server, "upload", "/Bench/big.bin");
    up.SendBody(kBig);
    // The upload is expected to answer 200 with an empty body.
    if (!up.Perform(0)) {
      state.SkipWithError("the upload failed");
      return;
    }
    const auto t1 = Clock::now();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&] {
        Client down(s.server, "download", "/Bench/big.bin");
        if (!down.Perform(kBig)) ++failures;
      });
    for (std::thread& t : threads) t.join();
    if (failures > 0) {
      state.SkipWithError("a download failed");
      return;
    }
    upload_seconds += std::chrono::duration<double>(t1 - t0).count();
    download_seconds += std::chrono::duration<double>(Clock::now() - t1).count();
  }
  const double mb = static_cast<double>(kBig) / (1024.0 * 1024.0);
  const auto runs = static_cast<double>(state.iterations());
  state.counters["upload_MBps"] = mb * runs / upload_seconds;
  // Throughput of the four downloads together, over the time until the slowest one ends. 4 × 200
  // MB in 2 s gives 400.
  state.counters["download_MBps_all_4"] = 4 * mb * runs / download_seconds;
  state.counters["server_VmHWM_MB"] =
      static_cast<double>(ServerPeakBytes(s.server.pid())) / (1024.0 * 1024.0);
  // The large file is removed so that it does not stay in the server's area; another run uploads
  // it again.
  fs::remove(s.server.area() / "Bench" / "big.bin");
}
BENCHMARK(BM_PeakMemoryWith200MbTransfers)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// mirvo-server's HTTP layer from outside: header values arrive byte for byte, bad framing and bad
// accounts are answered before any body is read, idle and crawling connections hold nobody up,
// large bodies pass through flat memory, failed logins wait longer each time, and a stop ends the
// server with connections open. Raw sockets send what curl would not.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "supplier/raw_client.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::AnswerValue;
using mirvo::testing::CountFilesUnder;
using mirvo::testing::MemoryOf;
using mirvo::testing::RawClient;
using mirvo::testing::RawResponse;
using mirvo::testing::RequestHead;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kBig = 200 * kMiB;
constexpr uint64_t kMemoryBound = 100 * kMiB;

constexpr const char* kPercentUser = "procento";
constexpr const char* kPercentPassword = "Heslo%41%0A%zz";
constexpr const char* kThrottledUser = "zkouska";
constexpr const char* kThrottledPassword = "Spravne-heslo";

// The bytes of the large bodies, made as they are sent and checked as they arrive.
char PatternByte(uint64_t i) {
  return static_cast<char>((i * 131 + (i >> 12)) & 0xFF);
}

uint32_t PatternCrc(uint64_t size) {
  std::string chunk;
  uLong crc = crc32(0, nullptr, 0);
  for (uint64_t done = 0; done < size; done += chunk.size()) {
    chunk.resize(static_cast<size_t>(std::min<uint64_t>(kMiB, size - done)));
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = PatternByte(done + i);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
  }
  return static_cast<uint32_t>(crc);
}

uint32_t FileCrc(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string chunk(kMiB, '\0');
  uLong crc = crc32(0, nullptr, 0);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(in.gcount()));
  return static_cast<uint32_t>(crc);
}

// One POST through libcurl.
struct Exchange {
  std::vector<std::string> lines;  // the x-mirvo values, UTF-8
  std::string body;
  uint64_t pattern_body = 0;  // when set: a body of this many pattern bytes, made while it is sent
  std::string local_address;  // the client's own loopback address (the server counts per address)
  bool expect_continue = false;
  bool keep_body = true;  // false: the answer's body is only counted and checked
  long timeout_seconds = 120;
};

struct Reply {
  CURLcode curl = CURLE_OK;
  long http = 0;
  std::vector<std::string> values;
  std::string body;
  uint64_t received = 0;
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint64_t sent = 0;

  std::optional<std::string> Value(std::string_view name) const {
    return AnswerValue(values, name);
  }
  int Status() const {
    auto s = Value("status");
    return s ? std::stoi(*s) : -1;
  }
};

struct Transfer {
  const Exchange* exchange;
  Reply* reply;
};

size_t OnBody(char* p, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->reply->received += size * n;
  t->reply->crc = static_cast<uint32_t>(
      crc32(t->reply->crc, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(size * n)));
  if (t->exchange->keep_body) t->reply->body.append(p, size * n);
  return size * n;
}

size_t OnHeader(char* p, size_t size, size_t n, void* user) {
  std::string line(p, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.size() > 8 && text::EqualsIgnoringAsciiCase(line.substr(0, 8), "x-mirvo:")) {
    std::string value = line.substr(8);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    static_cast<Transfer*>(user)->reply->values.push_back(text::Cp1250ToUtf8(value));
  }
  return size * n;
}

size_t OnRead(char* out, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const uint64_t left = t->exchange->pattern_body - t->reply->sent;
  const size_t count = static_cast<size_t>(std::min<uint64_t>(left, size * n));
  for (size_t i = 0; i < count; ++i) out[i] = PatternByte(t->reply->sent + i);
  t->reply->sent += count;
  return count;
}

Reply Post(const SupplierServer& server, const Exchange& x) {
  Reply reply;
  Transfer t{&x, &reply};
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  for (const std::string& line : x.lines)
    headers = curl_slist_append(headers, ("x-mirvo: " + text::Utf8ToCp1250(line)).c_str());
  headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
  headers = curl_slist_append(headers, x.expect_continue ? "Expect: 100-continue" : "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, server.base_url().c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, server.ca_file().c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  if (x.pattern_body > 0) {
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(x.pattern_body));
    // Wait as long as it takes for the server's word on the body.
    curl_easy_setopt(curl, CURLOPT_EXPECT_100_TIMEOUT_MS, 60000L);
  } else {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, x.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(x.body.size()));
  }
  if (!x.local_address.empty()) curl_easy_setopt(curl, CURLOPT_INTERFACE, x.local_address.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, x.timeout_seconds);
  reply.curl = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.http);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

std::vector<std::string> Lines(const std::string& command, const std::string& user,
                               const std::string& pwd, std::vector<std::string> extra = {}) {
  std::vector<std::string> lines = {"command=" + command, "user=" + user, "pwd=" + pwd};
  lines.insert(lines.end(), extra.begin(), extra.end());
  return lines;
}

// Waits (a bounded while) until the server has dropped every temporary file under `dir` and
// the folder has stayed empty for half a second: right after a client went away the server may
// not even have started the file yet, so one empty look proves nothing.
bool NoFilesLeftUnder(const fs::path& dir) {
  int quiet = 0;
  for (int i = 0; i < 200 && quiet < 10; ++i) {
    quiet = CountFilesUnder(dir) == 0 ? quiet + 1 : 0;
    std::this_thread::sleep_for(50ms);
  }
  return quiet >= 10 && CountFilesUnder(dir) == 0;
}

SupplierServerOptions Options() {
  SupplierServerOptions o;
  o.extra_accounts = {{kPercentUser, kPercentPassword}, {kThrottledUser, kThrottledPassword}};
  o.server_settings = {"max_connections_per_address=16",
                       "handshake_timeout=4",
                       "header_timeout=4",
                       "idle_timeout=30",
                       "rate_window=2",
                       "min_bytes_per_second=1024",
                       "login_delay_ms=200",
                       "max_login_delay_ms=1600",
                       "io_threads=2"};
  return o;
}

class EndpointTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::signal(SIGPIPE, SIG_IGN);  // a raw client writing to a connection the server closed
    server_ = new SupplierServer(Options());
    fs::create_directories(server_->area() / "Small");
    (void)text::WriteFileAtomic(server_->area() / "Small" / "s.txt", "malý soubor");
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(server_->Stop(), 0) << server_->Log();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    server_->ClearFaults();
  }
  static Reply Command(const std::string& command, std::vector<std::string> extra,
                       std::string body = {}, std::string local_address = {}) {
    Exchange x;
    x.lines = Lines(command, server_->user(), server_->password(), std::move(extra));
    x.body = std::move(body);
    x.local_address = std::move(local_address);
    return Post(*server_, x);
  }
  static std::vector<std::string> LogLinesWith(const std::string& part) {
    std::vector<std::string> found;
    const std::string log = server_->Log();
    size_t pos = 0;
    while (pos < log.size()) {
      size_t end = log.find('\n', pos);
      if (end == std::string::npos) end = log.size();
      std::string line = log.substr(pos, end - pos);
      if (line.find(part) != std::string::npos) found.push_back(std::move(line));
      pos = end + 1;
    }
    return found;
  }

  static SupplierServer* server_;
};
SupplierServer* EndpointTest::server_ = nullptr;

TEST_F(EndpointTest, PercentSignsInHeaderValuesArriveAsSent) {
  // A password and a file name that a percent decoder would change.
  const std::string name = "/Procenta/a%41 Ž.txt";
  Exchange x;
  x.lines = Lines("upload", kPercentUser, kPercentPassword, {"par1=" + name});
  x.body = "obsah";
  Reply r = Post(*server_, x);
  ASSERT_EQ(r.curl, CURLE_OK);
  EXPECT_EQ(r.Status(), 0);
  EXPECT_EQ(mirvo::testing::ReadFile(server_->area() / "Procenta" / "a%41 Ž.txt"), "obsah");
  EXPECT_FALSE(fs::exists(server_->area() / "Procenta" / "aA Ž.txt"));

  x.lines = Lines("download", kPercentUser, kPercentPassword, {"par1=" + name});
  x.body.clear();
  r = Post(*server_, x);
  EXPECT_EQ(r.Status(), 0);
  EXPECT_EQ(r.body, "obsah");

  // The password as a decoder would have read it is not the password.
  x.lines = Lines("download", kPercentUser, "HesloA%0A%zz", {"par1=" + name});
  x.local_address = "127.0.0.70";
  EXPECT_EQ(Post(*server_, x).Status(), 2);
}

TEST_F(EndpointTest, NothingAClientSendsForgesALogLine) {
  EXPECT_EQ(Command("upload", {"par1=/Log/x%0Aforged%0D%0Aline"}, "x").Status(), 0);
  // A tab passes through a header but not into a name; the log shows it escaped.
  EXPECT_EQ(Command("upload", {"par1=/Log/tab\there"}, "x").Status(), 4);
  const std::string log = server_->Log();
  for (const char* forged : {"\nforged", "\nline", "\n\tforged"})
    EXPECT_EQ(log.find(forged), std::string::npos) << forged;
  EXPECT_EQ(LogLinesWith("par1=/Log/x%0Aforged%0D%0Aline").size(), 1u);
  EXPECT_EQ(LogLinesWith("par1=/Log/tab\\x09here").size(), 1u) << log;
}

TEST_F(EndpointTest, BadFramingIsRefusedBeforeTheBodyAndTheConnectionClosed) {
  const struct {
    std::string what;
    std::vector<std::string> headers;
    std::string body;
    int status;
  } cases[] = {
      {"gzip", {"Content-Encoding: gzip", "Content-Length: 10"}, "\x1f\x8b\x08\x00zzzzzz", 415},
      {"chunked", {"Transfer-Encoding: chunked"}, "5\r\nhello\r\n0\r\n\r\n", 411},
      {"no length", {}, "hello", 411},
      {"abc length", {"Content-Length: abc"}, "hello", 400},
      {"two lengths", {"Content-Length: 5", "Content-Length: 5"}, "hello", 400},
      {"a list of lengths", {"Content-Length: 5, 5"}, "hello", 400},
      {"a signed length", {"Content-Length: +5"}, "hello", 400},
      {"a CR in a value", {"x-mirvo: note=a\rb", "Content-Length: 5"}, "hello", 400},
      {"a huge field", {"X-Big: " + std::string(70000, 'a'), "Content-Length: 5"}, "hello", 431},
      {"too many fields", {}, "hello", 431},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> headers = c.headers;
    if (c.what == "too many fields") {
      for (int i = 0; i < 101; ++i) headers.push_back("X-Filler-" + std::to_string(i) + ": v");
      headers.push_back("Content-Length: 5");
    }
    RawClient client(server_->port());
    ASSERT_TRUE(client.Connect());
    const std::string par1 = "par1=/Framing/" + c.what + ".bin";
    (void)client.Send(RequestHead({"command=upload", "user=" + server_->user(),
                                   "pwd=" + server_->password(), par1},
                                  headers) +
                      c.body);
    const RawResponse r = client.Read();
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_TRUE(r.mirvo.empty());
    EXPECT_EQ(r.connection, "close");
    EXPECT_TRUE(client.WaitForClose(10s));
  }
  EXPECT_EQ(CountFilesUnder(server_->area() / "Framing"), 0u);
  // The server serves on.
  EXPECT_EQ(Command("upload", {"par1=/Framing/after.bin"}, "ok").Status(), 0);
}

TEST_F(EndpointTest, AMillionHeaderFieldsAreCutOffAtTheHeaderLimit) {
  RawClient client(server_->port());
  ASSERT_TRUE(client.Connect());
  std::string batch;
  for (int i = 0; i < 100000; ++i) batch += "a: b\r\n";
  bool all_sent = client.Send("POST /mirvo HTTP/1.1\r\nHost: x\r\n");
  for (int i = 0; i < 10 && all_sent; ++i) all_sent = client.Send(batch);
  const RawResponse r = client.Read();
  EXPECT_EQ(r.status, 431);
  EXPECT_TRUE(client.WaitForClose(10s));
  if (!kSanitized) {
    EXPECT_LT(MemoryOf(server_->pid()).peak, kMemoryBound);
  }
}

TEST_F(EndpointTest, AWrongPasswordIsAnsweredBeforeA200MBBody) {
  RawClient client(server_->port());
  ASSERT_TRUE(client.Connect("127.0.0.71"));
  ASSERT_TRUE(
      client.Send(RequestHead(Lines("upload", server_->user(), "wrong", {"par1=/Big/refused.bin"}),
                              {"Content-Length: " + std::to_string(kBig)})));
  // Not one byte of the body was sent.
  const RawResponse r = client.Read();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Value("status"), "2");
  EXPECT_EQ(r.connection, "close");
  EXPECT_TRUE(client.WaitForClose(10s));

  // A client that waits for the server's word before its body never sends it.
  Exchange x;
  x.lines = Lines("upload", server_->user(), "wrong", {"par1=/Big/refused.bin"});
  x.pattern_body = kBig;
  x.expect_continue = true;
  x.local_address = "127.0.0.72";
  const Reply curl = Post(*server_, x);
  EXPECT_EQ(curl.Status(), 2);
  EXPECT_LT(curl.sent, kBig);
  EXPECT_FALSE(fs::exists(server_->area() / "Big"));
  if (!kSanitized) {
    EXPECT_LT(MemoryOf(server_->pid()).peak, kMemoryBound);
  }
}

TEST_F(EndpointTest, LargeUploadsAndDownloadsPassThroughFlatMemory) {
  if (kSanitized)
    GTEST_SKIP() << "800 MB through the sanitizers takes too long; see the normal run";
  Exchange up;
  up.lines = Lines("upload", server_->user(), server_->password(), {"par1=/Big/big.bin"});
  up.pattern_body = kBig;
  const Reply stored = Post(*server_, up);
  ASSERT_EQ(stored.Status(), 0) << stored.curl;
  const uint32_t crc = PatternCrc(kBig);
  ASSERT_EQ(fs::file_size(server_->area() / "Big" / "big.bin"), kBig);
  EXPECT_EQ(FileCrc(server_->area() / "Big" / "big.bin"), crc);

  std::vector<Reply> downloads(4);
  std::vector<std::thread> threads;
  for (Reply& d : downloads)
    threads.emplace_back([&d] {
      Exchange x;
      x.lines = Lines("download", server_->user(), server_->password(), {"par1=/Big/big.bin"});
      x.keep_body = false;
      d = Post(*server_, x);
    });
  for (std::thread& t : threads) t.join();
  for (const Reply& d : downloads) {
    EXPECT_EQ(d.Status(), 0);
    EXPECT_EQ(d.received, kBig);
    EXPECT_EQ(d.crc, crc);
  }
  EXPECT_LT(MemoryOf(server_->pid()).peak, kMemoryBound);
  fs::remove(server_->area() / "Big" / "big.bin");
}

TEST_F(EndpointTest, AnUploadCutShortLeavesNoFile) {
  {
    RawClient client(server_->port());
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(client.Send(
        RequestHead(Lines("upload", server_->user(), server_->password(), {"par1=/Cut/cut.bin"}),
                    {"Content-Length: " + std::to_string(kMiB)})));
    ASSERT_TRUE(client.Send(std::string(300 * 1024, 'c')));
  }  // closed before the last byte
  EXPECT_TRUE(NoFilesLeftUnder(server_->area() / "Cut"));
  EXPECT_FALSE(fs::exists(server_->area() / "Cut" / "cut.bin"));
}

TEST_F(EndpointTest, IdleAndCrawlingConnectionsHoldNobodyUp) {
  // Every group comes from addresses of its own: the bound per address (16 here) is not what
  // this test is about.
  std::vector<RawClient> idle, handshakes, crawlers;
  for (int i = 0; i < 50; ++i) {
    idle.emplace_back(server_->port());
    ASSERT_TRUE(idle.back().Connect("127.0.0." + std::to_string(11 + i / 10))) << i;
  }
  for (int i = 0; i < 8; ++i) {
    handshakes.emplace_back(server_->port());
    ASSERT_TRUE(handshakes.back().Connect("127.0.0.21", false));
  }
  const std::string upload_head =
      RequestHead(Lines("upload", server_->user(), server_->password(), {"par1=/Crawl/c.bin"}),
                  {"Content-Length: 1000"});
  for (int i = 0; i < 8; ++i) {
    crawlers.emplace_back(server_->port());
    ASSERT_TRUE(crawlers.back().Connect("127.0.0.22"));
  }
  // Four crawl through their headers, four (with a good account) through their bodies.
  for (int i = 4; i < 8; ++i) ASSERT_TRUE(crawlers[static_cast<size_t>(i)].Send(upload_head));
  std::atomic<bool> stop{false};
  std::thread crawl([&] {
    for (size_t step = 0; step < 60 && !stop; ++step) {
      for (size_t i = 0; i < crawlers.size(); ++i)
        (void)crawlers[i].Send(i < 4 ? upload_head.substr(step, 1) : std::string("x"));
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(100ms);
    }
  });

  // A ninth client is answered while all of them hang on.
  Exchange x;
  x.lines = Lines("download", server_->user(), server_->password(), {"par1=/Small/s.txt"});
  x.timeout_seconds = 5;
  const Reply r = Post(*server_, x);
  EXPECT_EQ(r.curl, CURLE_OK);
  EXPECT_EQ(r.Status(), 0);
  EXPECT_EQ(r.body, "malý soubor");

  // The unfinished handshakes and the crawlers are cut off (after 4 s, and for bodies below
  // 1 KB/s over 2 s); the idle ones are still there.
  for (RawClient& c : handshakes) EXPECT_TRUE(c.WaitForClose(20s));
  for (RawClient& c : crawlers) EXPECT_TRUE(c.WaitForClose(20s));
  stop = true;
  crawl.join();
  EXPECT_TRUE(NoFilesLeftUnder(server_->area() / "Crawl"));
  EXPECT_FALSE(idle.front().WaitForClose(100ms));
}

TEST_F(EndpointTest, OneAddressGetsOnlyItsShareOfConnections) {
  std::vector<RawClient> mine;
  for (int i = 0; i < 16; ++i) {
    mine.emplace_back(server_->port());
    ASSERT_TRUE(mine.back().Connect("127.0.0.41", false));
  }
  // The seventeenth is closed at once: its handshake fails (a place would have waited 4 s).
  RawClient extra(server_->port());
  EXPECT_FALSE(extra.Connect("127.0.0.41", true));
  // Another address is served.
  EXPECT_EQ(Command("download", {"par1=/Small/s.txt"}, {}, "127.0.0.42").Status(), 0);
  // A place given back can be taken again.
  mine.front().Close();
  bool taken = false;
  for (int i = 0; i < 50 && !taken; ++i) {
    RawClient again(server_->port());
    taken = again.Connect("127.0.0.41", true);
    if (!taken) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(taken);
}

TEST_F(EndpointTest, AFaultDelayHoldsOnlyItsOwnAnswers) {
  ASSERT_TRUE(text::WriteFileAtomic(server_->area() / "Small" / "d.txt", "d"));
  // More delayed answers than the server has threads: none of them may hold one.
  FaultCounts f;
  f.delay = 4;
  f.delay_ms = 5000;
  f.command = "download";
  server_->SetFaults(f);
  std::atomic<int> delayed_done{0};
  std::vector<std::thread> delayed;
  for (int i = 0; i < 4; ++i)
    delayed.emplace_back([&] {
      if (Command("download", {"par1=/Small/d.txt"}).Status() == 0) ++delayed_done;
    });
  for (int i = 0; i < 200 && server_->Faults().delay > 0; ++i) std::this_thread::sleep_for(25ms);
  ASSERT_EQ(server_->Faults().delay, 0);
  EXPECT_EQ(Command("upload", {"par1=/Small/quick.txt"}, "q").Status(), 0);
  EXPECT_EQ(delayed_done.load(), 0);  // answered while all the delayed ones still wait
  for (std::thread& t : delayed) t.join();
  EXPECT_EQ(delayed_done.load(), 4);
}

// The waits the log shows for one user's requests, in order (0 for none).
std::vector<long> WaitsInLog(const std::vector<std::string>& lines) {
  std::vector<long> waits;
  const std::regex wait(" wait=([0-9]+)ms ");
  for (const std::string& line : lines) {
    std::smatch m;
    waits.push_back(std::regex_search(line, m, wait) ? std::stol(m[1]) : 0);
  }
  return waits;
}

TEST_F(EndpointTest, FailedLoginsWaitLongerEachTimeAndASuccessEndsIt) {
  // Each user from an address of its own, so that the address's record is theirs too.
  const struct {
    std::string user;
    std::string address;
  } users[] = {{kThrottledUser, "127.0.0.60"}, {"nikdo", "127.0.0.61"}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.user);
    Exchange x;
    x.local_address = u.address;
    x.lines = Lines("delete", u.user, "wrong", {"par1=/Nic/nic"});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Post(*server_, x).Status(), 2);
    const std::vector<long> waits = WaitsInLog(LogLinesWith("user=" + u.user + " "));
    ASSERT_EQ(waits.size(), 4u);
    // The first failure waits for nothing, each later one longer than the one before, and
    // never longer than its delay (200, 400, 800 ms).
    EXPECT_EQ(waits[0], 0);
    for (size_t i = 1; i < waits.size(); ++i) {
      EXPECT_GT(waits[i], waits[i - 1]) << i;
      EXPECT_LE(waits[i], 200L << (i - 1)) << i;
    }
  }
  // The right password, after its wait, gets in; the next mistake starts from the beginning.
  Exchange x;
  x.local_address = "127.0.0.60";
  x.lines = Lines("delete", kThrottledUser, kThrottledPassword, {"par1=/Nic/nic"});
  EXPECT_EQ(Post(*server_, x).Status(), 3);  // logged in; there is no such file
  x.lines = Lines("delete", kThrottledUser, "wrong", {"par1=/Nic/nic"});
  EXPECT_EQ(Post(*server_, x).Status(), 2);
  const std::vector<long> waits =
      WaitsInLog(LogLinesWith("user=" + std::string(kThrottledUser) + " "));
  ASSERT_EQ(waits.size(), 6u);
  EXPECT_GT(waits[4], 0);  // the success waited its turn
  EXPECT_EQ(waits[5], 0);  // and cleared the record
}

TEST(EndpointStop, SigtermEndsTheServerWithConnectionsOpen) {
  ::signal(SIGPIPE, SIG_IGN);
  SupplierServer server(Options());
  ASSERT_TRUE(server.running()) << server.error();
  {
    std::ofstream big(server.area() / "big.bin", std::ios::binary);
    const std::string block(kMiB, 'b');
    for (int i = 0; i < 64; ++i)
      big.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  std::vector<RawClient> idle;
  for (int i = 0; i < 5; ++i) {
    idle.emplace_back(server.port());
    ASSERT_TRUE(idle.back().Connect());
  }
  // An upload half sent.
  RawClient upload(server.port());
  ASSERT_TRUE(upload.Connect("127.0.0.2"));
  ASSERT_TRUE(upload.Send(
      RequestHead(Lines("upload", server.user(), server.password(), {"par1=/Half/h.bin"}),
                  {"Content-Length: " + std::to_string(10 * kMiB)})));
  ASSERT_TRUE(upload.Send(std::string(kMiB, 'h')));
  // A download that its client stopped reading.
  RawClient download(server.port());
  ASSERT_TRUE(download.Connect("127.0.0.3"));
  ASSERT_TRUE(download.Send(
      RequestHead(Lines("download", server.user(), server.password(), {"par1=/big.bin"}),
                  {"Content-Length: 0"})));
  for (int i = 0; i < 200 && !fs::exists(server.area() / "Half"); ++i)
    std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(200ms);  // the download has begun and fills its buffers

  const std::chrono::milliseconds patience = kSanitized ? 30s : 5s;
  EXPECT_EQ(server.Stop(patience), 0) << server.Log();
  // The unfinished upload went with its connection.
  EXPECT_EQ(CountFilesUnder(server.area() / "Half"), 0u);
}

}  // namespace
}  // namespace mirvo::supplier

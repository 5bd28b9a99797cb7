#include "channel/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace mirvo::channel {
namespace {

// The start of an error body is kept for the user's message; the rest is dropped.
constexpr size_t kErrorBodyLimit = 64 * 1024;
// Header lines of one answer beyond this are dropped (a server that floods headers).
constexpr size_t kHeaderBytesLimit = 256 * 1024;
// libcurl's receive buffer; larger than its default for large downloads.
constexpr long kBufferSize = 256 * 1024;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const HttpExchange* exchange = nullptr;
  HttpOutcome* outcome = nullptr;
  CURL* handle = nullptr;
  size_t header_bytes = 0;
  bool status_known = false;
  long status = 0;
  bool headers_done = false;  // the empty line that ends the header section arrived
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    // A new answer (after a proxy's CONNECT answer or a 100 Continue): start afresh.
    t->outcome->headers.clear();
    t->outcome->reason.clear();
    t->header_bytes = 0;
    t->status_known = false;
    t->headers_done = false;
    const size_t code = line.find(' ');
    if (code != std::string_view::npos) {
      const size_t reason = line.find(' ', code + 1);
      if (reason != std::string_view::npos)
        t->outcome->reason = std::string(line.substr(reason + 1));
    }
    return n;
  }
  if (line.empty()) {
    t->headers_done = true;
    return n;
  }
  t->header_bytes += line.size();
  if (t->header_bytes <= kHeaderBytesLimit) t->outcome->headers.emplace_back(line);
  return n;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!t->status_known) {
    curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &t->status);
    t->status_known = true;
  }
  if (t->status == 200) {
    if (t->exchange->on_body && !t->exchange->on_body(std::string_view(data, n))) {
      t->outcome->body_refused = true;
      return 0;  // a short count stops the transfer
    }
    return n;
  }
  std::string& keep = t->outcome->error_body;
  if (keep.size() < kErrorBodyLimit) keep.append(data, std::min(n, kErrorBodyLimit - keep.size()));
  return n;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  auto* body = static_cast<BodySource*>(user);
  const auto got = body->Read(buffer, size * count);
  return got ? *got : CURL_READFUNC_ABORT;
}

int OnSeek(void* user, curl_off_t offset, int origin) {
  auto* body = static_cast<BodySource*>(user);
  // libcurl only ever goes back to the start of a body it has to send again.
  if (offset == 0 && origin == SEEK_SET && body->Rewind()) return CURL_SEEKFUNC_OK;
  return CURL_SEEKFUNC_CANTSEEK;
}

int OnProgress(void* user, curl_off_t dl_total, curl_off_t dl_now, curl_off_t ul_total,
               curl_off_t ul_now) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->exchange->on_progress) return 0;
  auto u = [](curl_off_t v) { return v > 0 ? static_cast<uint64_t>(v) : uint64_t{0}; };
  if (!t->exchange->on_progress(u(dl_total), u(dl_now), u(ul_total), u(ul_now))) {
    t->outcome->aborted = true;
    return 1;
  }
  return 0;
}

const char* SchemeOf(ProxyKind kind) {
  switch (kind) {
    case ProxyKind::Http:
      return "http";
    case ProxyKind::Socks5:
      return "socks5h";
    case ProxyKind::Socks4:
      return "socks4";
    case ProxyKind::Socks4a:
      return "socks4a";
    default:
      return nullptr;
  }
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool Add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next == nullptr) return false;
    list = next;
    return true;
  }
};

}  // namespace

std::optional<size_t> StringBody::Read(char* buffer, size_t n) {
  const size_t take = std::min(n, bytes_.size() - pos_);
  std::memcpy(buffer, bytes_.data() + pos_, take);
  pos_ += take;
  return take;
}

Result<std::unique_ptr<FileBody>> FileBody::Open(const fs::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr)
    return Result<std::unique_ptr<FileBody>>::Error("Soubor nelze otevřít: " + file.string());
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  if (ec) {
    std::fclose(f);
    return Result<std::unique_ptr<FileBody>>::Error("Soubor nelze číst: " + file.string());
  }
  return std::unique_ptr<FileBody>(new FileBody(f, size));
}

FileBody::~FileBody() {
  std::fclose(file_);
}

std::optional<size_t> FileBody::Read(char* buffer, size_t n) {
  const size_t got = std::fread(buffer, 1, n, file_);
  if (got < n && std::ferror(file_) != 0) return std::nullopt;
  return got;
}

bool FileBody::Rewind() {
  std::clearerr(file_);
  return std::fseek(file_, 0, SEEK_SET) == 0;
}

std::string ProxyAddress(const ProxyRoute& route) {
  const char* scheme = SchemeOf(route.kind);
  if (scheme == nullptr) return {};
  std::string host = route.host;
  // A scheme typed in front of the host would override the type chosen in the settings.
  if (const size_t sep = host.find("://"); sep != std::string::npos) host = host.substr(sep + 3);
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (host.empty()) return {};
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  std::string address = std::string(scheme) + "://" + host;
  if (route.port > 0) address += ":" + std::to_string(route.port);
  return address;
}

HttpClient::HttpClient() {
  GlobalInit();
}

HttpClient::~HttpClient() {
  Release();
}

void HttpClient::Release() {
  if (shared_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(shared_));
  shared_ = nullptr;
}

HttpOutcome HttpClient::Post(const HttpExchange& x) {
  HttpOutcome outcome;
  CURL* handle = nullptr;
  if (x.keep_alive) {
    if (shared_ == nullptr) shared_ = curl_easy_init();
    handle = static_cast<CURL*>(shared_);
    // Options start afresh; the connection cache of the handle stays.
    if (handle != nullptr) curl_easy_reset(handle);
  } else {
    handle = curl_easy_init();
  }
  if (handle == nullptr) {
    outcome.code = CURLE_OUT_OF_MEMORY;
    outcome.error_text = "HTTP klienta nelze vytvořit.";
    return outcome;
  }

  Transfer t;
  t.exchange = &x;
  t.outcome = &outcome;
  t.handle = handle;
  char error_buffer[CURL_ERROR_SIZE] = {0};

  HeaderList headers;
  bool ok = true;
  for (const std::string& line : x.headers) ok = ok && headers.Add(line);
  ok = ok && headers.Add("Content-Type: application/octet-stream");
  // The body goes at once; waiting for "100 Continue" only costs a round trip.
  ok = ok && headers.Add("Expect:");
  if (!x.keep_alive) ok = ok && headers.Add("Connection: close");

  auto set = [&](CURLoption option, auto value) {
    if (curl_easy_setopt(handle, option, value) != CURLE_OK) ok = false;
  };
  set(CURLOPT_URL, x.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  // An address without a scheme (the prefix completion can be switched off) goes over TLS: only
  // an explicit "http://" travels in clear, and only that one is sealed by the channel.
  set(CURLOPT_DEFAULT_PROTOCOL, "https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, error_buffer);
  set(CURLOPT_USERAGENT, "MirvoClient");
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_HTTPHEADER, headers.list);
  set(CURLOPT_POST, 1L);
  set(CURLOPT_BUFFERSIZE, kBufferSize);
  set(CURLOPT_FORBID_REUSE, x.keep_alive ? 0L : 1L);
  set(CURLOPT_FRESH_CONNECT, x.fresh_connection ? 1L : 0L);
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  if (x.body != nullptr) {
    if (!x.body->Rewind()) ok = false;
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(x.body->Size()));
    set(CURLOPT_READFUNCTION, OnRead);
    set(CURLOPT_READDATA, x.body);
    set(CURLOPT_SEEKFUNCTION, OnSeek);
    set(CURLOPT_SEEKDATA, x.body);
  } else {
    set(CURLOPT_POSTFIELDS, "");
    set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
  }
  set(CURLOPT_HEADERFUNCTION, OnHeader);
  set(CURLOPT_HEADERDATA, &t);
  set(CURLOPT_WRITEFUNCTION, OnWrite);
  set(CURLOPT_WRITEDATA, &t);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, OnProgress);
  set(CURLOPT_XFERINFODATA, &t);

  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(x.timeouts.connect.count()));
  set(CURLOPT_LOW_SPEED_LIMIT, x.timeouts.low_speed_limit);
  set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(x.timeouts.low_speed_time.count()));

  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string ca_file = x.ca_file.string();
  if (!ca_file.empty()) {
    // The named file and the system's hashed certificate folder are both searched, so a
    // supplier's own authority is trusted without dropping the public ones.
    set(CURLOPT_CAINFO, ca_file.c_str());
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info != nullptr && info->capath != nullptr) set(CURLOPT_CAPATH, info->capath);
  }

  const std::string proxy = ProxyAddress(x.proxy);
  switch (x.proxy.kind) {
    case ProxyKind::Environment:
      break;
    case ProxyKind::None:
      set(CURLOPT_PROXY, "");
      set(CURLOPT_NOPROXY, "*");
      break;
    default:
      if (proxy.empty()) {
        set(CURLOPT_PROXY, "");
        set(CURLOPT_NOPROXY, "*");
      } else {
        set(CURLOPT_PROXY, proxy.c_str());
        // The chosen proxy carries every request; the environment's exceptions do not apply.
        set(CURLOPT_NOPROXY, "");
      }
      break;
  }
  if (x.proxy.user) set(CURLOPT_PROXYUSERNAME, x.proxy.user->c_str());
  if (x.proxy.password) set(CURLOPT_PROXYPASSWORD, x.proxy.password->c_str());
  if (x.proxy.user || x.proxy.password) set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));

  CURLcode rc = CURLE_FAILED_INIT;
  if (ok) {
    rc = curl_easy_perform(handle);
  } else {
    std::snprintf(error_buffer, sizeof error_buffer, "%s", "nastavení HTTP klienta selhalo");
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.status);
  curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &outcome.proxy_status);
  outcome.code = static_cast<int>(rc);
  outcome.transferred = rc == CURLE_OK;
  if (outcome.transferred && !t.headers_done) {
    // The connection closed inside the header section: not an answer, whatever came before.
    outcome.transferred = false;
    std::snprintf(error_buffer, sizeof error_buffer, "%s",
                  "odpověď serveru skončila uprostřed hlavičky");
    rc = CURLE_RECV_ERROR;
    outcome.code = static_cast<int>(rc);
  }
  if (!outcome.transferred)
    outcome.error_text = error_buffer[0] != 0 ? error_buffer : curl_easy_strerror(rc);
  // The handle must not keep pointers into this call's data.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);

  if (!x.keep_alive) {
    curl_easy_cleanup(handle);
    // A plain request ends the kept client as well: the next https request starts a new one.
    Release();
  }
  return outcome;
}

}  // namespace mirvo::channel

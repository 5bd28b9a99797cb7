#include "channel/curl_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "text/cp1250.h"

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

// Sets options on one handle and remembers whether any of them was refused.
class OptionSetter {
 public:
  explicit OptionSetter(CURL* handle) : handle_(handle) {}
  template <typename T>
  void operator()(CURLoption option, T value) {
    if (curl_easy_setopt(handle_, option, value) != CURLE_OK) ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  CURL* handle_;
  bool ok_ = true;
};

bool AddHeaderLines(const HttpExchange& x, HeaderList& headers) {
  bool ok = true;
  for (const std::string& line : x.headers) ok = ok && headers.Add(line);
  ok = ok && headers.Add("Content-Type: application/octet-stream");
  // The body goes at once; waiting for "100 Continue" only costs a round trip.
  ok = ok && headers.Add("Expect:");
  if (!x.keep_alive) ok = ok && headers.Add("Connection: close");
  return ok;
}

void SetRequest(OptionSetter& set, const HttpExchange& x, curl_slist* headers, char* error_buffer) {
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
  set(CURLOPT_HTTPHEADER, headers);
  set(CURLOPT_POST, 1L);
  set(CURLOPT_BUFFERSIZE, kBufferSize);
  set(CURLOPT_FORBID_REUSE, x.keep_alive ? 0L : 1L);
  set(CURLOPT_FRESH_CONNECT, x.fresh_connection ? 1L : 0L);
  set(CURLOPT_TCP_KEEPALIVE, 1L);
}

// False when the body cannot go back to its start.
bool SetBody(OptionSetter& set, BodySource* body) {
  if (body == nullptr) {
    set(CURLOPT_POSTFIELDS, "");
    set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
    return true;
  }
  const bool rewound = body->Rewind();
  set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->Size()));
  set(CURLOPT_READFUNCTION, OnRead);
  set(CURLOPT_READDATA, body);
  set(CURLOPT_SEEKFUNCTION, OnSeek);
  set(CURLOPT_SEEKDATA, body);
  return rewound;
}

void SetCallbacks(OptionSetter& set, Transfer& t) {
  set(CURLOPT_HEADERFUNCTION, OnHeader);
  set(CURLOPT_HEADERDATA, &t);
  set(CURLOPT_WRITEFUNCTION, OnWrite);
  set(CURLOPT_WRITEDATA, &t);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, OnProgress);
  set(CURLOPT_XFERINFODATA, &t);
}

void SetTimeouts(OptionSetter& set, const Timeouts& timeouts) {
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  set(CURLOPT_LOW_SPEED_LIMIT, timeouts.low_speed_limit);
  set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.low_speed_time.count()));
}

void SetTls(OptionSetter& set, const fs::path& ca_file) {
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string name = ca_file.string();
  if (name.empty()) return;
  // The named file and the system's hashed certificate folder are both searched, so a
  // supplier's own authority is trusted without dropping the public ones. (libcurl copies the
  // texts it is given.)
  set(CURLOPT_CAINFO, name.c_str());
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info != nullptr && info->capath != nullptr) set(CURLOPT_CAPATH, info->capath);
}

void SetProxy(OptionSetter& set, const ProxyRoute& route) {
  const std::string proxy = ProxyAddress(route);
  if (route.kind != ProxyKind::Environment) {
    if (proxy.empty()) {
      set(CURLOPT_PROXY, "");
      set(CURLOPT_NOPROXY, "*");
    } else {
      set(CURLOPT_PROXY, proxy.c_str());
      // The chosen proxy carries every request; the environment's exceptions do not apply.
      set(CURLOPT_NOPROXY, "");
    }
  }
  if (route.user) set(CURLOPT_PROXYUSERNAME, route.user->c_str());
  if (route.password) set(CURLOPT_PROXYPASSWORD, route.password->c_str());
  if (route.user || route.password) set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
}

// Runs the transfer when every option was taken and fills the outcome's status and result.
void Perform(CURL* handle, bool ready, const Transfer& t, const char* error_buffer,
             HttpOutcome& outcome) {
  CURLcode rc = CURLE_FAILED_INIT;
  const char* own_text = nullptr;  // a failure this transport finds itself, said in UTF-8
  if (ready) {
    rc = curl_easy_perform(handle);
  } else {
    own_text = "nastavení HTTP klienta selhalo";
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.status);
  curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &outcome.proxy_status);
  outcome.code = static_cast<int>(rc);
  outcome.transferred = rc == CURLE_OK;
  if (outcome.transferred && !t.headers_done) {
    // The connection closed inside the header section: not an answer, whatever came before.
    outcome.transferred = false;
    own_text = "odpověď serveru skončila uprostřed hlavičky";
    outcome.code = static_cast<int>(CURLE_RECV_ERROR);
  }
  if (outcome.transferred) return;
  // libcurl's texts are ASCII, except where they quote what the server sent, and that is
  // Windows-1250 on this wire.
  outcome.error_text =
      own_text != nullptr
          ? std::string(own_text)
          : text::Cp1250ToUtf8(error_buffer[0] != 0 ? error_buffer : curl_easy_strerror(rc));
}

}  // namespace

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

CurlTransport::CurlTransport() {
  GlobalInit();
}

CurlTransport::~CurlTransport() {
  Release();
}

void CurlTransport::Release() {
  if (shared_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(shared_));
  shared_ = nullptr;
}

// The kept handle for a keep-alive request, else a handle of the request's own; null when
// libcurl cannot make one.
void* CurlTransport::HandleFor(const HttpExchange& x) {
  if (!x.keep_alive) return curl_easy_init();
  if (shared_ == nullptr) shared_ = curl_easy_init();
  // Options start afresh; the connection cache of the handle stays.
  if (shared_ != nullptr) curl_easy_reset(static_cast<CURL*>(shared_));
  return shared_;
}

HttpOutcome CurlTransport::Post(const HttpExchange& x) {
  HttpOutcome outcome;
  CURL* handle = static_cast<CURL*>(HandleFor(x));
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
  const bool headers_ok = AddHeaderLines(x, headers);

  OptionSetter set(handle);
  SetRequest(set, x, headers.list, error_buffer);
  const bool body_ok = SetBody(set, x.body);
  SetCallbacks(set, t);
  SetTimeouts(set, x.timeouts);
  SetTls(set, x.ca_file);
  SetProxy(set, x.proxy);
  Perform(handle, headers_ok && body_ok && set.ok(), t, error_buffer, outcome);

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

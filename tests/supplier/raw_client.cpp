// The raw client: a blocking socket with time-outs, OpenSSL on top when asked.
#include "supplier/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <utility>

#include "text/ascii.h"
#include "text/cp1250.h"

namespace mirvo::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Builds one client context on the first call and hands the same one to every client after that.
// Certificate checking is switched off, so the handshake succeeds whatever certificate the server
// shows.
SSL_CTX* ClientContext() {
  // The tests look at the server's HTTP layer, not at its certificate.
  static SSL_CTX* ctx = [] {
    SSL_CTX* c = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
    return c;
  }();
  return ctx;
}

// Clamped to at least 1 ms because a zero SO_RCVTIMEO means waiting forever. A deadline already
// past therefore still gives a 1 ms wait. Example: 1500 ms gives tv_sec 1 and tv_usec 500000.
void SetReceiveTimeout(int fd, std::chrono::milliseconds timeout) {
  const auto ms = std::max<long>(1, static_cast<long>(timeout.count()));
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Zero or negative once the deadline has passed; SetReceiveTimeout turns that into 1 ms.
std::chrono::milliseconds Left(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace

// The first matching value wins. The '=' must follow the name directly, so "user" does not match
// "username=x". "name=" gives an empty string, and a missing name gives nullopt.
std::optional<std::string> AnswerValue(const std::vector<std::string>& values,
                                       std::string_view name) {
  for (const std::string& v : values)
    if (v.size() > name.size() && v.compare(0, name.size(), name) == 0 && v[name.size()] == '=')
      return v.substr(name.size() + 1);
  return std::nullopt;
}

// Takes over the socket and the TLS session and leaves `other` with -1 and nullptr, so its
// destructor closes nothing.
RawClient::RawClient(RawClient&& other) noexcept
    : port_(other.port_),
      tls_(other.tls_),
      fd_(std::exchange(other.fd_, -1)),
      ssl_(std::exchange(other.ssl_, nullptr)),
      pending_(std::move(other.pending_)) {}

// Binding to `local_address` first makes the connection come from that loopback address. On a
// failed bind or connect the socket stays open until Close.
bool RawClient::Connect(const std::string& local_address, bool handshake) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, local_address.c_str(), &local.sin_addr);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<uint16_t>(port_));
  inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) return false;
  const int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Without a handshake `ssl_` stays null, so Send and Receive use the plain socket.
  if (!tls_ || !handshake) return true;
  // Bounds a handshake that stalls to 20 s instead of blocking for good.
  SetReceiveTimeout(fd_, std::chrono::seconds(20));
  ssl_ = SSL_new(ClientContext());
  SSL_set_fd(ssl_, fd_);
  return SSL_connect(ssl_) == 1;
}

bool RawClient::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    long n = 0;
    if (ssl_ != nullptr) {
      // SSL_write takes an int length, so the data goes in chunks of at most 1 MiB until all of it
      // is written.
      n = SSL_write(ssl_, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)));
    } else {
      // MSG_NOSIGNAL turns writing to a closed peer into an error return, and so into false,
      // instead of a SIGPIPE.
      n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

long RawClient::Receive(char* out, size_t size, std::chrono::milliseconds timeout) {
  if (fd_ < 0) return -1;
  SetReceiveTimeout(fd_, timeout);
  // Cleared so that the SSL_ERROR_SYSCALL check reads this call's errno.
  errno = 0;
  if (ssl_ != nullptr) {
    const int n = SSL_read(ssl_, out, static_cast<int>(size));
    if (n > 0) return n;
    const int error = SSL_get_error(ssl_, n);
    const bool timed_out =
        error == SSL_ERROR_WANT_READ ||
        (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK));
    return timed_out ? -1 : 0;
  }
  const ssize_t n = ::recv(fd_, out, size, 0);
  if (n >= 0) return static_cast<long>(n);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : 0;
}

RawResponse RawClient::Read(std::chrono::milliseconds timeout) {
  RawResponse r;
  const auto deadline = Clock::now() + timeout;
  std::string data = std::move(pending_);
  pending_.clear();
  char buf[16384];
  size_t head_end = std::string::npos;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const long n = Receive(buf, sizeof buf, Left(deadline));
    // With no complete header before the deadline or the close, the answer keeps status 0.
    if (n <= 0) return r;
    data.append(buf, static_cast<size_t>(n));
  }
  const std::string head = data.substr(0, head_end);
  std::string rest = data.substr(head_end + 4);
  if (head.size() < 12 || !head.starts_with("HTTP/1.")) return r;
  // In "HTTP/1.1 200 OK" the code starts at offset 9. The length check of 12 ensures all three
  // digits are there.
  r.status = std::atoi(head.c_str() + 9);
  size_t length = 0;
  size_t pos = head.find("\r\n");
  while (pos != std::string::npos && pos < head.size()) {
    const size_t next = head.find("\r\n", pos + 2);
    const std::string line =
        head.substr(pos + 2, (next == std::string::npos ? head.size() : next) - pos - 2);
    pos = next;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view name(line.data(), colon);
    const std::string value(text::TrimAsciiBlanks(std::string_view(line).substr(colon + 1)));
    if (text::EqualsIgnoringAsciiCase(name, "x-mirvo"))
      r.mirvo.push_back(text::Cp1250ToUtf8(value));
    if (text::EqualsIgnoringAsciiCase(name, "content-length"))
      length = static_cast<size_t>(std::atoll(value.c_str()));
    if (text::EqualsIgnoringAsciiCase(name, "connection")) r.connection = value;
  }
  // With no Content-Length the length is 0 and the body is empty. A time-out or close leaves the
  // body short, holding whatever arrived.
  while (rest.size() < length) {
    const long n = Receive(buf, sizeof buf, Left(deadline));
    if (n <= 0) break;
    rest.append(buf, static_cast<size_t>(n));
  }
  r.body = rest.substr(0, length);
  // Bytes of a following answer are kept for the next Read.
  if (rest.size() > length) pending_ = rest.substr(length);
  return r;
}

bool RawClient::WaitForClose(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  char buf[16384];
  // Time-outs (-1) and incoming data keep the loop going until the deadline; only 0, a close or a
  // reset, ends it early.
  while (Left(deadline).count() > 0) {
    const long n = Receive(buf, sizeof buf, Left(deadline));
    if (n == 0) return true;
  }
  return false;
}

void RawClient::Close() {
  // Both handles are reset, so a second Close or the destructor releases nothing twice.
  if (ssl_ != nullptr) SSL_free(ssl_);
  ssl_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Adds no Content-Length; a caller sending a body passes it in `extra_headers`.
std::string RequestHead(const std::vector<std::string>& mirvo_lines,
                        const std::vector<std::string>& extra_headers) {
  std::string head = "POST /mirvo HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const std::string& line : mirvo_lines)
    head += "x-mirvo: " + text::Utf8ToCp1250(line) + "\r\n";
  for (const std::string& line : extra_headers) head += line + "\r\n";
  return head + "\r\n";
}

// The values in /proc are in kB, so each is multiplied by 1024. An unreadable file leaves both
// values 0.
ProcessMemory MemoryOf(int pid) {
  ProcessMemory m;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  uint64_t kb = 0;
  std::string unit;
  while (in >> key) {
    if (key == "VmHWM:" && in >> kb >> unit) m.peak = kb * 1024;
    if (key == "VmRSS:" && in >> kb >> unit) m.current = kb * 1024;
  }
  return m;
}

}  // namespace mirvo::testing

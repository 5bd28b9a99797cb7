// The HTTP side of the server on cpp-httplib.
#include "supplier/http_server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "securefile/lines.h"
#include "text/cp1250.h"

namespace mirvo::supplier {
namespace {

constexpr const char* kHeader = "x-mirvo";

int PortOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

// cpp-httplib does not hand the connection to a handler. To drop one on purpose, find the socket
// by its two ports and shut it down; the library then fails to write the answer and closes it.
void DropConnection(int local_port, int remote_port) {
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  const int max_fd = static_cast<int>(std::min<rlim_t>(lim.rlim_cur, 65536));
  for (int fd = 3; fd < max_fd; ++fd) {
    sockaddr_storage local{}, peer{};
    socklen_t ll = sizeof local, pl = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
    if (PortOf(local) == local_port && PortOf(peer) == remote_port) {
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

// A value as it may stand in a header: Windows-1250 bytes, no line breaks.
std::string HeaderValue(std::string_view utf8) {
  std::string v = text::Utf8ToCp1250(utf8);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

}  // namespace

HttpServer::HttpServer(const ServerConfig& config, Commands& commands, FaultSwitches& faults,
                       const securefile::SecureFiles& secure)
    : config_(config), commands_(commands), faults_(faults), secure_(secure) {}

HttpServer::~HttpServer() = default;

std::string HttpServer::Url(int port) const {
  return std::string(config_.tls ? "https" : "http") + "://" + config_.listen + ":" +
         std::to_string(port) + config_.path;
}

Result<int> HttpServer::Bind() {
  if (config_.tls) {
    auto ssl =
        std::make_unique<httplib::SSLServer>(config_.certificate.c_str(), config_.key.c_str());
    if (!ssl->is_valid())
      return Result<int>::Error("Cannot load the server's certificate or key: " +
                                config_.certificate.string());
    server_ = std::move(ssl);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // The client's requests may take long (two hours are allowed on its side).
  server_->set_read_timeout(std::chrono::minutes(10));
  server_->set_write_timeout(std::chrono::minutes(10));
  server_->set_payload_max_length(1ull << 30);
  // Small answers (a select, a rename) must not wait for the peer's delayed acknowledgement, and
  // one client keeps one connection for a whole session of requests.
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(1000);
  server_->set_keep_alive_timeout(60);
  server_->Post(config_.path,
                [this](const httplib::Request& req, httplib::Response& res) { Serve(&req, &res); });
  int port = config_.port;
  if (port == 0) {
    port = server_->bind_to_any_port(config_.listen);
  } else if (!server_->bind_to_port(config_.listen, port)) {
    port = -1;
  }
  if (port <= 0) return Result<int>::Error("Cannot listen on the address " + config_.listen + ".");
  return port;
}

bool HttpServer::Run() {
  return server_ && server_->listen_after_bind();
}

void HttpServer::Stop() {
  if (server_) server_->stop();
}

void HttpServer::Serve(const void* request, void* response) {
  const auto& req = *static_cast<const httplib::Request*>(request);
  auto& res = *static_cast<httplib::Response*>(response);

  // Same-named headers stay in the order they came: the header map is a multimap, and a multimap
  // keeps equal keys in insertion order.
  std::vector<std::string> lines;
  const auto range = req.headers.equal_range(kHeader);
  for (auto it = range.first; it != range.second; ++it)
    lines.push_back(text::Cp1250ToUtf8(it->second));
  if (!config_.tls) {
    // Over plain http the client seals all its lines into one header.
    std::vector<std::string> opened;
    if (lines.size() == 1) {
      const std::string text = secure_.UnsealText(lines.front());
      for (std::string_view l : securefile::detail::SplitLines(text)) opened.emplace_back(l);
    }
    lines = std::move(opened);  // nothing readable: the command fails for want of parameters
  }
  std::string command;
  for (const std::string& l : lines)
    if (l.size() > 8 && (l.compare(0, 8, "command=") == 0 || l.compare(0, 8, "COMMAND=") == 0)) {
      command = l.substr(8);
      break;
    }

  const FaultActions fault = faults_.Next(command);
  if (fault.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.delay_ms));
  if (fault.http500) {
    res.status = 500;
    res.set_content("Internal Server Error", "text/plain");
    return;
  }

  CommandAnswer answer = commands_.Handle(lines, req.body, req.remote_addr);
  if (answer.has_file()) {
    answer.body.resize(answer.file.size);
    size_t done = 0;
    while (done < answer.body.size()) {
      const ssize_t n = pread(answer.file.file.fd(), answer.body.data() + done,
                              answer.body.size() - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    answer.body.resize(done);
  }
  if (config_.log_requests) {
    std::fprintf(stderr, "%s status=%d\n", answer.log.c_str(), static_cast<int>(answer.status));
    std::fflush(stderr);
  }

  if (fault.drop) {
    DropConnection(req.local_port, req.remote_port);
    return;
  }
  res.status = 200;
  if (!fault.no_headers) {
    for (std::string line : answer.lines) {
      if (fault.status && line.starts_with("status="))
        line = "status=" + std::to_string(fault.status_value);
      if (fault.short_body && line.starts_with("size="))
        line = "size=" + std::to_string(std::max<size_t>(answer.body.size(), 1));
      res.set_header(kHeader, HeaderValue(line));
    }
  }
  if (fault.short_body) answer.body.resize(answer.body.size() / 2);
  res.set_content(std::move(answer.body), "application/octet-stream");
}

}  // namespace mirvo::supplier

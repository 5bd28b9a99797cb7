// A plain-HTTP server on a loopback port that answers every request with whatever the test
// scripts, byte for byte: answers no real server would give (garbage, cut-off bodies, lying
// sizes, dropped connections) and a record of what the client sent, including which connection
// carried each request.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirvo::channel::testing {

struct ScriptedRequest {
  std::string request_line;
  std::vector<std::string> headers;  // raw lines without line ends
  std::string body;
  int connection = 0;  // 1 for the first accepted connection, 2 for the next …
  // The values of the "x-mirvo" headers, in order.
  std::vector<std::string> MirvoValues() const {
    std::vector<std::string> out;
    for (const std::string& h : headers) {
      if (h.size() > 8 && (h.compare(0, 8, "x-mirvo:") == 0 || h.compare(0, 8, "X-Mirvo:") == 0)) {
        size_t start = 8;
        while (start < h.size() && h[start] == ' ') ++start;
        out.push_back(h.substr(start));
      }
    }
    return out;
  }
};

struct ScriptedReply {
  std::string bytes;                     // the whole answer: status line, headers, body
  size_t cut_after = std::string::npos;  // send only this many bytes, then close
  bool close = false;                    // close the connection after the answer
  int delay_ms = 0;                      // wait before answering
};

// An answer with status 200, the given x-mirvo values and body.
inline std::string HttpAnswer(const std::vector<std::string>& mirvo, const std::string& body,
                              int status = 200, const std::string& reason = "OK") {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  for (const std::string& v : mirvo) out += "x-mirvo: " + v + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return out;
}

class ScriptedServer {
 public:
  using Handler = std::function<ScriptedReply(const ScriptedRequest&)>;

  explicit ScriptedServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path = "/mirvo") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<ScriptedRequest> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  bool WaitReadable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      const int r = ::poll(&p, 1, 50);
      if (r > 0) return true;
      if (r < 0) return false;
    }
    return false;
  }

  void Run() {
    int connection = 0;
    while (!stop_) {
      if (!WaitReadable(listener_)) break;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++connection;
      Serve(fd, connection);
      ::close(fd);
    }
  }

  // Reads requests on one connection until the client or the script closes it.
  void Serve(int fd, int connection) {
    std::string buffer;
    for (;;) {
      size_t header_end;
      while ((header_end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!ReadMore(fd, buffer)) return;
      }
      ScriptedRequest request;
      request.connection = connection;
      size_t pos = 0;
      size_t content_length = 0;
      bool first = true;
      while (pos < header_end) {
        size_t eol = buffer.find("\r\n", pos);
        std::string line = buffer.substr(pos, eol - pos);
        pos = eol + 2;
        if (first) {
          request.request_line = line;
          first = false;
          continue;
        }
        if (line.rfind("Content-Length:", 0) == 0 || line.rfind("content-length:", 0) == 0)
          content_length = std::stoul(line.substr(15));
        request.headers.push_back(line);
      }
      buffer.erase(0, header_end + 4);
      while (buffer.size() < content_length)
        if (!ReadMore(fd, buffer)) return;
      request.body = buffer.substr(0, content_length);
      buffer.erase(0, content_length);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      ScriptedReply reply = handler_(request);
      if (reply.delay_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delay_ms));
      const size_t n = std::min(reply.cut_after, reply.bytes.size());
      size_t sent = 0;
      while (sent < n) {
        const ssize_t w = ::send(fd, reply.bytes.data() + sent, n - sent, MSG_NOSIGNAL);
        if (w <= 0) return;
        sent += static_cast<size_t>(w);
      }
      if (reply.close || reply.cut_after != std::string::npos) return;
    }
  }

  bool ReadMore(int fd, std::string& buffer) {
    if (!WaitReadable(fd)) return false;
    char chunk[65536];
    const ssize_t r = ::recv(fd, chunk, sizeof chunk, 0);
    if (r <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(r));
    return true;
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<ScriptedRequest> requests_;
};

}  // namespace mirvo::channel::testing

// A client for the server's HTTP layer that sends exactly the bytes it is given (requests that
// curl would never send), over TCP or TLS, from a chosen loopback address, and reads the answer
// as it comes.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvo::testing {

// The value of `name` among answer values "name=value".
std::optional<std::string> AnswerValue(const std::vector<std::string>& values,
                                       std::string_view name);

struct RawResponse {
  int status = 0;                  // 0: no answer
  std::vector<std::string> mirvo;  // the x-mirvo values, UTF-8
  std::string connection;          // the Connection header
  std::string body;

  std::optional<std::string> Value(std::string_view name) const { return AnswerValue(mirvo, name); }
};

class RawClient {
 public:
  explicit RawClient(int port, bool tls = true) : port_(port), tls_(tls) {}
  ~RawClient() { Close(); }
  RawClient(RawClient&& other) noexcept;
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  RawClient& operator=(RawClient&&) = delete;

  // The TCP connection from `local_address` (any 127.x.y.z works on this machine), and for TLS
  // the handshake unless `handshake` is false.
  bool Connect(const std::string& local_address = "127.0.0.1", bool handshake = true);
  // False once the server has closed.
  bool Send(std::string_view bytes);
  // One answer: the header, then the body by its Content-Length.
  RawResponse Read(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // True when the server closes the connection within `timeout` (what it still sends is read
  // and dropped).
  bool WaitForClose(std::chrono::milliseconds timeout);
  void Close();

 private:
  // Bytes read, 0 at the end of the connection (or a reset), -1 on a time-out.
  long Receive(char* out, size_t size, std::chrono::milliseconds timeout);

  int port_;
  bool tls_;
  int fd_ = -1;
  SSL* ssl_ = nullptr;
  std::string pending_;  // read past the answer
};

// A request header with the given x-mirvo lines (Windows-1250 on the wire) and extra header lines.
std::string RequestHead(const std::vector<std::string>& mirvo_lines,
                        const std::vector<std::string>& extra_headers);

// The peak and the current resident memory of a process, in bytes (from /proc/PID/status).
struct ProcessMemory {
  uint64_t peak = 0;     // VmHWM
  uint64_t current = 0;  // VmRSS
};
ProcessMemory MemoryOf(int pid);

}  // namespace mirvo::testing

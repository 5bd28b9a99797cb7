// What one HTTP request of the request channel is made of and what comes back: the exchange (an
// address, header lines, an optional body that can be read again, the proxy, the CA file, the
// time limits and the callbacks for the answer's body and the progress) and its outcome. Every
// transport (libcurl in the program, a scripted fake in the tests) takes and gives these.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace mirvo::channel {

namespace fs = std::filesystem;

// Instead of waiting up to two hours on a dead line: a limit for connecting, and a transfer is
// given up when it moves fewer than `low_speed_limit` bytes per second for `low_speed_time`.
struct Timeouts {
  std::chrono::milliseconds connect{30000};
  std::chrono::seconds low_speed_time{60};
  long low_speed_limit = 1;
};

enum class ProxyKind {
  Environment,  // the proxy variables of the environment (http_proxy, https_proxy, no_proxy)
  None,         // direct, whatever the environment says
  Http,
  Socks5,   // names resolved by the proxy
  Socks4,   // names resolved here
  Socks4a,  // names resolved by the proxy
};

struct ProxyRoute {
  ProxyKind kind = ProxyKind::Environment;
  std::string host;
  long port = 0;  // 0: the scheme's default
  // Given to the proxy when set (also to an environment proxy that asked for an account).
  std::optional<std::string> user;
  std::optional<std::string> password;
};

// A request body that can be read again from its start (a proxy that asks for an account makes
// the request go twice).
class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual uint64_t Size() const = 0;
  // Up to `n` bytes; 0 at the end. nullopt on a read error.
  virtual std::optional<size_t> Read(char* buffer, size_t n) = 0;
  virtual bool Rewind() = 0;
};

class StringBody final : public BodySource {
 public:
  explicit StringBody(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  std::optional<size_t> Read(char* buffer, size_t n) override;
  bool Rewind() override {
    pos_ = 0;
    return true;
  }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

// A file read as it is sent, never whole into memory.
class FileBody final : public BodySource {
 public:
  static Result<std::unique_ptr<FileBody>> Open(const fs::path& file);
  ~FileBody() override;
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;
  uint64_t Size() const override { return size_; }
  std::optional<size_t> Read(char* buffer, size_t n) override;
  bool Rewind() override;

 private:
  FileBody(std::FILE* file, uint64_t size) : file_(file), size_(size) {}
  std::FILE* file_;
  uint64_t size_;
};

struct HttpExchange {
  std::string url;
  std::vector<std::string> headers;  // whole header lines, "x-mirvo: name=value"
  BodySource* body = nullptr;
  bool keep_alive = true;
  // A new connection for this request even when a kept one is open. libcurl sends a request
  // once more by itself when a kept connection turns out closed before any answer; a request
  // that changes something on the server must not run twice that way.
  bool fresh_connection = false;
  ProxyRoute proxy;
  fs::path ca_file;  // trusted besides the system's store; empty: the system's store only
  Timeouts timeouts;
  // The body of a status-200 answer, chunk by chunk; false stops the transfer as a failure.
  std::function<bool(std::string_view)> on_body;
  // Progress of the upload and the download; false aborts the transfer.
  std::function<bool(uint64_t dl_total, uint64_t dl_now, uint64_t ul_total, uint64_t ul_now)>
      on_progress;
};

struct HttpOutcome {
  bool transferred = false;          // a whole HTTP answer arrived
  bool aborted = false;              // stopped by on_progress
  bool body_refused = false;         // stopped by on_body
  long status = 0;                   // the answer's status code (0 when none)
  std::string reason;                // its reason phrase
  long proxy_status = 0;             // the status of a proxy's CONNECT answer
  std::vector<std::string> headers;  // the final answer's header lines, without line ends
  std::string error_body;            // the start of a body of a status other than 200
  // The result in libcurl's numbering (0 success, 7 no connection, 28 time-out, 52 nothing
  // answered …), which every transport uses, since the connection errors show it to the user.
  int code = 0;
  std::string error_text;  // the transport's description of the failure, in UTF-8
  // 407, or a proxy that answers its tunnel request with 401 when it refuses the account given.
  bool ProxyWantsAccount() const {
    return status == 407 || proxy_status == 407 || proxy_status == 401;
  }
};

}  // namespace mirvo::channel

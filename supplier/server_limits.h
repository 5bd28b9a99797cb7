// The bounds the server puts on its clients: connections, header sizes, bodies, time-outs and the
// waits after failed logins. Each is a key of the [server] section; the defaults suit a supplier
// with a few hundred customers on one machine.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace mirvo::supplier {

struct ServerLimits {
  int max_connections = 512;                   // open connections in all
  int max_connections_per_address = 64;        // from one client address (an office behind NAT)
  int max_header_fields = 100;                 // header lines of one request
  uint32_t max_header_bytes = 64 * 1024;       // the request line and all headers together
  uint64_t max_body_bytes = 64 * 1024;         // the body of any command but upload
  uint64_t max_upload_bytes = 1ull << 30;      // the body of an upload
  std::chrono::seconds handshake_timeout{10};  // the TLS handshake
  std::chrono::seconds header_timeout{30};     // from a request's first byte to its last header
  std::chrono::seconds idle_timeout{30};       // a kept connection waiting for its next request
  // Bodies (both ways) move at least this many bytes per second, measured over `rate_window`.
  uint64_t min_bytes_per_second = 1024;
  std::chrono::seconds rate_window{10};
  std::chrono::milliseconds login_delay{250};       // the wait after one failed login, doubling
  std::chrono::milliseconds max_login_delay{4000};  // ... up to this
  int io_threads = 2;                               // threads serving the connections
  int worker_threads = 4;  // threads running the commands (password hashing, database, disk)
};

// Takes one [server] key into the limits: false when the key is not a limit. `valid` is set
// false when the value is not a number in the key's range.
bool TakeLimit(ServerLimits& limits, const std::string& key, const std::string& value, bool& valid);

}  // namespace mirvo::supplier

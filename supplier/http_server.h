// The HTTPS (or loopback-only plain http) endpoint: POST at the configured path, parameters in the
// x-mirvo request headers in the order they came, answer values in x-mirvo response headers.
#pragma once

#include <memory>
#include <string>

#include "securefile/securefile.h"
#include "supplier/commands.h"
#include "supplier/faults.h"
#include "supplier/server_config.h"
#include "text/result.h"

namespace httplib {
class Server;
}

namespace mirvo::supplier {

class HttpServer {
 public:
  HttpServer(const ServerConfig& config, Commands& commands, FaultSwitches& faults,
             const securefile::SecureFiles& secure);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket; the port actually bound (the configured one or a free one).
  Result<int> Bind();
  // Serves until Stop; returns false when serving failed.
  bool Run();
  void Stop();

  // "https://127.0.0.1:PORT/mirvo"
  std::string Url(int port) const;

 private:
  void Serve(const void* request, void* response);

  const ServerConfig& config_;
  Commands& commands_;
  FaultSwitches& faults_;
  const securefile::SecureFiles& secure_;
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace mirvo::supplier

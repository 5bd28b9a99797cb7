// The HTTPS (or loopback-only plain http) endpoint: POST at the configured path, parameters in the
// x-mirvo request headers in the order they came, answer values in x-mirvo response headers.
// Connections are served asynchronously by a few threads, so that idle and slow clients cost no
// thread; the commands run on a small pool of workers beside them.
#pragma once

#include <memory>
#include <string>

#include "securefile/securefile.h"
#include "supplier/commands.h"
#include "supplier/faults.h"
#include "supplier/server_config.h"
#include "text/result.h"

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
  // Ends serving from any thread (also before Run): open connections are closed, a command that
  // is running finishes first.
  void Stop();

  // "https://127.0.0.1:PORT/mirvo"
  std::string Url(int port) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mirvo::supplier

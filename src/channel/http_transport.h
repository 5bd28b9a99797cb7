// How the request channel reaches a server: one POST of an exchange at a time, and the one
// connection a transport may keep between requests. libcurl carries the program's requests
// (CurlTransport); unit tests give the channel a scripted in-process fake instead.
#pragma once

#include "channel/http_exchange.h"

namespace mirvo::channel {

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // Sends the request and waits for its answer. The callbacks of the exchange are called from
  // inside, on the caller's thread. Failures come back in the outcome, never as an exception.
  virtual HttpOutcome Post(const HttpExchange& exchange) = 0;
  // Whether a connection (with its client) is kept from an earlier keep-alive request; the
  // request log reports it as "Existence HTTP objektu".
  virtual bool HasKeptConnection() const = 0;
  // Drops the kept connection; the next request starts a new one.
  virtual void Release() = 0;
};

}  // namespace mirvo::channel

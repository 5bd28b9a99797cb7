// The program's transport: libcurl. It keeps one easy handle (and with it the connection) between
// requests that ask for keep-alive; a request without keep-alive runs on a handle of its own and
// frees the kept one afterwards. Certificates and host names are always verified.
#pragma once

#include <string>

#include "channel/http_transport.h"

namespace mirvo::channel {

// The proxy address for libcurl: "scheme://host:port" with the scheme of the kind, so that the
// type setting decides and not a scheme typed into the host; an IPv6 literal is put in brackets.
// Empty for Environment and None, and for a kind with an empty host.
std::string ProxyAddress(const ProxyRoute& route);

class CurlTransport final : public HttpTransport {
 public:
  CurlTransport();
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  HttpOutcome Post(const HttpExchange& exchange) override;
  bool HasKeptConnection() const override { return shared_ != nullptr; }
  void Release() override;

 private:
  void* HandleFor(const HttpExchange& exchange);

  void* shared_ = nullptr;  // CURL*
};

}  // namespace mirvo::channel

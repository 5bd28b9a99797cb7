// The listening side of the endpoint on Boost.Beast and Asio: TLS set-up, accepting within the
// connection bounds, the serving threads and the workers.
#include "supplier/http_server.h"

#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstdio>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "supplier/connection_counter.h"
#include "supplier/http_session.h"

namespace mirvo::supplier {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct HttpServer::Impl {
  // context.tls starts null, and Bind sets it when TLS is configured. Workers get worker_threads
  // threads at once.
  Impl(const ServerConfig& c, Commands& commands, FaultSwitches& faults,
       const securefile::SecureFiles& secure)
      : config(c),
        connections(c.limits.max_connections, c.limits.max_connections_per_address),
        workers(static_cast<size_t>(c.limits.worker_threads)),
        context{c, commands, faults, secure, nullptr, workers} {}

  Result<asio::ssl::context*> MakeTls();
  Result<int> Listen();
  void Accept();
  void OnAccept(const boost::system::error_code& ec, tcp::socket socket);

  const ServerConfig& config;
  // Declared before the I/O context: connections still held by its handlers are dropped when
  // it goes, and give their places back then.
  ConnectionCounter connections;
  // Filled only by MakeTls. Sessions hold its address through context.tls, so it must stay in
  // place while any session lives.
  std::optional<asio::ssl::context> tls;
  asio::io_context io;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> accept_retry;
  // Declared after the I/O context, so that it stops (finishing the command at hand) first.
  asio::thread_pool workers;
  SessionContext context;
};

// Only TLS 1.2 and newer are left enabled. Each step runs only if the previous one succeeded, and
// the single error message names the certificate file even when the key failed.
Result<asio::ssl::context*> HttpServer::Impl::MakeTls() {
  using R = Result<asio::ssl::context*>;
  tls.emplace(asio::ssl::context::tls_server);
  boost::system::error_code ec;
  tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                       asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use,
                   ec);
  if (!ec) tls->use_certificate_chain_file(config.certificate.string(), ec);
  if (!ec) tls->use_private_key_file(config.key.string(), asio::ssl::context::pem, ec);
  if (ec)
    return R::Error("Cannot load the server's certificate or key: " + config.certificate.string() +
                    " (" + ec.message() + ")");
  // An idle connection gives its TLS buffers back until it reads again.
  SSL_CTX_set_mode(tls->native_handle(), SSL_MODE_RELEASE_BUFFERS);
  return &*tls;
}

Result<int> HttpServer::Impl::Listen() {
  using R = Result<int>;
  boost::system::error_code ec;
  tcp::resolver resolver(io);
  // numeric_service takes the port as a number and does no service-name lookup.
  const auto endpoints = resolver.resolve(config.listen, std::to_string(config.port),
                                          tcp::resolver::numeric_service, ec);
  if (ec || endpoints.empty())
    return R::Error("Cannot listen on the address " + config.listen + ".");
  // Only the first resolved endpoint is listened on.
  const tcp::endpoint endpoint = endpoints.begin()->endpoint();
  acceptor.emplace(io);
  acceptor->open(endpoint.protocol(), ec);
  // Lets a restarted server bind while connections of the previous one still linger in the kernel.
  if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor->bind(endpoint, ec);
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    return R::Error("Cannot listen on the address " + config.listen + ":" +
                    std::to_string(config.port) + " (" + ec.message() + ").");
  // With port 0 the system picks a free port, and the bound one is read back here.
  return acceptor->local_endpoint().port();
}

void HttpServer::Impl::Accept() {
  // Each connection gets its own strand, so its handlers never run at the same time even with
  // several I/O threads.
  acceptor->async_accept(asio::make_strand(io),
                         [this](const boost::system::error_code& ec, tcp::socket socket) {
                           OnAccept(ec, std::move(socket));
                         });
}

void HttpServer::Impl::OnAccept(const boost::system::error_code& ec, tcp::socket socket) {
  // An aborted accept means the acceptor was closed or cancelled; no new accept is started, and
  // the loop ends.
  if (ec == asio::error::operation_aborted) return;
  if (ec) {
    // Out of descriptors or memory for the moment: try again shortly instead of spinning.
    accept_retry.emplace(io, std::chrono::milliseconds(100));
    accept_retry->async_wait([this](const boost::system::error_code& e) {
      if (!e) Accept();
    });
    return;
  }
  boost::system::error_code peer_ec;
  // A failure to read the peer is ignored. The address of a default endpoint then stands for the
  // peer and is counted as such.
  const std::string peer = socket.remote_endpoint(peer_ec).address().to_string();
  // The ticket holds the connection's place and moves into the session, which gives it back when
  // it ends.
  auto ticket = connections.TryEnter(peer);
  if (!ticket) {
    context.Log("refused a connection from " + peer + ": too many connections");
    socket.close(peer_ec);
  } else {
    // Small answers must not wait for the peer's delayed acknowledgement.
    socket.set_option(tcp::no_delay(true), peer_ec);
    StartSession(context, std::move(socket), std::move(*ticket), peer);
  }
  // The next accept starts whether this connection was served or refused.
  Accept();
}

HttpServer::HttpServer(const ServerConfig& config, Commands& commands, FaultSwitches& faults,
                       const securefile::SecureFiles& secure)
    : impl_(std::make_unique<Impl>(config, commands, faults, secure)) {}

HttpServer::~HttpServer() = default;

std::string HttpServer::Url(int port) const {
  const ServerConfig& c = impl_->config;
  return std::string(c.tls ? "https" : "http") + "://" + c.listen + ":" + std::to_string(port) +
         c.path;
}

// Bind must come before Run. The TLS context is put into the session context before any accept,
// and a TLS failure returns before anything listens.
Result<int> HttpServer::Bind() {
  if (impl_->config.tls) {
    auto tls = impl_->MakeTls();
    if (!tls) return tls.status();
    impl_->context.tls = *tls;
  }
  return impl_->Listen();
}

bool HttpServer::Run() {
  // No acceptor means Bind was not called or failed.
  if (!impl_->acceptor) return false;
  impl_->Accept();
  std::atomic<bool> ok{true};
  auto serve = [&] {
    try {
      impl_->io.run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "mirvo-server: %s\n", e.what());
      ok = false;
      // Stopping the context makes run return in the other serving threads too.
      impl_->io.stop();
    }
  };
  std::vector<std::thread> threads;
  // io_threads minus one extra threads, plus the calling thread. With io_threads at 1 or less,
  // only the caller serves.
  for (int i = 1; i < impl_->config.limits.io_threads; ++i) threads.emplace_back(serve);
  serve();
  for (std::thread& t : threads) t.join();
  // Workers are stopped only after every I/O thread has returned, and join waits for their threads
  // to end.
  impl_->workers.stop();
  impl_->workers.join();
  return ok.load();
}

void HttpServer::Stop() {
  // Only the I/O context is stopped here. Run then returns in every serving thread and stops the
  // workers itself.
  impl_->io.stop();
}

}  // namespace mirvo::supplier

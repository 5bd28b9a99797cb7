// One client connection of the HTTP(S) endpoint, from its TLS handshake to its close: requests
// read one after another on the kept connection, each through the phases of Commands, with every
// wait (idle, headers, slow bodies, login waits, fault delays) on timers and never on a thread.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <string>
#include <string_view>

#include "securefile/securefile.h"
#include "supplier/commands.h"
#include "supplier/connection_counter.h"
#include "supplier/faults.h"
#include "supplier/server_config.h"

namespace mirvo::supplier {

// What every connection shares; it outlives them all.
struct SessionContext {
  const ServerConfig& config;
  Commands& commands;
  FaultSwitches& faults;
  const securefile::SecureFiles& secure;
  boost::asio::ssl::context* tls;     // null: plain http (parameters sealed)
  boost::asio::thread_pool& workers;  // where commands run: they hash, query and touch the disk

  // One line of the request log on standard error, escaped.
  void Log(std::string_view line) const;
};

// Starts serving an accepted connection; it lives on through its own handlers.
void StartSession(SessionContext& context, boost::asio::ip::tcp::socket socket,
                  ConnectionCounter::Ticket ticket, std::string peer);

}  // namespace mirvo::supplier

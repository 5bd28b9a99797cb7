// The connection watch: whether the computer has a way to the Internet, asked every 3 s by
// `PripojeniTimer`, and the icon hint that changes only when the answer changes.
//
// Linux has no single "is there an Internet connection" call; the nearest equivalent is a
// network interface that is up, running, not the loopback and has an address, together with a
// default route through such an interface (IPv4 /proc/net/route or IPv6 /proc/net/ipv6_route).
// This does not contact any host, so it costs nothing and never blocks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "text/messages.h"

namespace mirvo::app {

struct NetworkInterface {
  std::string name;
  bool up = false;
  bool running = false;
  bool loopback = false;
  bool has_address = false;  // an IPv4 or IPv6 address
};

// What the check reads; tests give their own.
struct NetworkSnapshot {
  std::vector<NetworkInterface> interfaces;
  std::string ipv4_routes;  // the text of /proc/net/route
  std::string ipv6_routes;  // the text of /proc/net/ipv6_route
};

// The system's interfaces (getifaddrs) and route tables; empty parts when unreadable.
NetworkSnapshot ReadNetworkSnapshot();

// The interfaces that carry a default route in the two route tables.
std::vector<std::string> DefaultRouteInterfaces(const NetworkSnapshot& snapshot);

bool HasInternetConnection(const NetworkSnapshot& snapshot);
bool HasInternetConnection();

// The watch keeps the last answer and reports only a change (the first check always reports).
class ConnectionWatch {
 public:
  struct Change {
    bool connected = false;
    std::string hint;  // "Připojen k internetu" (`ConnectedToNet`) / "Odpojen od internetu"
  };

  // `probe` answers the question; the default asks the system.
  explicit ConnectionWatch(std::function<bool()> probe = {});

  // One `PripojeniTimer` tick (the Qt layer stops the timer around it and starts it again).
  std::optional<Change> Tick(const text::MessageCatalogue& messages);

  std::optional<bool> Connected() const { return last_; }

 private:
  std::function<bool()> probe_;
  std::optional<bool> last_;
};

}  // namespace mirvo::app

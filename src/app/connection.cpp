/*
 * Decides whether the computer has a way to the Internet from a snapshot of interfaces and route
 * tables. ReadNetworkSnapshot merges the getifaddrs entries by interface name and reads both route
 * tables. DefaultRouteInterfaces picks the interfaces of up, non-reject default routes.
 * HasInternetConnection needs one usable interface among those. ConnectionWatch runs its probe
 * each tick and reports only a changed answer.
 */
#include "app/connection.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mirvo::app {
namespace {

constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT

// Parses hexadecimal without a prefix; empty text, more than 16 digits or any other character
// gives none, and "0003" gives 3.
std::optional<unsigned long> Hex(const std::string& text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * 16 + static_cast<unsigned long>(digit);
  }
  return value;
}

// True only for a non-empty run of '0' characters, so an empty field never counts as a zero
// destination.
bool AllZero(const std::string& text) {
  return !text.empty() && text.find_first_not_of('0') == std::string::npos;
}

// /proc files report a size of 0, so they are read as a stream.
std::string ReadProcText(const char* path) {
  std::ifstream in(path);
  if (!in) return std::string();
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

NetworkSnapshot ReadNetworkSnapshot() {
  NetworkSnapshot snapshot;
  ifaddrs* list = nullptr;
  // When getifaddrs fails, the interface list stays empty and no connection can be found, but the
  // route tables are still read.
  if (::getifaddrs(&list) == 0) {
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
      if (it->ifa_name == nullptr) continue;
      // getifaddrs gives one entry per address, so entries of the same name are merged and each
      // flag is ORed over them.
      auto found = std::find_if(snapshot.interfaces.begin(), snapshot.interfaces.end(),
                                [&](const NetworkInterface& i) { return i.name == it->ifa_name; });
      if (found == snapshot.interfaces.end()) {
        snapshot.interfaces.push_back(NetworkInterface{it->ifa_name, false, false, false, false});
        found = snapshot.interfaces.end() - 1;
      }
      found->up = found->up || (it->ifa_flags & IFF_UP) != 0;
      found->running = found->running || (it->ifa_flags & IFF_RUNNING) != 0;
      found->loopback = found->loopback || (it->ifa_flags & IFF_LOOPBACK) != 0;
      // Only IPv4 and IPv6 addresses count; entries of other families leave has_address unchanged.
      if (it->ifa_addr != nullptr &&
          (it->ifa_addr->sa_family == AF_INET || it->ifa_addr->sa_family == AF_INET6))
        found->has_address = true;
    }
    ::freeifaddrs(list);
  }
  snapshot.ipv4_routes = ReadProcText("/proc/net/route");
  snapshot.ipv6_routes = ReadProcText("/proc/net/ipv6_route");
  return snapshot;
}

std::vector<std::string> DefaultRouteInterfaces(const NetworkSnapshot& snapshot) {
  std::vector<std::string> names;
  {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line is a header.
    std::istringstream lines(snapshot.ipv4_routes);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string iface, destination, gateway, flags, refcnt, use, metric, mask;
      // The header line also reads as eight words, but "Flags" is not hexadecimal, so the check
      // below skips it.
      if (!(fields >> iface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask))
        continue;
      const auto f = Hex(flags);
      // A default route has an all-zero destination and mask; flags "0003" have the up bit set and
      // the reject bit clear, so the interface is taken.
      if (!f || !AllZero(destination) || !AllZero(mask)) continue;
      if ((*f & kRouteUp) == 0 || (*f & kRouteReject) != 0) continue;
      names.push_back(iface);
    }
  }
  {
    // destination prefix source prefix next-hop metric refcnt use flags iface
    std::istringstream lines(snapshot.ipv6_routes);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string destination, prefix, source, source_prefix, next_hop, metric, refcnt, use, flags,
          iface;
      if (!(fields >> destination >> prefix >> source >> source_prefix >> next_hop >> metric >>
            refcnt >> use >> flags >> iface))
        continue;
      const auto f = Hex(flags);
      // The IPv6 default route has a 32-digit all-zero destination and a zero prefix length.
      if (!f || destination.size() != 32 || !AllZero(destination) || !AllZero(prefix)) continue;
      if ((*f & kRouteUp) == 0 || (*f & kRouteReject) != 0) continue;
      names.push_back(iface);
    }
  }
  return names;
}

bool HasInternetConnection(const NetworkSnapshot& snapshot) {
  const std::vector<std::string> routed = DefaultRouteInterfaces(snapshot);
  return std::any_of(snapshot.interfaces.begin(), snapshot.interfaces.end(),
                     [&](const NetworkInterface& i) {
                       return i.up && i.running && !i.loopback && i.has_address &&
                              std::find(routed.begin(), routed.end(), i.name) != routed.end();
                     });
}

bool HasInternetConnection() {
  return HasInternetConnection(ReadNetworkSnapshot());
}

ConnectionWatch::ConnectionWatch(std::function<bool()> probe) : probe_(std::move(probe)) {
  if (!probe_) probe_ = [] { return HasInternetConnection(); };
}

std::optional<ConnectionWatch::Change> ConnectionWatch::Tick(
    const text::MessageCatalogue& messages) {
  const bool connected = probe_();
  // The first tick always reports because last_ is empty; later ticks report only when the answer
  // differs.
  if (last_.has_value() && *last_ == connected) return std::nullopt;
  last_ = connected;
  Change change;
  change.connected = connected;
  change.hint = connected ? messages.LookupText("ConnectedToNet", "Připojen k internetu")
                          : messages.LookupText("DisconnectedFromNet", "Odpojen od internetu");
  return change;
}

}  // namespace mirvo::app

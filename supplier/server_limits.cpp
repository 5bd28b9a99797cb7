// Reading the limits of the [server] section: one table row per key.
#include "supplier/server_limits.h"

#include <charconv>
#include <string_view>
#include <variant>

namespace mirvo::supplier {
namespace {

// Where a key's value goes: a plain number of the field's type or a duration in its unit.
using Field =
    std::variant<int ServerLimits::*, uint32_t ServerLimits::*, uint64_t ServerLimits::*,
                 std::chrono::seconds ServerLimits::*, std::chrono::milliseconds ServerLimits::*>;

// min and max are inclusive and in the field's own unit: a count or bytes, seconds, or
// milliseconds for the _ms keys.
struct LimitKey {
  std::string_view key;  // lower case
  Field field;
  uint64_t min;
  uint64_t max;
};

constexpr uint64_t kDay = 24 * 3600;

// Each max fits its field's type, so the cast in Store never truncates; max_header_bytes, for one,
// tops out at 16 MiB in a uint32_t.
constexpr LimitKey kLimitKeys[] = {
    {"max_connections", &ServerLimits::max_connections, 1, 1000000},
    {"max_connections_per_address", &ServerLimits::max_connections_per_address, 1, 1000000},
    {"max_header_fields", &ServerLimits::max_header_fields, 8, 100000},
    {"max_header_bytes", &ServerLimits::max_header_bytes, 1024, 16u << 20},
    {"max_body_bytes", &ServerLimits::max_body_bytes, 0, 1ull << 40},
    {"max_upload_bytes", &ServerLimits::max_upload_bytes, 0, 1ull << 50},
    {"handshake_timeout", &ServerLimits::handshake_timeout, 1, kDay},
    {"header_timeout", &ServerLimits::header_timeout, 1, kDay},
    {"idle_timeout", &ServerLimits::idle_timeout, 1, kDay},
    {"min_bytes_per_second", &ServerLimits::min_bytes_per_second, 0, 1ull << 40},
    {"rate_window", &ServerLimits::rate_window, 1, kDay},
    {"login_delay_ms", &ServerLimits::login_delay, 0, kDay * 1000},
    {"max_login_delay_ms", &ServerLimits::max_login_delay, 0, kDay * 1000},
    {"io_threads", &ServerLimits::io_threads, 1, 256},
    {"worker_threads", &ServerLimits::worker_threads, 1, 1024},
};

// A plain run of digits: no sign, no blanks, no unit.
bool ParseNumber(const std::string& text, uint64_t& out) {
  const char* end = text.data() + text.size();
  // from_chars into an unsigned type takes no sign or blanks, and a number past 2^64-1 fails as
  // out of range; "12s" fails because p stops short of end.
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && p == end;
}

template <class T>
void Store(ServerLimits& limits, T ServerLimits::*field, uint64_t v) {
  // Integer fields take the value directly; durations are built from their tick count.
  if constexpr (std::is_integral_v<T>) {
    limits.*field = static_cast<T>(v);
  } else {
    limits.*field = T(static_cast<typename T::rep>(v));
  }
}

}  // namespace

bool TakeLimit(ServerLimits& limits, const std::string& key, const std::string& value,
               bool& valid) {
  // A matched key returns true even when its value is bad, so the caller reports it as invalid
  // rather than passing it over; "header_timeout=0" is below min 1 and leaves the default 30 s.
  for (const LimitKey& k : kLimitKeys) {
    if (k.key != key) continue;
    uint64_t v = 0;
    valid = ParseNumber(value, v) && v >= k.min && v <= k.max;
    if (valid) std::visit([&](auto field) { Store(limits, field, v); }, k.field);
    return true;
  }
  return false;
}

}  // namespace mirvo::supplier

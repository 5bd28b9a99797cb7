// Slows down guessing of passwords: after a failed login from a client address or for an account
// name, the next attempt for either waits before its password is checked. The wait doubles with
// every further failure up to a bound, and a successful login clears it. Names are throttled alike
// whether an account of that name exists or not, so the waits say nothing about which do.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mirvo::supplier {

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  struct Settings {
    std::chrono::milliseconds first_delay{250};
    std::chrono::milliseconds max_delay{4000};
    // A record of failures is forgotten this long after its last failure.
    std::chrono::milliseconds forget_after{std::chrono::minutes(15)};
    // Above this many records the oldest go first, so that a flood of made-up names cannot
    // fill the memory.
    size_t max_records = 10000;
  };

  explicit LoginThrottle(Settings settings, Now now = {});

  // How long an attempt for `user` from `address` waits before its password is checked. An
  // attempt that waits takes the next free turn, so parallel attempts are spaced out too.
  std::chrono::milliseconds Wait(std::string_view address, std::string_view user);
  void Failed(std::string_view address, std::string_view user);
  void Succeeded(std::string_view address, std::string_view user);

  // The wait that follows `failures` failures in a row.
  std::chrono::milliseconds DelayAfter(int failures) const;
  // Failures in a row recorded for the address or the name (for tests and the log).
  int FailuresOf(std::string_view address, std::string_view user) const;

 private:
  struct Record {
    int failures = 0;
    Clock::time_point next_turn{};
    Clock::time_point last_failure{};
  };
  static std::string AddressKey(std::string_view address);
  static std::string UserKey(std::string_view user);
  void Prune(Clock::time_point now);

  Settings settings_;
  Now now_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Record> records_;
};

}  // namespace mirvo::supplier

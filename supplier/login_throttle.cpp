// Waits after failed logins, per client address and per account name.
#include "supplier/login_throttle.h"

#include <algorithm>
#include <vector>

namespace mirvo::supplier {

LoginThrottle::LoginThrottle(Settings settings, Now now)
    : settings_(settings), now_(now ? std::move(now) : Now([] { return Clock::now(); })) {}

// Separate name spaces, so that an account named like an address is not throttled as one.
std::string LoginThrottle::AddressKey(std::string_view address) {
  // The prefixes keep the two kinds of key apart even when the address and the name are the same
  // text.
  return "a:" + std::string(address);
}

std::string LoginThrottle::UserKey(std::string_view user) {
  return "u:" + std::string(user);
}

// Doubles first_delay once per failure after the first and stops at max_delay, so large counts
// cannot overflow. With 250 and 4000 ms, 1 failure gives 250, 3 give 1000, and 5 or more give
// 4000; zero or fewer give no wait.
std::chrono::milliseconds LoginThrottle::DelayAfter(int failures) const {
  if (failures <= 0) return std::chrono::milliseconds(0);
  auto delay = settings_.first_delay;
  for (int i = 1; i < failures && delay < settings_.max_delay; ++i) delay *= 2;
  return std::min(delay, settings_.max_delay);
}

std::chrono::milliseconds LoginThrottle::Wait(std::string_view address, std::string_view user) {
  const Clock::time_point now = now_();
  std::lock_guard lock(mutex_);
  Record* records[2] = {nullptr, nullptr};
  const std::string keys[2] = {AddressKey(address), UserKey(user)};
  // Starting at now means a key with no live record adds no wait. The turn is the later of now and
  // both records' next_turn, so an address due at now+200 ms and a name due at now+500 ms give a
  // 500 ms wait.
  Clock::time_point turn = now;
  for (int i = 0; i < 2; ++i) {
    auto it = records_.find(keys[i]);
    if (it == records_.end()) continue;
    // An expired record is dropped here as in Prune, so it neither delays this attempt nor is
    // given a turn.
    if (now - it->second.last_failure > settings_.forget_after) {
      records_.erase(it);
      continue;
    }
    records[i] = &it->second;
    turn = std::max(turn, it->second.next_turn);
  }
  // This attempt takes the turn; the next one waits a full delay after it.
  for (Record* r : records)
    if (r != nullptr) r->next_turn = turn + DelayAfter(r->failures);
  // ceil keeps a remaining fraction of a millisecond from rounding down to no wait.
  return std::chrono::ceil<std::chrono::milliseconds>(turn - now);
}

void LoginThrottle::Failed(std::string_view address, std::string_view user) {
  const Clock::time_point now = now_();
  std::lock_guard lock(mutex_);
  for (const std::string& key : {AddressKey(address), UserKey(user)}) {
    // operator[] creates a missing record. next_turn is only moved later, never earlier, so turns
    // that Wait already handed out keep their order. A first failure gives failures 1 and a
    // next_turn of at least now+250 ms.
    Record& r = records_[key];
    ++r.failures;
    r.last_failure = now;
    r.next_turn = std::max(r.next_turn, now + DelayAfter(r.failures));
  }
  if (records_.size() > settings_.max_records) Prune(now);
}

// A success clears both the address and the name; erasing a key that has no record does nothing.
void LoginThrottle::Succeeded(std::string_view address, std::string_view user) {
  std::lock_guard lock(mutex_);
  records_.erase(AddressKey(address));
  records_.erase(UserKey(user));
}

int LoginThrottle::FailuresOf(std::string_view address, std::string_view user) const {
  std::lock_guard lock(mutex_);
  int failures = 0;
  for (const std::string& key : {AddressKey(address), UserKey(user)})
    if (auto it = records_.find(key); it != records_.end())
      failures = std::max(failures, it->second.failures);
  return failures;
}

void LoginThrottle::Prune(Clock::time_point now) {
  std::erase_if(records_, [&](const auto& entry) {
    return now - entry.second.last_failure > settings_.forget_after;
  });
  if (records_.size() <= settings_.max_records) return;
  // Still too many: keep the newer half.
  std::vector<Clock::time_point> times;
  times.reserve(records_.size());
  for (const auto& [key, record] : records_) times.push_back(record.last_failure);
  auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  // Everything older than the median last_failure is dropped. With 10 records the cut is the
  // sixth-oldest time, so five go, and records sharing the cut time all stay.
  std::nth_element(times.begin(), middle, times.end());
  const Clock::time_point cut = *middle;
  std::erase_if(records_, [&](const auto& entry) { return entry.second.last_failure < cut; });
}

}  // namespace mirvo::supplier

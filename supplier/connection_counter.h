// Bounds the open connections, in all and per client address, so that one client (or a crowd of
// idle ones) cannot take every connection the server has.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace mirvo::supplier {

class ConnectionCounter {
 public:
  // Held by a connection for its whole life; its end frees the place.
  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept
        : counter_(std::exchange(other.counter_, nullptr)), address_(std::move(other.address_)) {}
    Ticket& operator=(Ticket&&) = delete;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() {
      if (counter_ != nullptr) counter_->Leave(address_);
    }

   private:
    friend class ConnectionCounter;
    Ticket(ConnectionCounter* counter, std::string address)
        : counter_(counter), address_(std::move(address)) {}
    ConnectionCounter* counter_;
    std::string address_;
  };

  ConnectionCounter(int max_total, int max_per_address)
      : max_total_(max_total), max_per_address_(max_per_address) {}

  // A place for one more connection from `address`, or none when a bound is reached.
  std::optional<Ticket> TryEnter(const std::string& address) {
    std::lock_guard lock(mutex_);
    int& mine = per_address_[address];
    if (total_ >= max_total_ || mine >= max_per_address_) {
      if (mine == 0) per_address_.erase(address);
      return std::nullopt;
    }
    ++mine;
    ++total_;
    return Ticket(this, address);
  }

  int open() const {
    std::lock_guard lock(mutex_);
    return total_;
  }

 private:
  void Leave(const std::string& address) {
    std::lock_guard lock(mutex_);
    --total_;
    auto it = per_address_.find(address);
    if (it != per_address_.end() && --it->second <= 0) per_address_.erase(it);
  }

  const int max_total_;
  const int max_per_address_;
  mutable std::mutex mutex_;
  int total_ = 0;
  std::unordered_map<std::string, int> per_address_;
};

}  // namespace mirvo::supplier

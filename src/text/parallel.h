// Work split over the machine's second core where it pays: start-up loads large lists, and a
// shop's computer has two cores or more. Each piece must touch only its own data; without a
// second core, or when no thread can be had, everything runs here, one piece after the other.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>

namespace mirvo::text {

inline bool SecondCoreAvailable() {
  return std::thread::hardware_concurrency() > 1;
}

// Runs `first` and `second`, the second on its own thread when there is a second core.
// Neither may let an exception escape.
template <class First, class Second>
void RunTogether(const First& first, const Second& second) {
  std::thread other;
  if (SecondCoreAvailable()) {
    try {
      other = std::thread(second);
    } catch (const std::system_error&) {
      // No thread to be had: both run here.
    }
  }
  // The other thread is joined however `first` ends.
  struct Joiner {
    std::thread& thread;
    ~Joiner() {
      if (thread.joinable()) thread.join();
    }
  } joiner{other};
  first();
  if (!other.joinable()) second();
}

// Runs `work(begin, end)` over [0, n) in two halves at once when `n` is at least `worth_a_thread`;
// otherwise in one piece.
template <class Work>
void InTwoHalves(size_t n, const Work& work, size_t worth_a_thread = 16384) {
  if (n < worth_a_thread) {
    work(size_t{0}, n);
    return;
  }
  const size_t half = n / 2;
  RunTogether([&] { work(size_t{0}, half); }, [&] { work(half, n); });
}

}  // namespace mirvo::text

#include "order/order_uuid.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace mirvo::order {
namespace {

// Fills the buffer from getrandom(2). The call only blocks before the kernel's pool is
// initialised; an error other than an interruption means there is no random source at all, and
// an identifier that others may also draw must never be made up from something weaker.
void FillRandom(unsigned char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = getrandom(buffer + done, size - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    done += static_cast<size_t>(got);
  }
}

}  // namespace

std::string NewShortUuid() {
  constexpr size_t kAlphabetSize = kShortUuidAlphabet.size();  // 62
  // Bytes of 248 and above are dropped so that every character is equally likely (248 = 4 × 62).
  constexpr unsigned kLimit = 256 - 256 % kAlphabetSize;
  std::string id;
  id.reserve(kShortUuidLength);
  std::array<unsigned char, 32> pool{};
  while (id.size() < kShortUuidLength) {
    FillRandom(pool.data(), pool.size());
    for (unsigned char byte : pool) {
      if (byte >= kLimit) continue;
      id.push_back(kShortUuidAlphabet[byte % kAlphabetSize]);
      if (id.size() == kShortUuidLength) break;
    }
  }
  return id;
}

}  // namespace mirvo::order

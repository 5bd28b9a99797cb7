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

// `length` characters of `alphabet`, each drawn uniformly: bytes at or above the largest multiple
// of the alphabet's size are dropped.
std::string RandomText(std::string_view alphabet, size_t length) {
  const size_t size = alphabet.size();
  const unsigned limit = static_cast<unsigned>(256 - 256 % size);
  std::string id;
  id.reserve(length);
  std::array<unsigned char, 32> pool{};
  while (id.size() < length) {
    FillRandom(pool.data(), pool.size());
    for (unsigned char byte : pool) {
      if (byte >= limit) continue;
      id.push_back(alphabet[byte % size]);
      if (id.size() == length) break;
    }
  }
  return id;
}

}  // namespace

std::string NewShortUuid() { return RandomText(kShortUuidAlphabet, kShortUuidLength); }

std::string RandomUpperLetters(size_t count) {
  return RandomText("ABCDEFGHIJKLMNOPQRSTUVWXYZ", count);
}

}  // namespace mirvo::order

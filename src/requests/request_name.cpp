#include "requests/request_name.h"

#include <openssl/rand.h>

#include <array>

namespace mirvo::requests {

namespace {
constexpr size_t kLength = 15;
constexpr unsigned kLetters = 26;
// The largest multiple of 26 below 256: bytes from here up are drawn again, so that every letter
// is equally likely.
constexpr unsigned kLimit = 256 - 256 % kLetters;
}  // namespace

std::string RandomRequestName() {
  std::string name;
  name.reserve(kLength);
  std::array<unsigned char, 32> bytes{};
  while (name.size() < kLength) {
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
    for (const unsigned char b : bytes) {
      if (b >= kLimit) continue;
      name += static_cast<char>('A' + b % kLetters);
      if (name.size() == kLength) break;
    }
  }
  return name;
}

}  // namespace mirvo::requests

// The container's cipher: key = SHA-1 of prefix + passphrase (all 20 bytes) for Blowfish, and the
// program's own feedback-XOR chaining (neither CBC nor ciphertext stealing): the ciphertext is as
// long as the plaintext, with no padding and no stored IV. Plus the digest trailer and Base64.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "securefile/blowfish.h"

namespace mirvo::securefile::detail {

inline constexpr size_t kSha1Length = 20;
using Sha1Digest = std::array<unsigned char, kSha1Length>;

Sha1Digest Sha1(std::string_view bytes);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(std::string_view bytes);
// Decodes Base64, skipping every character outside the alphabet (padding included); bits left
// over at the end that do not fill a byte are dropped.
std::string Base64DecodeLenient(std::string_view text);
// Strict: padded groups of four, nothing outside the alphabet, no bits left over.
bool Base64DecodeStrict(std::string_view text, std::string& out);

// The 28-character trailer: Base64 of the SHA-1 of the payload.
std::string DigestTrailer(std::string_view payload);

// A key derived from prefix + passphrase with its initial feedback value F0 = Blowfish(FF..FF).
class ChainCipher {
 public:
  explicit ChainCipher(std::string_view key_string);

  // Feedback-XOR over a whole payload, starting from F0. `in` and `out` may be the same buffer
  // (in-place), otherwise they must not overlap.
  void Encrypt(const char* in, char* out, size_t size) const;
  void Decrypt(const char* in, char* out, size_t size) const;

 private:
  void TailXor(uint32_t fl, uint32_t fr, const unsigned char* src, unsigned char* dst,
               size_t count) const;

  Blowfish blowfish_;
  uint32_t f0_left_ = 0;
  uint32_t f0_right_ = 0;
};

}  // namespace mirvo::securefile::detail

// Blowfish, the block cipher under every SecureFile. A thin wrapper over OpenSSL's low-level
// BF_* calls (OpenSSL 3 keeps Blowfish out of its default provider, so the EVP route is closed).
// Blocks are two 32-bit words taken big-endian from the 8 bytes, as in the published algorithm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

struct bf_key_st;  // OpenSSL's BF_KEY; kept out of this header

namespace mirvo::securefile {

class Blowfish {
 public:
  // Without a key until SetKey runs.
  Blowfish();
  // Runs the key schedule over 1 to 72 key bytes (taken cyclically over the P-array).
  explicit Blowfish(std::string_view key);
  ~Blowfish();
  Blowfish(const Blowfish&) = delete;
  Blowfish& operator=(const Blowfish&) = delete;

  void SetKey(std::string_view key);

  // One block as two words: left is bytes 0..3, right bytes 4..7, both big-endian.
  void Encrypt(uint32_t& left, uint32_t& right) const;
  void Decrypt(uint32_t& left, uint32_t& right) const;

  // One 8-byte block in place.
  void EncryptBlock(uint8_t* block) const;
  void DecryptBlock(uint8_t* block) const;

 private:
  std::unique_ptr<bf_key_st> key_;
};

// Big-endian word access shared by the chaining code.
inline uint32_t LoadBigEndian32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void StoreBigEndian32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

}  // namespace mirvo::securefile

#include "securefile/blowfish.h"

#include <openssl/crypto.h>

// Blowfish is deprecated in OpenSSL 3 (only the legacy provider offers it through EVP). The
// low-level calls still work and are what this wrapper exists for; keep the warning quiet here
// and nowhere else.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>

namespace mirvo::securefile {

static_assert(sizeof(BF_LONG) == sizeof(uint32_t), "BF_LONG must be a 32-bit word");

Blowfish::Blowfish() : key_(std::make_unique<BF_KEY>()) {}

Blowfish::Blowfish(std::string_view key) : Blowfish() {
  SetKey(key);
}

void Blowfish::SetKey(std::string_view key) {
  BF_set_key(key_.get(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(key.data()));
}

Blowfish::~Blowfish() {
  // The schedule is derived from the passphrase; do not leave it in freed memory.
  if (key_) OPENSSL_cleanse(key_.get(), sizeof(BF_KEY));
}

void Blowfish::Encrypt(uint32_t& left, uint32_t& right) const {
  BF_LONG data[2] = {left, right};
  BF_encrypt(data, key_.get());
  left = data[0];
  right = data[1];
}

void Blowfish::Decrypt(uint32_t& left, uint32_t& right) const {
  BF_LONG data[2] = {left, right};
  BF_decrypt(data, key_.get());
  left = data[0];
  right = data[1];
}

void Blowfish::EncryptBlock(uint8_t* block) const {
  uint32_t l = LoadBigEndian32(block), r = LoadBigEndian32(block + 4);
  Encrypt(l, r);
  StoreBigEndian32(block, l);
  StoreBigEndian32(block + 4, r);
}

void Blowfish::DecryptBlock(uint8_t* block) const {
  uint32_t l = LoadBigEndian32(block), r = LoadBigEndian32(block + 4);
  Decrypt(l, r);
  StoreBigEndian32(block, l);
  StoreBigEndian32(block + 4, r);
}

}  // namespace mirvo::securefile

#pragma GCC diagnostic pop

#include "securefile/cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>

namespace mirvo::securefile::detail {

Sha1Digest Sha1(std::string_view bytes) {
  Sha1Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 ||
      length != kSha1Length)
    std::abort();  // only a broken libcrypto gets here, never bad input
  return digest;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  if (out.empty()) return out;
  // EVP_EncodeBlock takes an int length; containers' digests and sealed texts are small, but
  // encode in whole 3-byte groups so that any size works.
  constexpr size_t kChunk = 3 * (1u << 20);
  size_t in_pos = 0, out_pos = 0;
  while (in_pos < bytes.size()) {
    const size_t n = std::min(kChunk, bytes.size() - in_pos);
    const int written = EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(out.data() + out_pos),
        reinterpret_cast<const unsigned char*>(bytes.data() + in_pos), static_cast<int>(n));
    in_pos += n;
    out_pos += static_cast<size_t>(written);
  }
  out.resize(out_pos);
  return out;
}

namespace {

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64DecodeLenient(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t bits = 0;
  int count = 0;
  for (char ch : text) {
    const int v = Base64Value(static_cast<unsigned char>(ch));
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// Strict: padded groups of four, nothing outside the alphabet, no bits left over.
bool Base64DecodeStrict(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    uint32_t n = 0;
    for (size_t k = 0; k < 4; ++k) {
      int d = 0;
      if (k < 4 - static_cast<size_t>(pad)) {
        d = Base64Value(static_cast<unsigned char>(text[i + k]));
        if (d < 0) return false;
      }
      n = (n << 6) | static_cast<uint32_t>(d);
    }
    out += static_cast<char>((n >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
    if ((pad == 2 && (n & 0xFFFF) != 0) || (pad == 1 && (n & 0xFF) != 0)) return false;
  }
  return true;
}

std::string DigestTrailer(std::string_view payload) {
  const Sha1Digest digest = Sha1(payload);
  return Base64Encode(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

ChainCipher::ChainCipher(std::string_view key_string) {
  // All 20 digest bytes are the Blowfish key; they live only while the schedule is built.
  Sha1Digest key = Sha1(key_string);
  blowfish_.SetKey(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
  OPENSSL_cleanse(key.data(), key.size());
  // F0 = Blowfish(FF FF FF FF FF FF FF FF): every payload starts its feedback from here.
  f0_left_ = 0xFFFFFFFFu;
  f0_right_ = 0xFFFFFFFFu;
  blowfish_.Encrypt(f0_left_, f0_right_);
}

// Full blocks: C = Blowfish(P xor F), then F = C xor F. The feedback register stays in two
// words, so a block costs two loads, one Blowfish call and two stores.
void ChainCipher::Encrypt(const char* in, char* out, size_t size) const {
  const auto* src = reinterpret_cast<const unsigned char*>(in);
  auto* dst = reinterpret_cast<unsigned char*>(out);
  uint32_t fl = f0_left_, fr = f0_right_;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint32_t l = LoadBigEndian32(src + i) ^ fl;
    uint32_t r = LoadBigEndian32(src + i + 4) ^ fr;
    blowfish_.Encrypt(l, r);
    StoreBigEndian32(dst + i, l);
    StoreBigEndian32(dst + i + 4, r);
    fl ^= l;
    fr ^= r;
  }
  if (i < size) TailXor(fl, fr, src + i, dst + i, size - i);
}

// Full blocks: P = Blowfish^-1(C) xor F, then F = C xor F.
void ChainCipher::Decrypt(const char* in, char* out, size_t size) const {
  const auto* src = reinterpret_cast<const unsigned char*>(in);
  auto* dst = reinterpret_cast<unsigned char*>(out);
  uint32_t fl = f0_left_, fr = f0_right_;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t cl = LoadBigEndian32(src + i);
    const uint32_t cr = LoadBigEndian32(src + i + 4);
    uint32_t l = cl, r = cr;
    blowfish_.Decrypt(l, r);
    StoreBigEndian32(dst + i, l ^ fl);
    StoreBigEndian32(dst + i + 4, r ^ fr);
    fl ^= cl;
    fr ^= cr;
  }
  if (i < size) TailXor(fl, fr, src + i, dst + i, size - i);
}

// A trailing partial block (1 to 7 bytes) is XORed with the first bytes of Blowfish(F); the same
// operation both ways.
void ChainCipher::TailXor(uint32_t fl, uint32_t fr, const unsigned char* src, unsigned char* dst,
                          size_t count) const {
  blowfish_.Encrypt(fl, fr);
  unsigned char stream[8];
  StoreBigEndian32(stream, fl);
  StoreBigEndian32(stream + 4, fr);
  for (size_t j = 0; j < count; ++j) dst[j] = static_cast<unsigned char>(src[j] ^ stream[j]);
}

}  // namespace mirvo::securefile::detail

// PBKDF2 password hashes through OpenSSL.
#include "supplier/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

namespace mirvo::supplier {
namespace {

// Makes and checks password hashes of the form scheme$iterations$salt-hex$hash-hex. HashPassword
// draws a random salt, derives PBKDF2-HMAC-SHA256 through Derive and writes salt and hash with
// ToHex. VerifyPassword splits a stored string, checks every field, re-derives with the stored
// salt and count, and compares. Both sides use the same iteration limit.
constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Upper bound so that a hostile or mistyped configuration cannot stall every request.
constexpr int kMaxIterations = 10'000'000;

// Two lower-case digits per byte, high nibble first: 0xA7 gives "a7", so 16 salt bytes become 32
// characters.
std::string ToHex(const unsigned char* p, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 15]);
  }
  return out;
}

// An odd length fails, and an empty string succeeds with an empty vector, which is why callers
// check the size afterwards.
bool FromHex(std::string_view hex, std::vector<unsigned char>& out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (ec != std::errc() || ptr != hex.data() + i + 2) return false;
    out.push_back(static_cast<unsigned char>(value));
  }
  return true;
}

bool Derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* out, size_t out_len) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(),
                           static_cast<int>(out_len), out) == 1;
}

}  // namespace

Result<std::string> HashPassword(std::string_view password, int iterations) {
  if (iterations < 1 || iterations > kMaxIterations)
    return Result<std::string>::Error("Invalid iteration count.");
  std::vector<unsigned char> salt(kSaltBytes);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
    return Result<std::string>::Error("Cannot get random data.");
  unsigned char hash[kHashBytes];
  if (!Derive(password, salt, iterations, hash, sizeof hash))
    return Result<std::string>::Error("Computing the password hash failed.");
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" +
         ToHex(salt.data(), salt.size()) + "$" + ToHex(hash, sizeof hash);
}

bool VerifyPassword(std::string_view password, std::string_view hash) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  // Empty pieces are kept: "a$$b" gives three parts and a trailing "$" gives an empty fourth, so
  // such strings fail the checks below.
  while (true) {
    const size_t d = hash.find('$', pos);
    parts.push_back(
        hash.substr(pos, d == std::string_view::npos ? std::string_view::npos : d - pos));
    if (d == std::string_view::npos) break;
    pos = d + 1;
  }
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  int iterations = 0;
  // The whole field must parse and lie within 1..kMaxIterations: "200000x" and "0" both fail.
  auto [ptr, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  if (ec != std::errc() || ptr != parts[1].data() + parts[1].size() || iterations < 1 ||
      iterations > kMaxIterations)
    return false;
  std::vector<unsigned char> salt, expected;
  // The salt length is not fixed, but the hash must be exactly kHashBytes, so a truncated hash
  // never matches.
  if (!FromHex(parts[2], salt) || salt.empty() || !FromHex(parts[3], expected) ||
      expected.size() != kHashBytes)
    return false;
  std::vector<unsigned char> actual(expected.size());
  if (!Derive(password, salt, iterations, actual.data(), actual.size())) return false;
  // CRYPTO_memcmp takes the same time wherever the bytes differ.
  return CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

}  // namespace mirvo::supplier

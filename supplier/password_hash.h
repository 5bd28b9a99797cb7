// Account passwords are kept as salted PBKDF2-HMAC-SHA256 hashes, never in the clear:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#pragma once

#include <string>
#include <string_view>

#include "text/result.h"

namespace mirvo::supplier {

inline constexpr int kDefaultPasswordIterations = 200000;

// A fresh random salt each time.
Result<std::string> HashPassword(std::string_view password,
                                 int iterations = kDefaultPasswordIterations);

// Compares in constant time; a malformed hash never matches.
bool VerifyPassword(std::string_view password, std::string_view hash);

}  // namespace mirvo::supplier

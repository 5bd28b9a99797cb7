// `NewShortUuid`: the 22-character identifier of orders and order lines on the supplier's server.
#pragma once

#include <string>
#include <string_view>

namespace mirvo::order {

inline constexpr size_t kShortUuidLength = 22;
// The characters an identifier is made of: letters and digits only, so that it never needs
// quoting in a file name, a URL or a statement.
inline constexpr std::string_view kShortUuidAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A new identifier of 22 characters from kShortUuidAlphabet. Every character is drawn uniformly
// from the system's cryptographic random source (about 131 bits per identifier): identifiers
// were once cut from the Base64 text of a GUID's hexadecimal digits, which kept only the first
// eight of them, and two lines of different orders could meet on the server.
std::string NewShortUuid();

// `count` upper-case letters "A"–"Z" from the same source: the random part of sent order files,
// batch packs and request names, which others must not be able to guess.
std::string RandomUpperLetters(size_t count);

}  // namespace mirvo::order

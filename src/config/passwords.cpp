/*
 * Scrambles passwords, builds and checks access digests, and runs the password prompts. Scrambling
 * turns each Windows-1250 byte into an index in one 223-character alphabet, shifts it by an amount
 * that depends on its position, and writes it through a second alphabet that has no "=". A check
 * letter follows at the end. The current salted PBKDF2-HMAC-SHA256 digest is built and checked
 * through OpenSSL. The old 20-letter digest is still verified, and a match hands back its
 * replacement. The prompt functions loop on UserPrompts until an input is accepted or the user
 * cancels.
 */
#include "config/passwords.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "config/supplier_config.h"
#include "config/user_settings.h"
#include "text/cp1250.h"
#include "text/numbers.h"

namespace mirvo::config {
namespace {

// --- Scrambling ---------------------------------------------------------------------------------

// The shift table, fixed for every installation that shares settings files and profiles with
// the supplier's server.
constexpr std::array<int, 20> kScrambleTable = {17, 4, 29, 11, 23, 8,  31, 14, 2,  26,
                                                19, 7, 33, 12, 5,  28, 21, 9,  36, 15};
constexpr int kAlphabetSize = 223;  // 0x20..0xFF less one character

// Password alphabet: 0x20..0xFF without DEL (0x7F).
std::optional<int> IndexInPassword(unsigned char b) {
  // Indices run from 0 to 222. Example: 0x7E gives 94 and 0x80 gives 95, because bytes above DEL
  // move down by one.
  if (b < 0x20 || b == 0x7F) return std::nullopt;
  return b - 0x20 - (b > 0x7F ? 1 : 0);
}
char PasswordChar(int index) {
  int b = index + 0x20;
  // This is the inverse of IndexInPassword. Example: index 95 would be 0x7F, so it is moved up to
  // 0x80.
  if (b >= 0x7F) ++b;
  return static_cast<char>(b);
}
// Output alphabet: 0x20..0xFF without "=".
std::optional<int> IndexInOutput(unsigned char b) {
  if (b < 0x20 || b == '=') return std::nullopt;
  // Example: 0x3C ("<") gives 28 and 0x3E (">") gives 29, because "=" takes no index.
  return b - 0x20 - (b > '=' ? 1 : 0);
}
char OutputChar(int index) {
  int b = index + 0x20;
  if (b >= '=') ++b;
  return static_cast<char>(b);
}

int Shift(size_t position) {
  // The position counts from 1, so the 20 table entries repeat every 20 characters. The shift can
  // be negative, and Mod absorbs that.
  return kScrambleTable[position % 20] - 5;
}

int Mod(int a, int m) {
  // The remainder is never negative, unlike the plain `%`. Example: Mod(-3, 223) is 220, so a
  // shifted index wraps round to the top of the alphabet.
  return ((a % m) + m) % m;
}

// Example: "ab" has codes 97 and 98, so t = 10*7 + 8 = 78 and 78 mod 11 = 1, which gives "B". The
// last byte of an odd-length password is not counted, and an empty password gives "A".
char CheckLetter(std::string_view password) {
  int t = 0;
  for (size_t i = 0; i + 1 < password.size(); i += 2) {
    const auto a = static_cast<unsigned char>(password[i]);
    const auto b = static_cast<unsigned char>(password[i + 1]);
    t += 10 * (a % 10) + (b % 10);
  }
  return static_cast<char>('A' + t % 11);
}

// --- Digests ------------------------------------------------------------------------------------

// The salt of the old 20-letter digest.
constexpr std::string_view kLegacySalt = "q7#Lm2vR!x9Tz4@pWk6e";
constexpr std::string_view kV2Prefix = "v2$";
constexpr int kMaxIterations = 10'000'000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

std::string ToHex(const unsigned char* data, size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // The high nibble comes first, in lower case. Example: 0xA7 becomes "a7".
    out.push_back(kHex[data[i] >> 4]);
    out.push_back(kHex[data[i] & 0xF]);
  }
  return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
  // An odd length or any non-hex character fails. An empty text gives an empty result, which
  // VerifyV2 then refuses as a salt.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

std::optional<std::string> Pbkdf2(std::string_view password, std::string_view salt,
                                  int iterations) {
  std::array<unsigned char, kHashBytes> hash{};
  // OpenSSL reports success with 1. Any other result yields nullopt so that no zero-filled hash is
  // ever compared.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(hash.size()), hash.data()) != 1)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(hash.data()), hash.size());
}

bool VerifyV2(std::string_view password, std::string_view stored) {
  // v2$<iterations>$<salt hex>$<hash hex>
  std::string_view rest = stored.substr(kV2Prefix.size());
  const size_t d1 = rest.find('$');
  if (d1 == std::string_view::npos) return false;
  const size_t d2 = rest.find('$', d1 + 1);
  if (d2 == std::string_view::npos) return false;
  const auto iterations = text::ParseInteger(rest.substr(0, d1));
  const auto salt = FromHex(rest.substr(d1 + 1, d2 - d1 - 1));
  const auto expected = FromHex(rest.substr(d2 + 1));
  // The iteration count is taken from the stored value, so a digest made with a count other than
  // kPbkdf2Iterations still verifies. The bounds of 1 to 10,000,000 iterations keep the int cast
  // exact and the work limited. The salt must be 1 to 64 bytes and the hash exactly 32.
  if (!iterations || *iterations < 1 || *iterations > kMaxIterations || !salt || salt->empty() ||
      salt->size() > 64 || !expected || expected->size() != kHashBytes)
    return false;
  const auto actual = Pbkdf2(password, *salt, static_cast<int>(*iterations));
  return actual && ConstantTimeEquals(*actual, *expected);
}

constexpr std::string_view kAutorizace = "Autorizace";
constexpr std::string_view kPasswordHint = "Napište heslo a stiskněte Enter";

void ShowWrongPassword(text::UserPrompts& prompts, const text::MessageCatalogue& messages) {
  // The Czech text is the fallback used when the catalogue has no `WrongPwd` entry.
  prompts.ShowTyped(messages.LookupText("WrongPwd", "Špatné heslo. Opravte prosím zadání."),
                    text::MessageType::Warning);
}

}  // namespace

std::optional<std::string> ScramblePassword(std::string_view password) {
  // The check comes first so that a password with characters outside Windows-1250 fails instead of
  // being converted lossily.
  if (!text::IsCp1250Encodable(password)) return std::nullopt;
  const std::string p = text::Utf8ToCp1250(password);
  const size_t n = p.size();
  std::string out;
  out.reserve(n + 1);
  // The output is written back to front: with n = 2, i = 1 reads p[1] and i = 2 reads p[0]. The
  // output is n + 1 bytes long, the last being the check letter.
  for (size_t i = 1; i <= n; ++i) {
    const auto index = IndexInPassword(static_cast<unsigned char>(p[n - i]));
    if (!index) return std::nullopt;
    out.push_back(OutputChar(Mod(*index + Shift(i), kAlphabetSize)));
  }
  out.push_back(CheckLetter(p));
  return text::Cp1250ToUtf8(out);
}

std::optional<std::string> UnscramblePassword(std::string_view scrambled) {
  // Rejecting an empty text keeps `s.size() - 1` from wrapping. The text "A" unscrambles to the
  // empty password.
  if (scrambled.empty() || !text::IsCp1250Encodable(scrambled)) return std::nullopt;
  const std::string s = text::Utf8ToCp1250(scrambled);
  const size_t n = s.size() - 1;
  std::string p(n, '\0');
  for (size_t i = 1; i <= n; ++i) {
    const auto index = IndexInOutput(static_cast<unsigned char>(s[i - 1]));
    if (!index) return std::nullopt;
    // This undoes ScramblePassword: the index is shifted back by the same amount and stored at the
    // mirrored position n - i.
    p[n - i] = PasswordChar(Mod(*index - Shift(i), kAlphabetSize));
  }
  if (s.back() != CheckLetter(p)) return std::nullopt;
  return text::Cp1250ToUtf8(p);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Unequal lengths return at once, so only the content comparison takes the same time.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string MakeAccessDigest(std::string_view password) {
  std::array<unsigned char, kSaltBytes> salt{};
  // Without random bytes no salt can be made, and the program stops rather than store a digest
  // with a fixed salt.
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) std::abort();
  const std::string salt_text(reinterpret_cast<const char*>(salt.data()), salt.size());
  const auto hash = Pbkdf2(password, salt_text, kPbkdf2Iterations);
  if (!hash) std::abort();  // only on a broken crypto library; never store a weak digest
  // Example form: "v2$150000$" followed by 32 hex digits of salt, "$", and 64 hex digits of hash.
  return std::string(kV2Prefix) + std::to_string(kPbkdf2Iterations) + "$" +
         ToHex(salt.data(), salt.size()) + "$" +
         ToHex(reinterpret_cast<const unsigned char*>(hash->data()), hash->size());
}

std::string LegacyAccessDigest(std::string_view password) {
  std::string p = text::Utf8ToCp1250(password);
  // A password shorter than 20 bytes is padded with the byte 65 + position; a 3-byte password gets
  // "D" through "T". Bytes after the 20th are not used.
  for (size_t k = p.size(); k < 20; ++k) p.push_back(static_cast<char>(k + 65));
  std::string out;
  int64_t a = 10;
  for (size_t i = 0; i < 20; ++i) {
    a += static_cast<unsigned char>(p[i]) + static_cast<unsigned char>(kLegacySalt[i]);
    // The original rounding: to the nearest, halves to even.
    a = static_cast<int64_t>(std::nearbyint(static_cast<double>(a) / 1.33)) % 26;
    out.push_back(static_cast<char>('A' + a));
    // Adding 65 carries the letter just written into the next step, so each letter depends on all
    // the bytes before it.
    a += 65;
  }
  return out;
}

bool IsLegacyDigest(std::string_view digest) {
  if (digest.size() != 20) return false;
  for (char c : digest)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

DigestCheck VerifyAccessDigest(std::string_view password, std::string_view stored) {
  DigestCheck check;
  // The form is chosen from the stored text alone. A value that is neither "v2$…" nor 20 capital
  // letters, including an empty one, never matches.
  if (stored.substr(0, kV2Prefix.size()) == kV2Prefix) {
    check.match = VerifyV2(password, stored);
  } else if (IsLegacyDigest(stored)) {
    check.match = ConstantTimeEquals(LegacyAccessDigest(password), stored);
    // The replacement is made only after a match, so a wrong guess never triggers a rewrite.
    if (check.match) check.replacement = MakeAccessDigest(password);
  }
  return check;
}

bool ServicePassword::Matches(std::string_view input) const {
  // The environment password takes precedence over the per-user digest. A digest checked here can
  // match in the old form, but its replacement is not stored.
  if (plain) return ConstantTimeEquals(input, *plain);
  if (digest) return VerifyAccessDigest(input, *digest).match;
  return false;
}

ServicePassword ServicePassword::FromEnvironment(const UserSettings& user) {
  ServicePassword service;
  // An empty MIRVO_SERVICE_PASSWORD counts as unset and falls through to the per-user digest.
  if (const char* env = std::getenv("MIRVO_SERVICE_PASSWORD"); env && *env) {
    service.plain = std::string(env);
  } else if (std::string d = user.ServiceDigest(); !d.empty()) {
    service.digest = std::move(d);
  }
  return service;
}

bool AskPassword(PasswordMode mode, PasswordContext& context) {
  std::string stored;
  if (mode == PasswordMode::Access) {
    stored = context.user.AccessDigest();
    // `stored` is read only in access mode and stays empty for the other modes, which never use
    // it.
    if (stored.empty()) return true;
  }
  while (true) {
    const auto input = context.prompts.AskPassword(kAutorizace, kPasswordHint);
    if (!input) return false;
    bool accepted = false;
    switch (mode) {
      case PasswordMode::Access: {
        const DigestCheck check = VerifyAccessDigest(*input, stored);
        accepted = check.match;
        // An old-form digest is good for this one check only: it is replaced at once. A failed
        // write leaves the old digest, which then still opens the program.
        if (check.match && check.replacement)
          (void)context.user.SetAccessDigest(*check.replacement);
        break;
      }
      case PasswordMode::Service:
        accepted = context.service.IsSet() && context.service.Matches(*input);
        break;
      case PasswordMode::Configuration:
        // The configuration password is compared as plain text, and the service password also
        // opens configuration. When `configuration_password` is empty, an empty input matches it.
        accepted = ConstantTimeEquals(*input, context.configuration_password) ||
                   (context.service.IsSet() && context.service.Matches(*input));
        break;
    }
    if (accepted) return true;
    ShowWrongPassword(context.prompts, context.messages);
  }
}

bool ConfigurationPasswordRequired(const SupplierConfig& supplier, Role role) {
  if (!supplier.KlientFlag("KonfiguraceHeslovana")) return false;
  // KonfiguraceHesloVerze = "K" exempts only a Dealer; a Klient with that setting still needs the
  // password.
  return !(role == Role::Dealer && supplier.Klient("KonfiguraceHesloVerze") == "K");
}

bool ChangeAccessPassword(std::string_view old_password, std::string_view new_password,
                          PasswordContext& context) {
  const std::string stored = context.user.AccessDigest();
  // With no stored digest, only an empty old password is accepted, so setting the first password
  // needs no old one.
  const bool old_ok =
      stored.empty() ? old_password.empty() : VerifyAccessDigest(old_password, stored).match;
  if (!old_ok) {
    context.prompts.ShowTyped(
        context.messages.LookupText("WrongOldPwd",
                                    "Špatné heslo. Opravte prosím zadání starého hesla."),
        text::MessageType::Warning);
    return false;
  }
  const Status written = new_password.empty()
                             ? context.user.SetAccessDigest({})
                             : context.user.SetAccessDigest(MakeAccessDigest(new_password));
  if (!written) {
    context.prompts.ShowTyped("Chyba při zápisu do registru!", text::MessageType::Error);
    return false;
  }
  return true;
}

bool AskOrderApproval(std::string_view expected_scrambled, text::UserPrompts& prompts,
                      const text::MessageCatalogue& messages) {
  while (true) {
    const auto input = prompts.AskPassword(kAutorizace, kPasswordHint);
    if (!input) return false;
    // The scrambled forms are compared, not the plain ones. An input that cannot be scrambled,
    // such as one containing a control character, counts as wrong and the prompt repeats.
    const auto scrambled = ScramblePassword(*input);
    if (scrambled && ConstantTimeEquals(*scrambled, expected_scrambled)) return true;
    ShowWrongPassword(prompts, messages);
  }
}

}  // namespace mirvo::config

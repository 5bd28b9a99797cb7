// Stored passwords and the password prompts: the reversible scrambling of the passwords kept in
// settings and profiles, the access-password digest kept in the per-user file, and the logic of
// the "Autorizace" prompts (access, service, configuration) and of the order approval.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/modes.h"
#include "text/messages.h"
#include "text/result.h"
#include "text/user_prompts.h"

namespace mirvo::config {

class SupplierConfig;
class UserSettings;

// --- Scrambling --------------------------------------------------------------------------------
// The password is taken as Windows-1250 bytes. Character i of the output (i = 1 … n) is
// character n + 1 − i of the password shifted by table[i mod 20] − 5 within the program's
// 223-character alphabet, followed by the check letter "A" + (t mod 11) over the pairs of the
// password's codes. The alphabets are the bytes 0x20-0xFF less DEL for the password and less "="
// for the output, so a scrambled value never holds a control character (CR, LF, NUL) or "=", and
// every printable Windows-1250 character, including "=", can be part of a password.
// nullopt when the password holds a control character or DEL.
std::optional<std::string> ScramblePassword(std::string_view password);
// nullopt when the text is empty, holds a character outside the output alphabet, or the check
// letter does not match.
std::optional<std::string> UnscramblePassword(std::string_view scrambled);

// Compares two texts in constant time for their length.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// --- Access-password digest ----------------------------------------------------------------------
// Current form: "v2$" + iterations + "$" + hex salt (16 random bytes) + "$" + hex
// PBKDF2-HMAC-SHA256 (32 bytes). The old form of 20 upper-case letters is still recognised so
// that a digest stored by an older installation can be checked once and replaced.
inline constexpr int kPbkdf2Iterations = 150000;
std::string MakeAccessDigest(std::string_view password);
// The old 20-letter digest.
std::string LegacyAccessDigest(std::string_view password);
bool IsLegacyDigest(std::string_view digest);

struct DigestCheck {
  bool match = false;
  // Set when the stored digest is in the old form and matched: the new form to store instead.
  std::optional<std::string> replacement;
};
DigestCheck VerifyAccessDigest(std::string_view password, std::string_view stored);

// --- Prompts ------------------------------------------------------------------------------------

enum class PasswordMode { Access = 0, Service = 10, Configuration = 20 };

// The service password in force: MIRVO_SERVICE_PASSWORD from the environment (compared as given),
// else the digest in the per-user file. Unset: service mode is off and every input is refused.
struct ServicePassword {
  std::optional<std::string> plain;   // from the environment
  std::optional<std::string> digest;  // from the per-user file
  bool IsSet() const { return plain.has_value() || digest.has_value(); }
  bool Matches(std::string_view input) const;
  static ServicePassword FromEnvironment(const UserSettings& user);
};

struct PasswordContext {
  text::UserPrompts& prompts;
  const text::MessageCatalogue& messages;
  UserSettings& user;  // the stored access digest (and where an old-form digest is replaced)
  ServicePassword service;
  // Mode 20: `Klient` `KonfiguraceHeslo`.
  std::string configuration_password;
};

// The "Autorizace" prompt: asks until the input is accepted (true) or the user cancels (false).
// A wrong input shows "Špatné heslo. Opravte prosím zadání." (`WrongPwd`, warning). Access mode
// without a stored digest accepts at once; service mode without a service password refuses every
// input (the prompt still lets the user cancel).
bool AskPassword(PasswordMode mode, PasswordContext& context);

// Whether the configuration dialog needs the configuration password: `KonfiguraceHeslovana` = "1",
// except for a Dealer when `KonfiguraceHesloVerze` = "K".
bool ConfigurationPasswordRequired(const SupplierConfig& supplier, Role role);

// `ChangeAccessPassword` after OK (the dialog enables OK only while the new password equals its
// confirmation): the old password must match the stored digest, or be empty when none is stored;
// otherwise "Špatné heslo. Opravte prosím zadání starého hesla." (`WrongOldPwd`) and false.
// A non-empty new password stores its digest, an empty one removes the stored digest; a failed
// write shows "Chyba při zápisu do registru!" and returns false.
bool ChangeAccessPassword(std::string_view old_password, std::string_view new_password,
                          PasswordContext& context);

// `AskOrderApproval`: asks until the scrambled input equals the expected scrambled password
// (true) or the user cancels (false); wrong inputs show the `WrongPwd` warning.
bool AskOrderApproval(std::string_view expected_scrambled, text::UserPrompts& prompts,
                      const text::MessageCatalogue& messages);

}  // namespace mirvo::config

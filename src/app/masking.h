// Secrets never reach a log or a diagnostic dump in the clear: every text written to one passes
// MaskSecrets, which replaces the values of password-like keys with "****".
#pragma once

#include <string>
#include <string_view>

namespace mirvo::app {

inline constexpr std::string_view kMaskedValue = "****";

// A key whose value is a secret: `pwd`, `password`, `heslo`, `FBPwd`, `ProxyPass`,
// `SchvalovatObjHeslo`, `KonfiguraceHeslo` and any other name containing "pwd", "heslo" or
// "pass", compared without regard to case.
bool IsSecretKey(std::string_view name);

// Replaces the value of every secret key in the forms
//   name=value       (settings lines, request parameters, "x-mirvo: pwd=..." header lines)
//   name: value      (notes such as "Heslo: ...")
//   scheme://user:password@host   (addresses with an account, e.g. a proxy)
// A value runs to the end of its line; it ends earlier only at a "¶", "&" or ";" that is followed
// by another name and "=", so that "pwd=a¶user=b" and "pwd=a&user=b" keep the other parameters
// readable while a password that itself holds such a character is still hidden whole. Empty
// values stay empty. Everything else is copied unchanged.
std::string MaskSecrets(std::string_view text);

}  // namespace mirvo::app

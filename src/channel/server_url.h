// Server addresses: how a configured address is completed and cleaned before a request uses it.
#pragma once

#include <string>
#include <string_view>

namespace mirvo::channel {

struct UrlCompletion {
  bool add_prefix = true;  // off with `Klient` `NedoplnitHTTPSPredponu` = "1"
  bool add_suffix = true;  // off with `Klient` `NedoplnitHTTPSPriponu` = "1"
};

// `NormalizeServerUrl`: blanks trimmed, "\" read as "/", one trailing "/" removed; "https://" put
// in front when the address names neither "http://" nor "https://"; "/mirvo" appended unless the
// address already ends with it (any case). An address that is empty after trimming stays empty.
// The suffix test looks at the end only: an address such as "https://mirvo.example/mirvo" whose
// host also starts with "mirvo" must not become ".../mirvo/mirvo".
std::string NormalizeServerUrl(std::string_view address, UrlCompletion completion = {});

// True for an address that starts with "http://" (any case): its parameters are sealed and its
// connection is not kept alive.
bool IsPlainHttp(std::string_view url);

}  // namespace mirvo::channel

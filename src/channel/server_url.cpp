#include "channel/server_url.h"

#include <algorithm>

#include "text/ascii.h"

namespace mirvo::channel {

std::string NormalizeServerUrl(std::string_view address, UrlCompletion completion) {
  address = text::TrimControlsAndBlanks(address);
  if (address.empty()) return {};

  std::string url(address);
  std::replace(url.begin(), url.end(), '\\', '/');
  if (!url.empty() && url.back() == '/') url.pop_back();

  // Both tests look at the address as configured, before a prefix is added.
  const bool has_scheme = text::ContainsIgnoringAsciiCase(url, "http://") ||
                          text::ContainsIgnoringAsciiCase(url, "https://");
  const bool has_suffix = text::EndsWithIgnoringAsciiCase(url, "/mirvo");
  if (completion.add_prefix && !has_scheme) url.insert(0, "https://");
  if (completion.add_suffix && !has_suffix) url += "/mirvo";
  return url;
}

bool IsPlainHttp(std::string_view url) {
  return text::StartsWithIgnoringAsciiCase(text::TrimControlsAndBlanks(url), "http://");
}

}  // namespace mirvo::channel

#include "channel/server_url.h"
#include "text/ascii.h"

#include <algorithm>
#include <cctype>

namespace mirvo::channel {
namespace {

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

std::string NormalizeServerUrl(std::string_view address, UrlCompletion completion) {
  while (!address.empty() && IsBlank(address.front())) address.remove_prefix(1);
  while (!address.empty() && IsBlank(address.back())) address.remove_suffix(1);
  if (address.empty()) return {};

  std::string url(address);
  std::replace(url.begin(), url.end(), '\\', '/');
  if (!url.empty() && url.back() == '/') url.pop_back();

  // Both tests look at the address as configured, before a prefix is added.
  const std::string upper = text::AsciiUpper(url);
  if (completion.add_prefix && upper.find("HTTP://") == std::string::npos &&
      upper.find("HTTPS://") == std::string::npos)
    url.insert(0, "https://");
  constexpr std::string_view kSuffix = "/MIRVO";
  const bool has_suffix = upper.size() >= kSuffix.size() &&
                          std::string_view(upper).substr(upper.size() - kSuffix.size()) == kSuffix;
  if (completion.add_suffix && !has_suffix) url += "/mirvo";
  return url;
}

bool IsPlainHttp(std::string_view url) {
  while (!url.empty() && IsBlank(url.front())) url.remove_prefix(1);
  return text::AsciiUpper(url.substr(0, 7)) == "HTTP://";
}

}  // namespace mirvo::channel

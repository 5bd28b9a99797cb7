/*
 * Turns a request's x-mirvo header values into parameter lines by unsealing the single value and
 * splitting its text at line ends.
 */
#include "supplier/sealed_lines.h"

#include <string_view>

#include "securefile/lines.h"

namespace mirvo::supplier {

std::vector<std::string> UnsealParameterLines(const securefile::SecureFiles& secure,
                                              const std::vector<std::string>& header_values) {
  std::vector<std::string> opened;
  // No header, or more than one, opens to no lines.
  if (header_values.size() == 1) {
    const std::string text = secure.UnsealText(header_values.front());
    for (std::string_view l : securefile::detail::SplitLines(text)) opened.emplace_back(l);
  }
  return opened;
}

}  // namespace mirvo::supplier

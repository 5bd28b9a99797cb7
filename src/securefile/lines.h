// Splitting of list text into lines: CR, LF and CR LF each end a line; a last line without an
// ending counts, and nothing after the final ending makes an extra empty line.
#pragma once

#include <string_view>
#include <vector>

namespace mirvo::securefile::detail {

std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace mirvo::securefile::detail

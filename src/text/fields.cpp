/*
 * Splits and joins texts whose fields are separated by a separator of any length, by default the
 * UTF-8 pilcrow.
 */
#include "text/fields.h"

#include "text/numbers.h"

namespace mirvo::text {

std::string FieldOf(std::string_view text, int n, std::string_view separator) {
  if (n < 1 || separator.empty()) return {};
  size_t start = 0;
  // Each pass skips one separator, so field 3 of "a¶b¶c" starts after the second one; too few
  // separators give an empty result.
  for (int i = 1; i < n; ++i) {
    const size_t pos = text.find(separator, start);
    if (pos == std::string_view::npos) return {};
    start = pos + separator.size();
  }
  // Without a further separator, the field runs to the end of the text.
  const size_t end = text.find(separator, start);
  return std::string(text.substr(start, end == std::string_view::npos ? text.size() - start : end - start));
}

int64_t IntFieldOf(std::string_view text, int n, std::string_view separator) {
  return IntegerOrZero(FieldOf(text, n, separator));
}

std::string JoinFields(std::initializer_list<std::string_view> parts, std::string_view separator) {
  std::string out;
  bool first = true;
  for (auto p : parts) {
    if (!first) out += separator;
    out += p;
    first = false;
  }
  return out;
}

}  // namespace mirvo::text

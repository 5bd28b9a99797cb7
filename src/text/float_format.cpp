#include "text/float_format.h"

#include <cmath>
#include <vector>

#include "text/numbers.h"

namespace mirvo::text {
namespace {

bool IsPlaceholder(char c) {
  return c == '0' || c == '#' || c == '.' || c == ',';
}

// The sections of a format, split at ";" outside quotes.
std::vector<std::string_view> Sections(std::string_view format) {
  std::vector<std::string_view> out;
  char quote = 0;
  size_t start = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(format.substr(start));
  return out;
}

// Literal text with its quotes removed.
std::string Literal(std::string_view text) {
  std::string out;
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        out.push_back(c);
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// One section applied to a value that carries no sign of its own any more (or does, for the
// first section of a format without a negative one).
std::string ApplySection(double value, std::string_view section) {
  // The digits are the span from the first to the last placeholder outside quotes.
  size_t first = std::string_view::npos, last = 0;
  char quote = 0;
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (IsPlaceholder(c)) {
      if (first == std::string_view::npos) first = i;
      last = i;
    }
  }
  if (first == std::string_view::npos) return Literal(section);
  std::string mask;
  for (char c : section.substr(first, last - first + 1)) {
    if (IsPlaceholder(c)) mask.push_back(c);
  }
  // A mask that starts with its thousands comma (",0.00") still means grouping.
  if (!mask.empty() && mask.front() == ',') mask.insert(mask.begin(), '#');
  return Literal(section.substr(0, first)) + FormatMasked(value, mask) +
         Literal(section.substr(last + 1));
}

}  // namespace

std::string FormatFloatPattern(double value, std::string_view format) {
  if (format.empty() || !std::isfinite(value)) return FormatNumber(value);
  const std::vector<std::string_view> sections = Sections(format);
  if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
    return ApplySection(-value, sections[1]);
  }
  if (value == 0 && sections.size() >= 3 && !sections[2].empty()) {
    return ApplySection(0, sections[2]);
  }
  return ApplySection(value, sections[0]);
}

}  // namespace mirvo::text

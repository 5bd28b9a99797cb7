// Case folding and blank trimming for protocol words, setting keys and file names: ASCII only and
// independent of the process locale (the Qt layer sets the user's locale, which must not change
// how a header name or a key compares).
#pragma once

#include <string>
#include <string_view>

namespace mirvo::text {

inline std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

inline std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

inline bool IsAsciiBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Without the blanks (space, tab, line ends, vertical tab, form feed) at both ends.
inline std::string_view TrimAsciiBlanks(std::string_view s) {
  while (!s.empty() && IsAsciiBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsAsciiBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace mirvo::text

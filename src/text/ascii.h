// Case folding, comparison and blank trimming for protocol words, setting keys and file names:
// ASCII only and independent of the process locale (the Qt layer sets the user's locale, which
// must not change how a header name or a key compares). The one set of these helpers in the
// program; text in other scripts is compared through the collation in src/tables/.
#pragma once

#include <string>
#include <string_view>

namespace mirvo::text {

constexpr char AsciiUpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLowerChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiAlnum(char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }

inline std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpperChar(c);
  return out;
}

inline std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLowerChar(c);
  return out;
}

inline void AsciiUpperInPlace(std::string& s) {
  for (char& c : s) c = AsciiUpperChar(c);
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) return false;
  }
  return true;
}

constexpr bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// Where `part` first stands in `text` regardless of ASCII case; npos when nowhere.
constexpr size_t FindIgnoringAsciiCase(std::string_view text, std::string_view part,
                                       size_t from = 0) {
  for (size_t i = from; i + part.size() <= text.size(); ++i) {
    if (EqualsIgnoringAsciiCase(text.substr(i, part.size()), part)) return i;
  }
  return std::string_view::npos;
}

constexpr bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part) {
  return FindIgnoringAsciiCase(text, part) != std::string_view::npos;
}

constexpr bool IsAsciiBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Without the bytes of `set` at both ends; the named trims below say which set a format uses.
constexpr std::string_view TrimBytes(std::string_view s, std::string_view set) {
  while (!s.empty() && set.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && set.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// Without the blanks (space, tab, line ends, vertical tab, form feed) at both ends.
constexpr std::string_view TrimAsciiBlanks(std::string_view s) {
  return TrimBytes(s, " \t\r\n\v\f");
}

// Without spaces, tabs, CRs and LFs at both ends: the blanks around an HTTP header's value
// (a vertical tab or form feed there is part of the value).
constexpr std::string_view TrimHeaderBlanks(std::string_view s) { return TrimBytes(s, " \t\r\n"); }

// Without the spaces and tabs at both ends, as table values, settings file lines and form texts
// have always been read: a line end or another control character at an end stays part of the
// value.
constexpr std::string_view TrimSpacesAndTabs(std::string_view s) { return TrimBytes(s, " \t"); }

// Without the control characters and spaces (every byte up to ' ') at both ends, as the settings
// and the configuration have always been read.
constexpr std::string_view TrimControlsAndBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace mirvo::text

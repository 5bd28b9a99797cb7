#include "app/masking.h"

#include <algorithm>
#include <array>

#include "text/ascii.h"
#include "text/fields.h"

namespace mirvo::app {
namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

// At `pos` (just after a separator) begins "name=" with optional blanks before the "=".
bool NameAndEqualsAt(std::string_view text, size_t pos) {
  size_t i = pos;
  while (i < text.size() && IsNameChar(text[i])) ++i;
  if (i == pos) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  return i < text.size() && text[i] == '=';
}

// The end of a value that starts at `pos`.
size_t ValueEnd(std::string_view text, size_t pos) {
  size_t i = pos;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') return i;
    if ((c == '&' || c == ';') && NameAndEqualsAt(text, i + 1)) return i;
    if (text.substr(i, text::kPilcrow.size()) == text::kPilcrow &&
        NameAndEqualsAt(text, i + text::kPilcrow.size()))
      return i;
    ++i;
  }
  return i;
}

// The name that ends right before `sep` (blanks between name and separator allowed).
std::string_view NameBefore(std::string_view text, size_t sep) {
  size_t end = sep;
  while (end > 0 && text[end - 1] == ' ') --end;
  size_t start = end;
  while (start > 0 && IsNameChar(text[start - 1])) --start;
  return text.substr(start, end - start);
}

// "scheme://user:password@": the range of the password, when `pos` is at "://".
bool UrlPasswordAt(std::string_view text, size_t pos, size_t& from, size_t& to) {
  if (text.substr(pos, 3) != "://") return false;
  const size_t start = pos + 3;
  size_t i = start;
  size_t colon = std::string_view::npos;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '/' || c == ' ' || c == '\r' || c == '\n' || c == '\t') return false;
    if (c == ':' && colon == std::string_view::npos) colon = i;
    if (c == '@') break;
    ++i;
  }
  if (i >= text.size() || colon == std::string_view::npos || colon + 1 >= i) return false;
  from = colon + 1;
  to = i;
  return true;
}

}  // namespace

bool IsSecretKey(std::string_view name) {
  if (name.empty()) return false;
  // The named keys (pwd, password, heslo, FBPwd, ProxyPass, SchvalovatObjHeslo,
  // KonfiguraceHeslo) all contain one of these parts.
  static constexpr std::array<std::string_view, 3> kParts = {"pwd", "heslo", "pass"};
  return std::any_of(kParts.begin(), kParts.end(), [&](std::string_view part) {
    return text::ContainsIgnoringAsciiCase(name, part);
  });
}

std::string MaskSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t from = 0, to = 0;
    if (text[i] == ':' && UrlPasswordAt(text, i, from, to)) {
      out.append(text.substr(i, from - i));
      out += kMaskedValue;
      i = to;
      continue;
    }
    const char c = text[i];
    if ((c == '=' || c == ':') && IsSecretKey(NameBefore(text, i))) {
      out += c;
      size_t value = i + 1;
      while (value < text.size() && text[value] == ' ') out += text[value++];
      const size_t end = ValueEnd(text, value);
      if (end > value) out += kMaskedValue;
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace mirvo::app

// Request header rules and the escaping of log lines.
#include "supplier/http_request.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "text/ascii.h"
#include "text/cp1250.h"

namespace mirvo::supplier {
namespace {

namespace http = boost::beast::http;

constexpr std::string_view kMirvoHeader = "x-mirvo";

// At most 19 digits, so any value passed here fits in a 64-bit unsigned integer. An empty value is
// refused like one holding a non-digit.
bool AllDigits(std::string_view s) {
  return !s.empty() && s.size() <= 19 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only the part before the first '?' is compared, so "/mirvo?x=1" matches "/mirvo". Without a '?',
// find gives npos and the whole target is kept.
std::string_view PathOf(std::string_view target) {
  return target.substr(0, target.find('?'));
}

// Views Beast's string in place, without copying.
std::string_view View(boost::beast::string_view s) {
  return {s.data(), s.size()};
}

// The body's framing: exactly one Content-Length of plain digits and nothing else that says how
// long the body is or how it is packed.
std::optional<HttpRefusal> CheckFraming(const RequestHeader& h) {
  // The transfer coding is checked before Content-Length, so a chunked request is answered 411
  // even when it also carries a Content-Length.
  if (h.count(http::field::transfer_encoding) > 0)
    return HttpRefusal{http::status::length_required,
                       "a body must come with a Content-Length, not a transfer coding"};
  if (h.count(http::field::content_encoding) > 0)
    return HttpRefusal{http::status::unsupported_media_type, "a coded body is not accepted"};
  const size_t lengths = h.count(http::field::content_length);
  if (lengths == 0)
    return HttpRefusal{http::status::length_required, "the request has no Content-Length"};
  if (lengths > 1)
    return HttpRefusal{http::status::bad_request, "the request has more than one Content-Length"};
  // With exactly one field present, the indexed lookup yields that field's value. "12a" or "-5"
  // are refused here.
  if (!AllDigits(View(h[http::field::content_length])))
    return HttpRefusal{http::status::bad_request, "the Content-Length is not a number"};
  return std::nullopt;
}

}  // namespace

std::optional<HttpRefusal> CheckRequestHeader(const RequestHeader& h, const ServerLimits& limits,
                                              std::string_view path) {
  // Duplicated fields count once each, so a client cannot slip past the limit by repeating a name.
  const auto fields = std::distance(h.begin(), h.end());
  if (fields > limits.max_header_fields)
    return HttpRefusal{
        http::status::request_header_fields_too_large,
        "the request has more than " + std::to_string(limits.max_header_fields) + " header fields"};
  // The checks run in a fixed order: field count, method, path, framing. A GET with too many
  // fields is therefore answered 431, not 405.
  if (h.method() != http::verb::post)
    return HttpRefusal{http::status::method_not_allowed, "only POST is served"};
  if (PathOf(View(h.target())) != path)
    return HttpRefusal{http::status::not_found, "nothing is served at this path"};
  return CheckFraming(h);
}

// Walks every field, including repeated ones, so several x-mirvo lines keep their order and none
// is merged.
std::vector<std::string> MirvoLines(const RequestHeader& h) {
  std::vector<std::string> lines;
  for (const auto& field : h)
    if (text::EqualsIgnoringAsciiCase(View(field.name_string()), kMirvoHeader))
      lines.push_back(text::Cp1250ToUtf8(View(field.value())));
  return lines;
}

// An HTTP/1.0 request never expects 100 Continue. A missing Expect field reads as empty and gives
// false.
bool ExpectsContinue(const RequestHeader& h) {
  return h.version() >= 11 &&
         text::EqualsIgnoringAsciiCase(View(h[http::field::expect]), "100-continue");
}

std::string HeaderValue(std::string_view utf8) {
  std::string v = text::Utf8ToCp1250(utf8);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

std::string EscapeForLog(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  char hex[8];
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // 0x100 cannot be a byte value, so it marks "no escape".
    unsigned code = 0x100;  // none: the byte stays
    if (c < 0x20 || c == 0x7F) {
      code = c;
    } else if (c == 0xC2 && i + 1 < utf8.size()) {
      // U+0080..U+009F, the C1 controls, are 0xC2 0x80..0x9F in UTF-8.
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        code = next;
        ++i;
      }
    }
    if (code == 0x100) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // A tab gives "\x09" and U+0085 (0xC2 0x85) gives "\x85". The four characters and the
    // terminator fit in hex.
    std::snprintf(hex, sizeof hex, "\\x%02X", code);
    out += hex;
  }
  return out;
}

}  // namespace mirvo::supplier

// What the HTTP layer makes of a request's header before any command sees it: the framing and
// size rules every request passes, the x-mirvo lines exactly as they came, and the forms in which
// values go back into headers and into the log.
#pragma once

#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "supplier/server_limits.h"

namespace mirvo::supplier {

using RequestHeader = boost::beast::http::request_header<>;

// A request refused by the HTTP layer itself: the status to answer (the connection is closed
// after it) and a short English reason for the answer's body and the log.
struct HttpRefusal {
  boost::beast::http::status status;
  std::string reason;
};

// Only a POST to `path` with at most the allowed header fields, and a body framed by one
// Content-Length of plain digits: no chunked or other transfer coding, no content coding (a
// compressed body could grow without bound once unpacked).
std::optional<HttpRefusal> CheckRequestHeader(const RequestHeader& header,
                                              const ServerLimits& limits, std::string_view path);

// The values of the x-mirvo headers (the name in any case), in the order they came, taken byte for
// byte as Windows-1250 and given as UTF-8. Nothing in them is decoded.
std::vector<std::string> MirvoLines(const RequestHeader& header);

// "Expect: 100-continue": the client waits for a word from the server before it sends the body.
bool ExpectsContinue(const RequestHeader& header);

// A value as it may stand in a header: Windows-1250 bytes, no line breaks.
std::string HeaderValue(std::string_view utf8);

// A line for the request log: control characters (C0, DEL and C1) become \xNN, so that nothing a
// client sends can start a line of its own or hide what follows.
std::string EscapeForLog(std::string_view utf8);

}  // namespace mirvo::supplier

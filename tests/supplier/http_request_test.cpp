// The HTTP layer's reading of a request header, without sockets: the framing rules, the x-mirvo
// lines byte for byte and in order, and log lines that nothing can break.
#include "supplier/http_request.h"

#include <gtest/gtest.h>

namespace mirvo::supplier {
namespace {

namespace http = boost::beast::http;

// Builds a POST to /mirvo over HTTP/1.1 by default. insert appends each field in order and keeps
// duplicates, which the two-lengths case needs.
RequestHeader Header(std::vector<std::pair<std::string, std::string>> fields,
                     http::verb method = http::verb::post, std::string target = "/mirvo") {
  RequestHeader h;
  h.method(method);
  h.target(target);
  h.version(11);
  for (const auto& [name, value] : fields) h.insert(name, value);
  return h;
}

// Five fields are allowed, so the six-field case gets 431. A query after the path is still
// accepted, while /mirvo2 gets 404.
TEST(HttpRequest, FramingAndSizeRules) {
  ServerLimits limits;
  limits.max_header_fields = 5;
  const struct {
    const char* what;
    RequestHeader header;
    int status;  // 0: accepted
  } cases[] = {
      {"a plain length", Header({{"Content-Length", "12"}}), 0},
      {"a zero length and a query", Header({{"Content-Length", "0"}}, http::verb::post, "/mirvo?x"),
       0},
      {"no length", Header({}), 411},
      {"chunked", Header({{"Transfer-Encoding", "chunked"}}), 411},
      {"another coding", Header({{"Transfer-Encoding", "gzip"}, {"Content-Length", "3"}}), 411},
      {"gzip content", Header({{"Content-Encoding", "gzip"}, {"Content-Length", "3"}}), 415},
      {"identity content", Header({{"Content-Encoding", "identity"}, {"Content-Length", "3"}}),
       415},
      {"two lengths", Header({{"Content-Length", "3"}, {"Content-Length", "3"}}), 400},
      {"a list", Header({{"Content-Length", "3,3"}}), 400},
      {"letters", Header({{"Content-Length", "abc"}}), 400},
      {"a sign", Header({{"Content-Length", "-1"}}), 400},
      {"too long a number", Header({{"Content-Length", "123456789012345678901"}}), 400},
      {"GET", Header({{"Content-Length", "0"}}, http::verb::get), 405},
      {"another path", Header({{"Content-Length", "0"}}, http::verb::post, "/mirvo2"), 404},
      {"six fields",
       Header(
           {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"Content-Length", "0"}}),
       431},
  };
  for (const auto& c : cases) {
    const auto refusal = CheckRequestHeader(c.header, limits, "/mirvo");
    // A refusal carries its HTTP status, and 0 stands for an accepted header.
    EXPECT_EQ(refusal ? static_cast<int>(refusal->status) : 0, c.status) << c.what;
    if (refusal) {
      // Every refusal also names its reason.
      EXPECT_FALSE(refusal->reason.empty()) << c.what;
    }
  }
}

TEST(HttpRequest, MirvoLinesComeByteForByteAndInOrder) {
  const RequestHeader h = Header({{"X-Mirvo", "command=upload"},
                                  {"Host", "x"},
                                  {"x-mirvo", "pwd=a%41%0A+b"},
                                  {"x-mirvo-other", "no"},
                                  {"X-MIRVO", std::string("par1=/Obj/\x8A\xE1.obj")}});
  // Only fields named exactly x-mirvo, in any case, are returned, in header order. Percent escapes
  // and '+' are left undecoded.
  EXPECT_EQ(MirvoLines(h),
            (std::vector<std::string>{"command=upload", "pwd=a%41%0A+b", "par1=/Obj/Šá.obj"}));
}

TEST(HttpRequest, ContinueIsExpectedOnlyWhenAsked) {
  // The expectation value is matched regardless of case. An empty or absent field, or an HTTP/1.0
  // request, gives false.
  EXPECT_TRUE(ExpectsContinue(Header({{"Expect", "100-Continue"}})));
  EXPECT_FALSE(ExpectsContinue(Header({{"Expect", ""}})));
  EXPECT_FALSE(ExpectsContinue(Header({})));
  RequestHeader old = Header({{"Expect", "100-continue"}});
  old.version(10);
  EXPECT_FALSE(ExpectsContinue(old));
}

TEST(HttpRequest, LogLinesEscapeEveryControlCharacter) {
  // C0 controls and DEL become \xHH in upper-case hex.
  EXPECT_EQ(EscapeForLog("par1=/a\r\nforged\tx\x7F"), "par1=/a\\x0D\\x0Aforged\\x09x\\x7F");
  // C1 controls (U+0085 is a line break to some readers); other letters stay as they are.
  EXPECT_EQ(EscapeForLog("a\xC2\x85z \xC2\xA0 Žluťoučký"), "a\\x85z \xC2\xA0 Žluťoučký");
  // NUL is escaped too. The input is built with an explicit length of 7 so that the NUL is part of
  // it.
  EXPECT_EQ(EscapeForLog(std::string("nul\0end", 7)), "nul\\x00end");
  // For a header value, CR and LF each become a space, giving two spaces between the lines. Each
  // of the non-ASCII letters in "řá" becomes a single byte.
  EXPECT_EQ(HeaderValue("result=řádek 1\r\nřádek 2"),
            "result=\xF8\xE1"
            "dek 1  \xF8\xE1"
            "dek 2");
}

}  // namespace
}  // namespace mirvo::supplier

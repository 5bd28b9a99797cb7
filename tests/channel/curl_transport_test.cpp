// The libcurl transport against a scripted plain-HTTP server on a loopback port: what it puts on
// the wire, which connection carries each request, and what it makes of answers no real server
// gives (garbage, cut-off headers and bodies, stalls, dropped connections). The channel's own
// handling of these outcomes is tested over the in-process fake (channel_test.cpp).
#include "channel/curl_transport.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <random>
#include <thread>

#include "channel/scripted_server.h"

namespace mirvo::channel::testing {
namespace {

// A request to the scripted server with the given header lines and body.
HttpExchange Request(const ScriptedServer& server, std::vector<std::string> headers = {},
                     BodySource* body = nullptr) {
  // Only url, headers and body are set. keep_alive keeps its default, which the keep-alive test
  // shows reuses the connection.
  HttpExchange x;
  x.url = server.Url();
  x.headers = std::move(headers);
  x.body = body;
  return x;
}

// An exact whole-line match, so a header is found only with the very spacing and case given.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(CurlTransport, PostsTheHeaderLinesAndTheBody) {
  // Every request gets the same answer. HttpAnswer writes each value as an "x-mirvo: " line and
  // adds Content-Length, which is why three header lines come back for two values.
  ScriptedServer server([](const ScriptedRequest&) {
    return ScriptedReply{HttpAnswer({"status=0", "size=4"}, "data")};
  });
  CurlTransport transport;
  StringBody body("payload");
  HttpExchange x = Request(server, {"x-mirvo: command=upload", "x-mirvo: par1=/\xE8.txt"}, &body);
  std::string received;
  x.on_body = [&](std::string_view chunk) {
    received.append(chunk);
    return true;
  };
  const HttpOutcome outcome = transport.Post(x);
  ASSERT_TRUE(outcome.transferred) << outcome.error_text;
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(outcome.reason, "OK");
  // Response headers come back as bare lines in arrival order, without the status line.
  EXPECT_EQ(outcome.headers, (std::vector<std::string>{"x-mirvo: status=0", "x-mirvo: size=4",
                                                       "Content-Length: 4"}));
  EXPECT_EQ(received, "data");

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const ScriptedRequest& r = requests[0];
  EXPECT_EQ(r.request_line, "POST /mirvo HTTP/1.1");
  // The 0xE8 byte in the second value reaches the server unchanged.
  EXPECT_EQ(r.MirvoValues(), (std::vector<std::string>{"command=upload", "par1=/\xE8.txt"}));
  EXPECT_TRUE(HasLine(r.headers, "Content-Type: application/octet-stream"));
  // 7 is the length of "payload". The content type and the agent are added by the transport, not
  // by the caller.
  EXPECT_TRUE(HasLine(r.headers, "Content-Length: 7"));
  EXPECT_TRUE(HasLine(r.headers, "User-Agent: MirvoClient"));
  // The body goes at once, without waiting for "100 Continue".
  for (const std::string& line : r.headers) EXPECT_NE(line.rfind("Expect", 0), 0u) << line;
  EXPECT_EQ(r.body, "payload");
}

TEST(CurlTransport, KeepsTheConnectionOnlyForKeepAliveRequests) {
  ScriptedServer server(
      [](const ScriptedRequest&) { return ScriptedReply{HttpAnswer({"status=0"}, "")}; });
  CurlTransport transport;
  HttpExchange plain = Request(server);
  plain.keep_alive = false;
  // Two plain posts in a row, and after each one no connection is kept.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(transport.Post(plain).transferred);
    EXPECT_FALSE(transport.HasKeptConnection());
  }
  HttpExchange kept = Request(server);
  // An exchange left at its default keeps the connection, and its second post reuses the first
  // one's.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(transport.Post(kept).transferred);
    EXPECT_TRUE(transport.HasKeptConnection());
  }
  transport.Release();
  EXPECT_FALSE(transport.HasKeptConnection());

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // Each plain request on a connection of its own, closed after it; the kept one is reused.
  EXPECT_TRUE(HasLine(requests[0].headers, "Connection: close"));
  EXPECT_FALSE(HasLine(requests[2].headers, "Connection: close"));
  // Requests 1 and 2 differ because the plain request's connection was closed, so the first kept
  // request opens a new one.
  EXPECT_NE(requests[0].connection, requests[1].connection);
  EXPECT_NE(requests[1].connection, requests[2].connection);
  EXPECT_EQ(requests[2].connection, requests[3].connection);
}

// What a client sends first on one connection to a loopback port: the listener takes one
// connection, keeps its first bytes and closes it.
class FirstBytesListener {
 public:
  FirstBytesListener() {
    // Binding to port 0 lets the system pick a free port, which getsockname reads back. A backlog
    // of 1 is enough for the single connection.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 1);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread waits up to 20 s for a connection and up to 20 s more for data. It keeps what one
    // recv returns, at most 4096 bytes, and closes, so a client that never connects cannot hang
    // the test for ever.
    thread_ = std::thread([this] {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) return;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      pollfd q{c, POLLIN, 0};
      char buffer[4096];
      if (::poll(&q, 1, 20000) > 0) {
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n > 0) bytes_.assign(buffer, static_cast<size_t>(n));
      }
      ::close(c);
    });
  }
  ~FirstBytesListener() {
    // The thread is joined first so it never uses fd_ after it is closed.
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  // Joins the thread, so the bytes are final once returned. They are empty if nothing arrived.
  std::string Bytes() {
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string bytes_;
};

TEST(CurlTransport, AddressWithoutSchemeGoesOverTlsNeverInClear) {
  // The channel seals parameters only for an explicit "http://", so an address without a scheme
  // must not be sent as plain http either.
  FirstBytesListener listener;
  CurlTransport transport;
  HttpExchange x;
  x.url = "127.0.0.1:" + std::to_string(listener.port()) + "/mirvo";
  x.headers = {"x-mirvo: pwd=tajne-heslo"};
  // The listener closes after the first bytes, so no handshake can complete and the post fails.
  EXPECT_FALSE(transport.Post(x).transferred);
  const std::string sent = listener.Bytes();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.find("tajne-heslo"), std::string::npos);
  // The first bytes are no cleartext request: neither the password value nor a leading POST
  // appears in them.
  EXPECT_NE(sent.rfind("POST", 0), 0u);
  EXPECT_EQ(static_cast<unsigned char>(sent[0]), 0x16u);  // a TLS handshake record
}

TEST(CurlTransport, AnswersNoRealServerGives) {
  // Each answer is followed by the server closing the connection.
  struct Case {
    const char* what;
    std::string answer;
    bool transferred;
    int code;  // libcurl's; 1 for what is no HTTP/1.x answer (HTTP/0.9 is refused)
    long status;
    std::string body;  // what reached on_body
  };
  // 200000 characters, well past the 100 kB named by the case comment.
  const std::string long_line = "x-mirvo: " + std::string(200000, 'x');
  const Case cases[] = {
      {"dropped", "", false, 52, 0, ""},
      {"no HTTP at all", "garbage\r\n\r\n", false, 1, 0, ""},
      {"status beyond three digits", "HTTP/1.1 999999999999 Whatever\r\n\r\n", false, 1, 0, ""},
      {"header line without a colon", "HTTP/1.1 200 OK\r\nx-mirvo status=0\r\n\r\n", false, 8, 200,
       ""},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", false, 8, 200, ""},
      // libcurl refuses a header line over 100 kB.
      {"header line beyond every limit", "HTTP/1.1 200 OK\r\n" + long_line + "\r\n\r\n", false, 27,
       200, ""},
      {"broken chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nxx", false, 56,
       200, ""},
      {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + HttpAnswer({"status=0"}, "ok"),
       true, 0, 200, "ok"},
  };
  // Each case gets a fresh server and transport, so one case's closed connection does not carry
  // into the next.
  for (const Case& c : cases) {
    ScriptedServer server([&](const ScriptedRequest&) {
      // The whole answer is sent, then the connection is closed.
      return ScriptedReply{c.answer, std::string::npos, true};
    });
    CurlTransport transport;
    HttpExchange x = Request(server);
    std::string received;
    x.on_body = [&](std::string_view chunk) {
      received.append(chunk);
      return true;
    };
    const HttpOutcome outcome = transport.Post(x);
    EXPECT_EQ(outcome.transferred, c.transferred) << c.what << ": " << outcome.error_text;
    EXPECT_EQ(outcome.code, c.code) << c.what;
    // error_text is empty exactly when the transfer succeeded.
    EXPECT_EQ(outcome.error_text.empty(), c.transferred) << c.what;
    // A status is reported once the status line parsed, even when the rest failed. That is why the
    // header and length cases expect 200.
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(received, c.body) << c.what;
  }
}

TEST(CurlTransport, NoiseIsNoAnswerAndNoiseInABodyIsJustBytes) {
  // With a fixed seed, the ten blocks of 1 to 3000 random bytes are the same on every run.
  std::mt19937 rng(7);
  std::vector<std::string> noise;
  for (int i = 0; i < 10; ++i) {
    std::string bytes(1 + rng() % 3000, '\0');
    for (char& ch : bytes) ch = static_cast<char>(rng() & 0xFF);
    noise.push_back(bytes);
  }
  size_t next = 0;
  ScriptedServer server([&](const ScriptedRequest&) {
    // Requests alternate. An even count gets a block as the raw answer, an odd count gets the same
    // block as the body of a valid answer. next / 2 keeps each pair on one block: counts 0 and 1
    // use noise[0], counts 2 and 3 use noise[1].
    const std::string& bytes = noise[next / 2 % noise.size()];
    const bool as_body = next++ % 2 == 1;
    return ScriptedReply{as_body ? HttpAnswer({"status=0"}, bytes) : bytes, std::string::npos,
                         true};
  });
  CurlTransport transport;
  // Each block is posted twice, in step with the server's alternation. received is not cleared
  // between the two posts, so the first must leave it empty for the second to equal the block.
  for (const std::string& bytes : noise) {
    HttpExchange x = Request(server);
    std::string received;
    x.on_body = [&](std::string_view chunk) {
      received.append(chunk);
      return true;
    };
    HttpOutcome outcome = transport.Post(x);
    EXPECT_FALSE(outcome.transferred);
    EXPECT_NE(outcome.code, 0);
    EXPECT_FALSE(outcome.error_text.empty());
    EXPECT_TRUE(received.empty());
    outcome = transport.Post(x);
    EXPECT_TRUE(outcome.transferred) << outcome.error_text;
    EXPECT_EQ(received, bytes);
  }
}

TEST(CurlTransport, CutHeadersAndBodiesAreTold) {
  ScriptedServer cut_headers([](const ScriptedRequest&) {
    // Only the first 40 of the 46 bytes are sent, so the answer ends inside a header line.
    return ScriptedReply{"HTTP/1.1 200 OK\r\nx-mirvo: status=0\r\nContent-Le", 40};
  });
  CurlTransport transport;
  HttpOutcome outcome = transport.Post(Request(cut_headers));
  // The transport reports a fixed text of its own for this case, not libcurl's message.
  EXPECT_EQ(outcome.error_text, "odpověď serveru skončila uprostřed hlavičky");

  ScriptedServer cut_body([](const ScriptedRequest&) {
    const std::string answer = HttpAnswer({"status=0"}, std::string(1000, 'z'));
    // All headers and 600 of the 1000 body bytes are sent, that is, the answer minus its last 400
    // bytes.
    return ScriptedReply{answer, answer.size() - 400};
  });
  HttpExchange x = Request(cut_body);
  size_t received = 0;
  x.on_body = [&](std::string_view chunk) {
    received += chunk.size();
    return true;
  };
  outcome = transport.Post(x);
  // 18 is libcurl's code for a transfer that ended short of its announced size. The sink still got
  // every byte that came, and the complete header lines are still returned.
  EXPECT_EQ(outcome.code, 18);
  EXPECT_EQ(received, 600u);
  EXPECT_EQ(outcome.headers,
            (std::vector<std::string>{"x-mirvo: status=0", "Content-Length: 1000"}));
}

TEST(CurlTransport, ErrorPageGoesToTheErrorBody) {
  ScriptedServer server([](const ScriptedRequest&) {
    return ScriptedReply{HttpAnswer({}, "Chyba serveru", 500, "Internal Server Error")};
  });
  CurlTransport transport;
  HttpExchange x = Request(server);
  bool body_called = false;
  x.on_body = [&](std::string_view) {
    body_called = true;
    return true;
  };
  // A 500 answer still counts as transferred. Its body is kept in error_body and never reaches
  // on_body.
  const HttpOutcome outcome = transport.Post(x);
  EXPECT_TRUE(outcome.transferred);
  EXPECT_EQ(outcome.status, 500);
  EXPECT_EQ(outcome.reason, "Internal Server Error");
  EXPECT_EQ(outcome.error_body, "Chyba serveru");
  EXPECT_FALSE(body_called);
}

TEST(CurlTransport, BodySinkAndProgressCanStopTheTransfer) {
  ScriptedServer server([](const ScriptedRequest&) {
    // 4 MiB, so the body arrives in many chunks and a stop takes effect mid-transfer.
    return ScriptedReply{HttpAnswer({"status=0"}, std::string(4 * 1024 * 1024, 'b'))};
  });
  CurlTransport transport;
  HttpExchange refused = Request(server);
  // A sink that refuses its first chunk is told apart from a cancel: body_refused is set, aborted
  // is not, and the code is 23.
  refused.on_body = [](std::string_view) { return false; };
  HttpOutcome outcome = transport.Post(refused);
  EXPECT_FALSE(outcome.transferred);
  EXPECT_TRUE(outcome.body_refused);
  EXPECT_FALSE(outcome.aborted);
  EXPECT_EQ(outcome.code, 23);

  HttpExchange cancelled = Request(server);
  cancelled.on_body = [](std::string_view) { return true; };
  // A progress callback that returns false stops the transfer. This one lets it go on only while
  // nothing has been downloaded, so the first call after bytes arrive cancels it with libcurl's
  // callback-abort code 42.
  cancelled.on_progress = [](uint64_t, uint64_t dl_now, uint64_t, uint64_t) { return dl_now == 0; };
  outcome = transport.Post(cancelled);
  EXPECT_FALSE(outcome.transferred);
  EXPECT_TRUE(outcome.aborted);
  EXPECT_EQ(outcome.code, 42);
}

TEST(CurlTransport, StalledTransferIsGivenUp) {
  ScriptedServer server([](const ScriptedRequest&) {
    // Nothing at all for longer than a transfer may stand still.
    return ScriptedReply{HttpAnswer({"status=0", "size=100"}, std::string(100, 'x')), 0, false,
                         2500};
  });
  CurlTransport transport;
  HttpExchange x = Request(server);
  // The limit is one second without progress. The server sends nothing, so the transfer ends with
  // 28, libcurl's timeout code.
  x.timeouts.low_speed_time = std::chrono::seconds(1);
  const HttpOutcome outcome = transport.Post(x);
  EXPECT_FALSE(outcome.transferred);
  EXPECT_EQ(outcome.code, 28);
}

}  // namespace
}  // namespace mirvo::channel::testing

// An in-process HttpTransport for the request channel's unit tests: it records every exchange the
// channel hands over and answers from a script — answers with their header lines and a body in
// chunks, libcurl-style failures, short bodies, drops after the server acted, progress steps
// (a slow server, so that a Cancel can be pressed in the middle) and proxy refusals. No sockets,
// no threads, no waiting: every callback of the exchange runs inside Post.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "channel/http_transport.h"

namespace mirvo::testing {

// What the fake saw of one request.
struct RecordedExchange {
  std::string url;
  std::vector<std::string> headers;  // the header lines as the channel gave them
  // Read through the BodySource from its start; nullopt when the request had no body.
  std::optional<std::string> body;
  bool keep_alive = true;
  bool fresh_connection = false;
  channel::ProxyRoute proxy;
  std::filesystem::path ca_file;
  channel::Timeouts timeouts;

  // The values of the "x-mirvo" header lines, in order.
  std::vector<std::string> MirvoValues() const;
};

// One scripted answer, or one failure, of the fake. libcurl's result codes name the failures,
// since the channel shows them to the user.
struct FakeReply {
  // 0: an answer arrives. Otherwise the transfer fails with this code and text: before any answer,
  // or after `cut_body_after` bytes of the body when that is set.
  int code = 0;
  std::string error_text;
  long status = 200;
  std::string reason = "OK";
  long proxy_status = 0;             // the status of a proxy's answer to CONNECT
  std::vector<std::string> headers;  // the answer's header lines, without line ends
  std::string body;
  // Only this many bytes of the body arrive, then the connection closes (libcurl's 18 unless
  // `code` says otherwise).
  std::optional<size_t> cut_body_after;
  size_t chunk_size = 16 * 1024;  // on_body receives the body in pieces of at most this size
  // Progress steps before the answer in which nothing moves: a server that takes its time.
  int wait_steps = 0;

  // HTTP 200 with one "x-mirvo" line per value, a Content-Length and the body.
  static FakeReply Answer(std::vector<std::string> mirvo_values, std::string body = {});
  // An answer with another status; its body is what a server puts on an error page.
  static FakeReply HttpStatus(long status, std::string reason, std::string body = {});
  // No answer at all, e.g. 7 (no connection), 28 (time-out), 35 (TLS).
  static FakeReply Failure(int code, std::string text);
  // The server took the request, may have acted on it, and closed without answering (52).
  static FakeReply DroppedAfterRequest();
  // Status 200 announcing the whole body, of which only `arrives` bytes come (18).
  static FakeReply ShortBody(std::vector<std::string> mirvo_values, std::string body,
                             size_t arrives);
  // The proxy answered the tunnel request with `proxy_status` (407, or 401 for a refused
  // account), so no answer from the server (56).
  static FakeReply ProxyRefusal(long proxy_status);
};

class FakeTransport final : public channel::HttpTransport {
 public:
  // The next requests get these replies in order.
  void Queue(FakeReply reply) { queue_.push_back(std::move(reply)); }
  // Every request after the queue gets this reply.
  void AnswerAlways(FakeReply reply);
  // Every request after the queue gets the reply of this function.
  void AnswerWith(std::function<FakeReply(const RecordedExchange&)> answer) {
    answer_ = std::move(answer);
  }

  const std::vector<RecordedExchange>& Exchanges() const { return exchanges_; }
  const RecordedExchange& Last() const { return exchanges_.back(); }

  // A request without a script fails as a server that cannot be reached (7).
  channel::HttpOutcome Post(const channel::HttpExchange& exchange) override;
  // As with libcurl: a keep-alive request keeps its client, a plain request ends it.
  bool HasKeptConnection() const override { return kept_; }
  void Release() override { kept_ = false; }

 private:
  FakeReply NextReply(const RecordedExchange& seen);

  std::deque<FakeReply> queue_;
  std::function<FakeReply(const RecordedExchange&)> answer_;
  std::vector<RecordedExchange> exchanges_;
  bool kept_ = false;
};

}  // namespace mirvo::testing

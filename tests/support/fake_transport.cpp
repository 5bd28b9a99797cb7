/*
 * Plays each request through a local Transfer that calls the exchange's callbacks in libcurl's
 * order (upload chunks, waiting steps, headers, body chunks, each followed by a progress step) and
 * fills the HttpOutcome. Post records the request, including the body read by Upload, before it
 * picks a reply, so a reply function can answer by what was sent. A reply comes from the queue
 * first, then from the AnswerWith or AnswerAlways function, and otherwise is a connect failure.
 * The FakeReply factories only build header lines, bodies and libcurl codes for Transfer to play.
 */
#include "support/fake_transport.h"

#include <algorithm>
#include <utility>

namespace mirvo::testing {
namespace {

using channel::HttpExchange;
using channel::HttpOutcome;

// libcurl's result codes for the failures the fake plays itself.
constexpr int kFailedInit = 2;
constexpr int kCouldntConnect = 7;
constexpr int kPartialFile = 18;
constexpr int kWriteError = 23;
constexpr int kAbortedByCallback = 42;
constexpr int kGotNothing = 52;
constexpr int kRecvError = 56;

// The request body is read in pieces of this size, with a progress step after each.
constexpr size_t kUploadChunk = 64 * 1024;

// One request played through: the exchange's callbacks are called as libcurl calls them
// (upload, waiting, answer headers, body chunks, each followed by a progress step) and the
// outcome is filled as CurlTransport fills it.
class Transfer {
 public:
  Transfer(const HttpExchange& x, HttpOutcome& out) : x_(x), out_(out) {}

  // Reads the body from its start into `body`; false when the transfer ended.
  bool Upload(std::optional<std::string>& body) {
    // Without a body nothing is uploaded: the recorded body stays nullopt and the answer follows
    // at once.
    if (x_.body == nullptr) return true;
    body.emplace();
    // The body is always read from its start; a source that cannot rewind fails with code 2 before
    // any progress step.
    if (!x_.body->Rewind()) return Fail(kFailedInit, "the request body cannot be rewound");
    ul_total_ = x_.body->Size();
    std::string buffer(kUploadChunk, '\0');
    for (;;) {
      const std::optional<size_t> got = x_.body->Read(buffer.data(), buffer.size());
      if (!got) return Fail(kAbortedByCallback, "operation aborted by callback");
      if (*got == 0) return true;
      body->append(buffer, 0, *got);
      ul_now_ += *got;
      // One progress step per chunk, download counters at zero: a 150 KiB body gives reads of 64,
      // 64 and 22 KiB and three steps, then a fourth read returns 0 with no step.
      if (!Step(0, 0)) return false;
    }
  }

  void Answer(const FakeReply& reply) {
    for (int i = 0; i < reply.wait_steps; ++i)
      if (!Step(0, 0)) return;
    // A failure without `cut_body_after` ends before any header arrives, so status, reason and
    // headers keep their defaults; only proxy_status is carried, which lets ProxyRefusal report
    // the proxy's answer.
    if (reply.code != 0 && !reply.cut_body_after) {
      out_.proxy_status = reply.proxy_status;
      Fail(reply.code, reply.error_text);
      return;
    }
    out_.status = reply.status;
    out_.reason = reply.reason;
    out_.proxy_status = reply.proxy_status;
    out_.headers = reply.headers;
    // Clamped to the body's size, yet a cut still fails afterwards: a 10-byte body cut after 4
    // delivers 4 bytes and reports "6 bytes remaining to read".
    const size_t arrives =
        std::min(reply.cut_body_after.value_or(reply.body.size()), reply.body.size());
    // A refused body or an aborted progress step has set its own failure already.
    if (!Deliver(reply, arrives)) return;
    if (reply.cut_body_after) {
      Fail(reply.code != 0 ? reply.code : kPartialFile,
           !reply.error_text.empty()
               ? reply.error_text
               : "transfer closed with " + std::to_string(reply.body.size() - arrives) +
                     " bytes remaining to read");
      return;
    }
    out_.transferred = true;
  }

 private:
  // The first `arrives` bytes of the body: to on_body for status 200, to the error body for any
  // other status.
  bool Deliver(const FakeReply& reply, size_t arrives) {
    // A chunk size of 0 counts as 1, so the loop always advances.
    const size_t chunk = std::max<size_t>(reply.chunk_size, 1);
    for (size_t done = 0; done < arrives;) {
      const std::string_view piece =
          std::string_view(reply.body).substr(done, std::min(chunk, arrives - done));
      if (reply.status != 200) {
        out_.error_body.append(piece);
      } else if (x_.on_body && !x_.on_body(piece)) {
        out_.body_refused = true;
        return Fail(kWriteError, "Failure writing output to destination");
      }
      done += piece.size();
      // The download total is the whole body even when it is cut short, as with an announced
      // Content-Length.
      if (!Step(reply.body.size(), done)) return false;
    }
    return true;
  }

  bool Step(uint64_t dl_total, uint64_t dl_now) {
    // Without a progress callback no step ever aborts.
    if (!x_.on_progress || x_.on_progress(dl_total, dl_now, ul_total_, ul_now_)) return true;
    out_.aborted = true;
    return Fail(kAbortedByCallback, "Callback aborted");
  }

  // Returns false so callers can return its result directly; `transferred` is cleared on every
  // failure.
  bool Fail(int code, std::string text) {
    out_.transferred = false;
    out_.code = code;
    out_.error_text = std::move(text);
    return false;
  }

  const HttpExchange& x_;
  HttpOutcome& out_;
  uint64_t ul_total_ = 0;
  uint64_t ul_now_ = 0;
};

}  // namespace

// The prefix match is exact and case-sensitive: a line such as "X-Mirvo:value" is not counted.
std::vector<std::string> RecordedExchange::MirvoValues() const {
  std::vector<std::string> values;
  constexpr std::string_view kPrefix = "x-mirvo: ";
  for (const std::string& line : headers)
    if (line.rfind(kPrefix, 0) == 0) values.push_back(line.substr(kPrefix.size()));
  return values;
}

FakeReply FakeReply::Answer(std::vector<std::string> mirvo_values, std::string body) {
  FakeReply reply;
  for (const std::string& value : mirvo_values) reply.headers.push_back("x-mirvo: " + value);
  // Content-Length comes after the x-mirvo lines; status and reason stay 200 "OK".
  reply.headers.push_back("Content-Length: " + std::to_string(body.size()));
  reply.body = std::move(body);
  return reply;
}

FakeReply FakeReply::HttpStatus(long status, std::string reason, std::string body) {
  FakeReply reply = Answer({}, std::move(body));
  reply.status = status;
  reply.reason = std::move(reason);
  return reply;
}

FakeReply FakeReply::Failure(int code, std::string text) {
  FakeReply reply;
  reply.code = code;
  reply.error_text = std::move(text);
  return reply;
}

FakeReply FakeReply::DroppedAfterRequest() {
  return Failure(kGotNothing, "Empty reply from server");
}

FakeReply FakeReply::ShortBody(std::vector<std::string> mirvo_values, std::string body,
                               size_t arrives) {
  FakeReply reply = Answer(std::move(mirvo_values), std::move(body));
  // `code` stays 0, so Answer delivers `arrives` bytes and then fails with 18 under the full
  // Content-Length.
  reply.cut_body_after = arrives;
  return reply;
}

FakeReply FakeReply::ProxyRefusal(long proxy_status) {
  FakeReply reply =
      Failure(kRecvError, "CONNECT tunnel failed, response " + std::to_string(proxy_status));
  reply.proxy_status = proxy_status;
  return reply;
}

void FakeTransport::AnswerAlways(FakeReply reply) {
  // Each call returns a copy of the stored reply, so every request gets the same one.
  answer_ = [reply = std::move(reply)](const RecordedExchange&) { return reply; };
}

FakeReply FakeTransport::NextReply(const RecordedExchange& seen) {
  if (!queue_.empty()) {
    FakeReply reply = std::move(queue_.front());
    queue_.pop_front();
    return reply;
  }
  if (answer_) return answer_(seen);
  return FakeReply::Failure(kCouldntConnect, "Failed to connect: no reply was scripted");
}

HttpOutcome FakeTransport::Post(const HttpExchange& x) {
  // A keep-alive request keeps the connection even when its transfer fails; only a plain request
  // clears it, after its transfer.
  if (x.keep_alive) kept_ = true;
  RecordedExchange seen;
  seen.url = x.url;
  seen.headers = x.headers;
  seen.keep_alive = x.keep_alive;
  seen.fresh_connection = x.fresh_connection;
  seen.proxy = x.proxy;
  seen.ca_file = x.ca_file;
  seen.timeouts = x.timeouts;
  HttpOutcome outcome;
  Transfer transfer(x, outcome);
  const bool sent = transfer.Upload(seen.body);
  // The exchange is recorded even when the upload failed; then no reply is taken from the queue.
  exchanges_.push_back(seen);
  if (sent) transfer.Answer(NextReply(exchanges_.back()));
  if (!x.keep_alive) kept_ = false;
  return outcome;
}

}  // namespace mirvo::testing

// The steps of one connection: handshake, waiting for a request, its header, its admission, its
// body, the command, the answer, and again while the client keeps the connection.
#include "supplier/http_session.h"

#include <unistd.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>

#include "supplier/http_request.h"
#include "supplier/sealed_lines.h"

namespace mirvo::supplier {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr const char* kMirvoHeader = "x-mirvo";
constexpr size_t kChunk = 64 * 1024;  // body bytes moved at a time, both ways
constexpr size_t kFirstRead = 4096;   // what a waiting connection reads first
constexpr size_t kKeptBuffer = 16 * 1024;
// After an answer that ends the connection, what the client still sends is read and dropped for
// a moment: closing with unread bytes would reset the connection, and the reset could destroy
// the answer before the client has read it.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr uint64_t kMaxLingerBytes = 64u << 20;

// Bodies must keep moving: in every window of time at least the window's share of the minimum
// rate. A window whose share is met starts the next one at once.
class RateDeadline {
 public:
  RateDeadline(uint64_t min_bytes_per_second, std::chrono::seconds window)
      : quota_(min_bytes_per_second * static_cast<uint64_t>(window.count())), window_(window) {}
  void Restart() {
    start_ = Clock::now();
    bytes_ = 0;
  }
  void Add(uint64_t bytes) {
    bytes_ += bytes;
    if (bytes_ >= quota_) Restart();
  }
  void Arm(beast::tcp_stream& stream) const {
    if (quota_ == 0) {
      stream.expires_never();
    } else {
      stream.expires_at(start_ + window_);
    }
  }

 private:
  uint64_t quota_;
  std::chrono::seconds window_;
  Clock::time_point start_{};
  uint64_t bytes_ = 0;
};

bool ReadAt(int fd, char* out, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool IsParseError(const beast::error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

template <bool kTls>
class Session : public std::enable_shared_from_this<Session<kTls>> {
 public:
  using Stream = std::conditional_t<kTls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

  Session(SessionContext& context, tcp::socket socket, ConnectionCounter::Ticket ticket,
          std::string peer)
      : ctx_(context),
        limits_(context.config.limits),
        stream_(MakeStream(std::move(socket), context)),
        ticket_(std::move(ticket)),
        peer_(std::move(peer)),
        buffer_(limits_.max_header_bytes + kChunk),
        timer_(stream_.get_executor()),
        rate_(limits_.min_bytes_per_second, limits_.rate_window) {}

  void Run() { asio::dispatch(stream_.get_executor(), Bind(&Session::Begin)); }

 private:
  static Stream MakeStream(tcp::socket socket, SessionContext& context) {
    if constexpr (kTls) {
      return Stream(std::move(socket), *context.tls);
    } else {
      return Stream(std::move(socket));
    }
  }
  template <class Step>
  auto Bind(Step step) {
    return beast::bind_front_handler(step, this->shared_from_this());
  }
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }
  void PostToWorker(void (Session::*step)()) { asio::post(ctx_.workers, Bind(step)); }

  void Begin() {
    if constexpr (kTls) {
      Lowest().expires_after(limits_.handshake_timeout);
      stream_.async_handshake(asio::ssl::stream_base::server, Bind(&Session::OnHandshake));
    } else {
      AwaitRequest();
    }
  }

  void OnHandshake(beast::error_code ec) {
    if (ec) return Close();
    AwaitRequest();
  }

  // An idle connection waits for the first bytes of its next request.
  void AwaitRequest() {
    if (buffer_.size() > 0) return ReadHeader();
    Lowest().expires_after(limits_.idle_timeout);
    stream_.async_read_some(buffer_.prepare(kFirstRead), Bind(&Session::OnFirstBytes));
  }

  void OnFirstBytes(beast::error_code ec, size_t n) {
    if (ec) return Close();
    buffer_.commit(n);
    ReadHeader();
  }

  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(limits_.max_header_bytes);
    // Each command has its own limit, checked once the command is known; this one only stops a
    // length that no command takes. (boost::none would mean no limit, but Beast 1.74 compares
    // a length against it as if it were the smallest.)
    parser_->body_limit(std::max(limits_.max_upload_bytes, limits_.max_body_bytes));
    Lowest().expires_after(limits_.header_timeout);
    http::async_read_header(stream_, buffer_, *parser_, Bind(&Session::OnHeader));
  }

  void OnHeader(beast::error_code ec, size_t) {
    if (ec == http::error::header_limit)
      return Refuse(
          {http::status::request_header_fields_too_large,
           "the header is larger than " + std::to_string(limits_.max_header_bytes) + " bytes"});
    if (ec == http::error::body_limit)
      return Refuse({http::status::payload_too_large, "the body is larger than any command takes"});
    if (IsParseError(ec)) return Refuse({http::status::bad_request, ec.message()});
    if (ec) return Close();
    const RequestHeader& header = parser_->get().base();
    if (auto refusal = CheckRequestHeader(header, limits_, ctx_.config.path))
      return Refuse(std::move(*refusal));
    keep_alive_ = parser_->get().keep_alive();
    expect_continue_ = ExpectsContinue(header);
    body_length_ = parser_->content_length().value_or(0);
    std::vector<std::string> lines = MirvoLines(header);
    if constexpr (!kTls) lines = UnsealParameterLines(ctx_.secure, lines);
    // Reading the parameters and this request's faults is quick; so is the rest of a request
    // that needs no password hash, no database and no flush.
    request_ = ctx_.commands.Start(lines, peer_);
    fault_ = ctx_.faults.Next(request_.command());
    if (request_.login_wait().count() > 0) return WaitForLogin();
    if (!request_.quick()) return PostToWorker(&Session::AdmitOnWorker);
    OnAdmitted(ctx_.commands.Admit(request_, body_length_));
  }

  void WaitForLogin() {
    timer_.expires_after(request_.login_wait());
    timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (!ec) self->PostToWorker(&Session::AdmitOnWorker);
    });
  }

  // On a worker: the account and the command's conditions; a request without a body runs at once.
  void AdmitOnWorker() {
    auto refusal = ctx_.commands.Admit(request_, body_length_);
    if (!refusal && body_length_ == 0) return FinishOnWorker();
    asio::post(stream_.get_executor(),
               [self = this->shared_from_this(), r = std::move(refusal)]() mutable {
                 self->OnAdmitted(std::move(r));
               });
  }

  void OnAdmitted(std::optional<CommandAnswer> refusal) {
    if (refusal) {
      close_after_ = body_length_ > 0;  // the body stays unread
      return OnAnswer(std::move(*refusal));
    }
    if (body_length_ > 0) return StartBody();
    Finish();
  }

  void Finish() {
    if (!request_.quick()) return PostToWorker(&Session::FinishOnWorker);
    OnAnswer(fault_.http500 ? CommandAnswer{} : ctx_.commands.Finish(request_));
  }

  void FinishOnWorker() {
    CommandAnswer answer = fault_.http500 ? CommandAnswer{} : ctx_.commands.Finish(request_);
    asio::post(stream_.get_executor(),
               [self = this->shared_from_this(), a = std::move(answer)]() mutable {
                 self->OnAnswer(std::move(a));
               });
  }

  void StartBody() {
    chunk_ = std::make_unique<char[]>(kChunk);
    rate_.Restart();
    if (!expect_continue_) return ReadBody();
    continue_.emplace(http::status::continue_, 11);
    rate_.Arm(Lowest());
    http::async_write(stream_, *continue_, Bind(&Session::OnContinueSent));
  }

  void OnContinueSent(beast::error_code ec, size_t) {
    if (ec) return Close();
    continue_.reset();
    ReadBody();
  }

  void ReadBody() {
    auto& body = parser_->get().body();
    body.data = chunk_.get();
    body.size = kChunk;
    rate_.Arm(Lowest());
    http::async_read_some(stream_, buffer_, *parser_, Bind(&Session::OnBody));
  }

  void OnBody(beast::error_code ec, size_t) {
    if (ec == http::error::need_buffer) ec = {};
    // Cut short or too slow: the request goes, and with it its temporary file.
    if (ec) return Close();
    const size_t n = kChunk - parser_->get().body().size;
    rate_.Add(n);
    if (n > 0 && !request_.WriteBody(std::string_view(chunk_.get(), n))) {
      // The disk said no: the command answers why; the rest of the body is not read.
      close_after_ = true;
      return Finish();
    }
    if (parser_->is_done()) return Finish();
    ReadBody();
  }

  void OnAnswer(CommandAnswer answer) {
    if (!fault_.http500)
      ctx_.Log(answer.log + " status=" + std::to_string(static_cast<int>(answer.status)));
    answer_ = std::move(answer);
    if (fault_.delay_ms <= 0) return Respond();
    timer_.expires_after(std::chrono::milliseconds(fault_.delay_ms));
    timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (!ec) self->Respond();
    });
  }

  // The answer as the fault switches leave it.
  void Respond() {
    if (fault_.http500) {
      answer_ = CommandAnswer{};
      answer_.body = "Internal Server Error";
      return SendAnswer(http::status::internal_server_error, {}, answer_.body.size());
    }
    if (fault_.drop) return Close();
    std::vector<std::string> lines;
    if (!fault_.no_headers) {
      for (std::string line : answer_.lines) {
        if (fault_.status && line.starts_with("status="))
          line = "status=" + std::to_string(fault_.status_value);
        if (fault_.short_body && line.starts_with("size="))
          line = "size=" + std::to_string(std::max<uint64_t>(answer_.body_size(), 1));
        lines.push_back(std::move(line));
      }
    }
    const uint64_t size = answer_.body_size() / (fault_.short_body ? 2 : 1);
    SendAnswer(http::status::ok, lines, size);
  }

  void Refuse(HttpRefusal refusal) {
    ctx_.Log("refused a request from " + peer_ + ": " +
             std::to_string(static_cast<int>(refusal.status)) + " " + refusal.reason);
    close_after_ = true;
    answer_ = CommandAnswer{};
    answer_.body = refusal.reason + "\n";
    SendAnswer(refusal.status, {}, answer_.body.size());
  }

  // The header and the body, in chunks from memory or from the file.
  void SendAnswer(http::status status, const std::vector<std::string>& lines, uint64_t size) {
    response_.emplace(status, 11);
    for (const std::string& line : lines) response_->insert(kMirvoHeader, HeaderValue(line));
    response_->set(http::field::content_type, "application/octet-stream");
    response_->content_length(size);
    response_->keep_alive(keep_alive_ && !close_after_);
    response_->body().data = nullptr;
    response_->body().more = true;
    serializer_.emplace(*response_);
    to_send_ = size;
    sent_ = 0;
    last_chunk_ = 0;
    if (!chunk_ && answer_.has_file()) chunk_ = std::make_unique<char[]>(kChunk);
    rate_.Restart();
    SendChunk();  // the header goes out together with the first chunk
  }

  void OnSent(beast::error_code ec, size_t) {
    if (ec == http::error::need_buffer) ec = {};
    if (ec) return Close();
    sent_ += last_chunk_;
    rate_.Add(last_chunk_);
    if (serializer_->is_done()) return AfterAnswer();
    SendChunk();
  }

  void SendChunk() {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, to_send_ - sent_));
    char* data = nullptr;
    if (n > 0 && answer_.has_file()) {
      // A file that shrank on the way cannot be answered whole any more.
      if (!ReadAt(answer_.file.file.fd(), chunk_.get(), n, sent_)) return Close();
      data = chunk_.get();
    } else if (n > 0) {
      data = answer_.body.data() + sent_;
    }
    auto& body = response_->body();
    body.data = data;
    body.size = n;
    body.more = sent_ + n < to_send_;
    last_chunk_ = n;
    rate_.Arm(Lowest());
    http::async_write(stream_, *serializer_, Bind(&Session::OnSent));
  }

  void AfterAnswer() {
    if (close_after_ || !keep_alive_) return Linger();
    // Ready for the next request; what this one held goes now.
    serializer_.reset();
    response_.reset();
    parser_.reset();
    answer_ = CommandAnswer{};
    request_ = CommandRequest{};
    fault_ = FaultActions{};
    chunk_.reset();
    body_length_ = 0;
    expect_continue_ = false;
    // A kept connection does not keep what a large header made it take.
    if (buffer_.size() == 0 && buffer_.capacity() > kKeptBuffer) buffer_.shrink_to_fit();
    AwaitRequest();
  }

  void Linger() {
    beast::error_code ec;
    Lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return Close();
    if (!chunk_) chunk_ = std::make_unique<char[]>(kChunk);
    Lowest().expires_after(kLingerTime);
    Drain();
  }

  void Drain() {
    Lowest().async_read_some(asio::buffer(chunk_.get(), kChunk), Bind(&Session::OnDrained));
  }

  void OnDrained(beast::error_code ec, size_t n) {
    drained_ += n;
    if (ec || drained_ > kMaxLingerBytes) return Close();
    Drain();
  }

  void Close() {
    beast::error_code ec;
    Lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
    Lowest().close();
  }

  SessionContext& ctx_;
  const ServerLimits& limits_;
  Stream stream_;
  ConnectionCounter::Ticket ticket_;
  std::string peer_;
  beast::flat_buffer buffer_;
  asio::steady_timer timer_;
  RateDeadline rate_;
  std::optional<http::request_parser<http::buffer_body>> parser_;
  std::optional<http::response<http::empty_body>> continue_;
  std::optional<http::response<http::buffer_body>> response_;
  std::optional<http::response_serializer<http::buffer_body>> serializer_;
  CommandRequest request_;
  CommandAnswer answer_;
  FaultActions fault_;
  std::unique_ptr<char[]> chunk_;  // only while a body moves
  uint64_t body_length_ = 0;
  uint64_t to_send_ = 0;
  uint64_t sent_ = 0;
  uint64_t drained_ = 0;
  size_t last_chunk_ = 0;
  bool keep_alive_ = false;
  bool expect_continue_ = false;
  bool close_after_ = false;
};

}  // namespace

void SessionContext::Log(std::string_view line) const {
  if (!config.log_requests) return;
  const std::string escaped = EscapeForLog(line) + "\n";
  std::fwrite(escaped.data(), 1, escaped.size(), stderr);
  std::fflush(stderr);
}

void StartSession(SessionContext& context, tcp::socket socket, ConnectionCounter::Ticket ticket,
                  std::string peer) {
  if (context.tls != nullptr) {
    std::make_shared<Session<true>>(context, std::move(socket), std::move(ticket), std::move(peer))
        ->Run();
  } else {
    std::make_shared<Session<false>>(context, std::move(socket), std::move(ticket), std::move(peer))
        ->Run();
  }
}

}  // namespace mirvo::supplier

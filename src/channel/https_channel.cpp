/*
 * Carries the program's commands to its server as HTTPS requests: each command is a list of
 * name=value parameters that go out as header lines, and the server's answer values come back as
 * header lines too. DoMirvoRequest is the one path every command takes: it marks the channel busy,
 * starts the request log, builds the exchange from the settings (proxy, CA file, time limits),
 * posts it with the proxy-account rounds, and turns the outcome into answer lines or connection
 * errors. Upload walks up to four configured servers in turn, download retries on one server, and
 * select and update pass on the server's result. connection_errors_ and abort_transfer_ are reset
 * near the start of each request that is not refused as busy.
 */
#include "channel/https_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "channel/curl_transport.h"
#include "config/passwords.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "securefile/lines.h"
#include "securefile/securefile.h"
#include "tables/memtable.h"
#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/files.h"
#include "text/numbers.h"

namespace mirvo::channel {
namespace {

// How many answered download attempts DownloadFile makes while the file keeps coming back
// incomplete or refused; unanswered attempts are bounded only by the user's retry answer.
constexpr int kDownloadAnswers = 5;
// Each "OK" of the proxy dialog sends the request again; a bound keeps a scripted or stuck
// dialog from looping for ever.
constexpr int kProxyPromptRounds = 10;
// A select answer is held in memory; a server that sends more than this is not answering a
// query of this program.
constexpr size_t kSelectBodyLimit = size_t{1} << 30;
// How many lines of an error page reach the connection errors.
constexpr size_t kErrorBodyLines = 40;

// DownloadFile compares the errors against this text, so no retry is offered when another request
// was running.
constexpr std::string_view kBusy =
    "Požadavek na server nelze spustit, dokud neskončí předchozí požadavek.";
constexpr std::string_view kAborted = "Přenos byl přerušen uživatelem.";
constexpr std::string_view kNoAnswerValues = "Odpověď serveru neobsahuje žádné hodnoty x-mirvo.";
constexpr std::string_view kNoAddress = "Adresa serveru není nastavena.";

// Marks the channel busy for the length of one request.
class BusyGuard {
 public:
  // Holds a reference to the channel's flag; the destructor clears it on every exit from
  // DoMirvoRequest, returns and exceptions alike.
  explicit BusyGuard(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyGuard() { busy_ = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  bool& busy_;
};

// Zero-padded to two digits for the log's time stamp, e.g. 7 gives "07"; the buffer has room for
// any int.
std::string TwoDigits(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// A setting as it has always been read: without the control characters and spaces at both ends.
std::string TrimmedSetting(const std::string& value) {
  return std::string(text::TrimControlsAndBlanks(value));
}

}  // namespace

// With no transport given the channel makes its own CurlTransport.
HttpsChannel::HttpsChannel(const config::SupplierConfig& supplier, config::SettingsFile& settings,
                           const securefile::SecureFiles& files, ChannelOptions options,
                           std::unique_ptr<HttpTransport> transport)
    : supplier_(supplier),
      settings_(settings),
      files_(files),
      options_(std::move(options)),
      transport_(transport != nullptr ? std::move(transport) : std::make_unique<CurlTransport>()) {
  // An empty program folder falls back to the settings file's folder, which CaFile uses to resolve
  // a relative CA file name.
  if (options_.program_folder.empty()) options_.program_folder = settings_.Path().parent_path();
  RefreshActiveServer();
}

HttpsChannel::~HttpsChannel() = default;

// --- State -------------------------------------------------------------------------------------

void HttpsChannel::RefreshActiveServer() {
  // The local Setup/Server setting wins over the supplier's HTTPSServer value; a setting of blanks
  // only counts as unset.
  const std::string local = TrimmedSetting(settings_.ReadString("Setup", "Server"));
  active_server_ = !local.empty() ? local : supplier_.Value("FTP", "HTTPSServer");
}

void HttpsChannel::Tick() {
  // The times are refreshed only once some bytes were counted, so an idle channel's progress stays
  // as it is.
  if (progress_.BytesDone != 0) UpdateProgressTimes(progress_, SteadyClock::now());
}

void HttpsChannel::CancelTransfer() {
  // abort_transfer_ makes the next progress callback stop the transfer; transfer_cancelled_ is
  // what DownloadFile checks before it offers a retry.
  abort_transfer_ = true;
  transfer_cancelled_ = true;
}

std::string HttpsChannel::NormalizeServerUrl(std::string_view address) const {
  UrlCompletion completion;
  // The client's two flags switch off the completion of the address's prefix and of its suffix
  // separately; the free function of the same name does the work.
  completion.add_prefix = !supplier_.KlientFlag("NedoplnitHTTPSPredponu");
  completion.add_suffix = !supplier_.KlientFlag("NedoplnitHTTPSPriponu");
  return channel::NormalizeServerUrl(address, completion);
}

std::string HttpsChannel::CommandUrl() const {
  return NormalizeServerUrl(!active_server_.empty() ? active_server_
                                                    : supplier_.Value("FTP", "HTTPSServer"));
}

std::string HttpsChannel::ServerUrlForAttempt(int attempt) const {
  // Attempt 0 is the active server, then the supplier's default server, the client's HTTPSServer1
  // and the test server; any other number gives an empty URL, which callers treat as no server.
  switch (attempt) {
    case 0:
      return CommandUrl();
    case 1:
      return NormalizeServerUrl(supplier_.Value("FTP", "DefaultServer"));
    case 2:
      return NormalizeServerUrl(supplier_.Klient("HTTPSServer1"));
    case 3:
      return NormalizeServerUrl(supplier_.Value("FTP", "HttpsSATestDef"));
    default:
      return {};
  }
}

std::string HttpsChannel::ConnectionErrorText(std::optional<std::string_view> text) const {
  // A non-empty given text wins; otherwise the collected errors are joined with CRLF, and with
  // none collected the generic server-not-found text is returned.
  if (text && !text->empty()) return std::string(*text);
  if (connection_errors_.empty()) return std::string(kServerNotFound);
  std::string joined;
  for (size_t i = 0; i < connection_errors_.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += connection_errors_[i];
  }
  return joined;
}

// --- Settings ----------------------------------------------------------------------------------

int HttpsChannel::ConnectionKind() const {
  // 0 means the environment's proxy, 2 a proxy from the settings, any other value a direct
  // connection (see ProxyFromSettings).
  return static_cast<int>(settings_.ReadInteger("Setup", "Connection", 0));
}

ProxyRoute HttpsChannel::ProxyFromSettings() const {
  ProxyRoute route;
  const int kind = ConnectionKind();
  if (kind == 0) return route;  // the environment's proxy; an account only when it asks
  route.kind = ProxyKind::None;
  // Any kind other than 0 and 2 goes direct, and so does kind 2 with no proxy host.
  if (kind != 2) return route;
  std::string host = TrimmedSetting(settings_.ReadString("Setup", "ProxyHost"));
  if (host.empty()) return route;
  long port = static_cast<long>(settings_.ReadInteger("Setup", "ProxyPort", 0));
  // "host:port" typed into the host field, with no port of its own.
  if (const size_t colon = host.find(':'); port <= 0 && colon != std::string::npos &&
                                           host.find(':', colon + 1) == std::string::npos &&
                                           host.find("://") == std::string::npos) {
    // E.g. host "proxy.local:8080" with port 0 becomes host "proxy.local" and port 8080; a second
    // colon or a "://" leaves the host as typed.
    port = static_cast<long>(text::IntegerOrZero(host.substr(colon + 1)));
    host = host.substr(0, colon);
  }
  // ProxyType 1, 2 and 3 choose the SOCKS kinds; 0 and any unknown value mean an HTTP proxy.
  switch (settings_.ReadInteger("Setup", "ProxyType", 0)) {
    case 1:
      route.kind = ProxyKind::Socks5;
      break;
    case 2:
      route.kind = ProxyKind::Socks4;
      break;
    case 3:
      route.kind = ProxyKind::Socks4a;
      break;
    default:
      route.kind = ProxyKind::Http;
      break;
  }
  route.host = host;
  // A port outside 1..65535 becomes 0, the scheme's default.
  route.port = port > 0 && port < 65536 ? port : 0;
  const ProxyAccount stored = StoredProxyAccount();
  // An account with neither user nor password leaves route.user unset, which PostThroughProxy
  // reads as no account given yet.
  if (!stored.user.empty() || !stored.password.empty()) {
    route.user = stored.user;
    route.password = stored.password;
  }
  return route;
}

ProxyAccount HttpsChannel::StoredProxyAccount() const {
  ProxyAccount account;
  // An account typed into the proxy dialog during this run overrides the settings file's user and
  // password.
  account.user =
      session_proxy_user_ ? *session_proxy_user_ : settings_.ReadString("Setup", "ProxyUser");
  if (session_proxy_password_) {
    account.password = *session_proxy_password_;
  } else if (auto plain = config::UnscramblePassword(settings_.ReadString("Setup", "ProxyPass"))) {
    account.password = *plain;  // a value that fails its check counts as an empty password
  }
  return account;
}

fs::path HttpsChannel::CaFile() const {
  // A relative name is taken from the program folder, e.g. "ca.pem" becomes program_folder/ca.pem.
  const std::string name = TrimmedSetting(settings_.ReadString("Setup", kCaFileKey));
  if (name.empty()) return {};
  const fs::path path(name);
  return path.is_absolute() ? path : options_.program_folder / path;
}

// --- Logs --------------------------------------------------------------------------------------

bool HttpsChannel::LogsOn() const {
  // Needs both a log sink and one of the two client flags; without them FlushRequestLog,
  // LogCommand and HTTPSSelect write nothing.
  return log_ != nullptr &&
         (supplier_.KlientFlag("Vyvoj") || supplier_.KlientFlag("VypisHttpsLog"));
}

void HttpsChannel::Log(std::string_view text) {
  // An empty text adds an empty line with no time stamp, which LogRequestStart uses as a
  // separator.
  if (text.empty()) {
    request_log_.emplace_back();
    return;
  }
  // A clock given in the options replaces the system clock, so the stamps can be fixed.
  const auto now = options_.clock ? options_.clock() : std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  // localtime_r fills a local tm instead of the static result that localtime shares.
  localtime_r(&t, &tm);
  // Stamps read "DD.MM. hh:mm:ss " before the text, and every line passes through MaskLine before
  // it is stored.
  request_log_.push_back(TwoDigits(tm.tm_mday) + "." + TwoDigits(tm.tm_mon + 1) + ". " +
                         TwoDigits(tm.tm_hour) + ":" + TwoDigits(tm.tm_min) + ":" +
                         TwoDigits(tm.tm_sec) + " " + MaskLine(text));
}

void HttpsChannel::FlushRequestLog() {
  if (!LogsOn()) return;
  // The sink gets a copy, so request_log_ keeps its lines whatever the sink does with its list.
  Lines copy = request_log_;
  log_->WriteRequestLog(copy);
}

void HttpsChannel::LogCommand(const std::string& url, const Lines& params, const Lines& answers) {
  if (!LogsOn()) return;
  // The URL, the parameters and the answers are each masked, logged as the URL text and two lists.
  log_->LogCommandText(MaskLine(url));
  Lines p;
  for (const std::string& line : params) p.push_back(MaskLine(line));
  log_->LogCommandList(p);
  Lines a;
  for (const std::string& line : answers) a.push_back(MaskLine(line));
  log_->LogCommandList(a);
}

// --- The request -------------------------------------------------------------------------------

bool HttpsChannel::ProgressStep(uint64_t dl_total, uint64_t dl_now, uint64_t ul_total,
                                uint64_t ul_now, uint64_t upload_size) {
  // The download wins: once any bytes have come down, progress follows the download; before that,
  // upload counts are used when the transport reports any.
  if (dl_now > 0) {
    progress_.BytesTotal = dl_total;
    progress_.BytesDone = dl_now;
  } else if (ul_now > 0 || ul_total > 0) {
    // An unknown upload total is replaced by the body's own size, and done is capped at the total,
    // e.g. 600 against a 500-byte total shows 500.
    progress_.BytesTotal = ul_total > 0 ? ul_total : upload_size;
    progress_.BytesDone = std::min(ul_now, progress_.BytesTotal);
  }
  UpdateProgressTimes(progress_, SteadyClock::now());
  // Events run from inside the transfer only when both the flag and the callback are set; a
  // handler that calls DoMirvoRequest there is refused by the busy flag.
  if (process_messages_ && process_events_) process_events_();
  // Returning false makes the transport abort, so CancelTransfer takes effect at the next progress
  // report.
  return !abort_transfer_;
}

void HttpsChannel::AddHttpErrors(const HttpOutcome& outcome) {
  // Cases are checked in order: a user abort, a proxy asking for an account with no whole answer,
  // no whole answer at all, and last an answer other than 200 with its status, reason and up to 40
  // lines of its body.
  if (outcome.aborted) {
    connection_errors_.emplace_back(kAborted);
    return;
  }
  if (!outcome.transferred && outcome.ProxyWantsAccount()) {
    connection_errors_.push_back("ResultCode: " + std::to_string(outcome.proxy_status));
    connection_errors_.emplace_back("ResultStr: Proxy server odmítl přihlášení.");
    return;
  }
  if (!outcome.transferred) {
    connection_errors_.push_back("ResultCode: " + std::to_string(outcome.code));
    connection_errors_.push_back("ResultStr: Server nebo proxy server nebyl nalezen.");
    // A refused body means the sink could not store it, which is reported instead of the
    // transport's own error text.
    if (outcome.body_refused)
      connection_errors_.emplace_back("Odpověď serveru nelze uložit.");
    else if (!outcome.error_text.empty())
      connection_errors_.push_back("Podrobnosti: " + outcome.error_text);
    return;
  }
  // A transferred answer without a status of its own reports the proxy's CONNECT status.
  const long status = outcome.status != 0 ? outcome.status : outcome.proxy_status;
  connection_errors_.push_back("ResultCode: " + std::to_string(status));
  // The reason phrase and the body lines are converted from CP1250 to UTF-8.
  connection_errors_.push_back("ResultStr: " + text::Cp1250ToUtf8(outcome.reason));
  // An empty line separates the status lines from the body lines.
  connection_errors_.emplace_back();
  size_t n = 0;
  for (std::string_view line : securefile::detail::SplitLines(outcome.error_body)) {
    if (++n > kErrorBodyLines) break;
    connection_errors_.push_back(text::Cp1250ToUtf8(line));
  }
}

void HttpsChannel::LogRequestStart(const std::string& url, const Lines& params) {
  // Each request starts a new request log, written out by FlushRequestLog at its end.
  request_log_.clear();
  Log("");
  Log(std::string(23, '='));
  Log(std::string(23, '='));
  Log("DoMirvoRequest Start");
  Log(std::string("Existence HTTP objektu: ") + (transport_->HasKeptConnection() ? "1" : "0"));
  Log("Connection: " + settings_.ReadString("Setup", "Connection"));
  Log("URL: " + url);
  // The first parameter shares the "Parametry:" line; the others follow one per line.
  Log("Parametry: " + (params.empty() ? std::string() : params.front()));
  for (size_t i = 1; i < params.size(); ++i) Log(params[i]);
  Log("");
  Log(std::string(21, '-'));
}

std::optional<HttpExchange> HttpsChannel::PrepareExchange(const std::string& url,
                                                          const Lines& params, bool plain,
                                                          const BodySink& output,
                                                          BodySource* input) {
  // A failure to build the header values ends the request before any connection, its message being
  // the only connection error.
  auto header_values = BuildHeaderValues(params, plain, files_);
  if (!header_values) {
    connection_errors_ = {header_values.message()};
    Log(header_values.message());
    return std::nullopt;
  }
  // The URL is checked only after the header values, so a header error comes first.
  if (url.empty()) {
    connection_errors_ = {std::string(kNoAddress)};
    return std::nullopt;
  }
  HttpExchange x;
  x.url = url;
  for (const std::string& value : *header_values)
    x.headers.push_back(std::string(kHeaderName) + ": " + value);
  x.body = input;
  // A plain http request does not keep its connection.
  x.keep_alive = !plain;
  // Reads may reuse the kept connection; an upload, a rename, a delete or a statement that
  // changes data goes on a new one, so that it is never sent twice.
  const std::string command = ValueOf(params, "command");
  // Any other command, or no command at all, counts as one that changes data.
  x.fresh_connection = command != "dbselect" && command != "download";
  x.ca_file = CaFile();
  x.timeouts = options_.timeouts;
  const uint64_t upload_size = input != nullptr ? input->Size() : 0;
  // The total starts at the upload size, 0 without a body, until the transport reports anything.
  progress_.BytesTotal = upload_size;
  x.on_body = output;
  // The callback holds this, so the exchange is only good while the channel lives; upload_size is
  // captured by value as ProgressStep's fallback total.
  x.on_progress = [this, upload_size](uint64_t dt, uint64_t dn, uint64_t ut, uint64_t un) {
    return ProgressStep(dt, dn, ut, un, upload_size);
  };
  x.proxy = ProxyFromSettings();
  return x;
}

// A proxy that wants an account (407) gets the stored one first, without asking; only when it
// refuses that as well does the proxy dialog ask, as long as the user confirms it.
HttpOutcome HttpsChannel::PostThroughProxy(HttpExchange& x) {
  // A route that already carries the stored account counts as having given it, so its first
  // refusal goes straight to the dialog.
  bool stored_account_given = x.proxy.user.has_value();
  int prompts = 0;
  for (;;) {
    HttpOutcome outcome = transport_->Post(x);
    // Any abort, and any outcome other than a request for an account, ends the loop as it is.
    if (outcome.aborted || !outcome.ProxyWantsAccount()) return outcome;
    const ProxyAccount stored = StoredProxyAccount();
    // The stored account is read again each round, so the dialog offers what was typed in an
    // earlier round.
    if (!stored_account_given) {
      stored_account_given = true;
      Log("Proxy 407: ucet z nastaveni");
      x.proxy.user = stored.user;
      x.proxy.password = stored.password;
      continue;
    }
    // With no dialog, or after kProxyPromptRounds prompts, the last refusal is returned.
    if (proxy_prompt_ == nullptr || ++prompts > kProxyPromptRounds) return outcome;
    Log("Proxy 407: dotaz na ucet");
    auto account = proxy_prompt_->AskProxyAccount(stored.user, stored.password);
    // A cancelled dialog returns the refusal as it is.
    if (!account) return outcome;
    RememberProxyAccount(*account);
    x.proxy.user = account->user;
    x.proxy.password = account->password;
  }
}

// The account typed into the proxy dialog holds for this run; in the settings file only when
// "Zapamatovat heslo" was ticked.
void HttpsChannel::RememberProxyAccount(const ProxyAccount& account) {
  // The session values take effect at once through StoredProxyAccount, whether or not they are
  // written to the file.
  session_proxy_user_ = account.user;
  session_proxy_password_ = account.password;
  if (!account.remember) return;
  (void)settings_.WriteString("Setup", "ProxyUser", account.user);
  if (auto scrambled = config::ScramblePassword(account.password))
    (void)settings_.WriteString("Setup", "ProxyPass", *scrambled);
}

bool HttpsChannel::TakeOutcome(const HttpOutcome& outcome, bool dbselect, bool system_transport,
                               Lines& answers) {
  // Only a whole 200 answer is parsed; anything else becomes connection errors, the first of them
  // going into the request log.
  if (outcome.aborted || !outcome.transferred || outcome.status != 200) {
    AddHttpErrors(outcome);
    Log(connection_errors_.empty() ? std::string() : connection_errors_.front());
    return false;
  }
  answers = ParseAnswerLines(outcome.headers);
  last_answers_ = answers;
  // The total becomes the size named by the answers, and done is filled up to it only when the
  // request counts as answered.
  progress_.BytesTotal = AnswerSize(answers);
  Log("Odpoved: ");
  for (const std::string& line : answers) Log(line);
  // RequestAnswered decides from the status and the answers, told whether the environment's proxy
  // kind (0) was used.
  const bool result = RequestAnswered(outcome.status, answers, dbselect, system_transport);
  // An answer without values adds its note even when the result is true.
  if (answers.empty()) connection_errors_.emplace_back(kNoAnswerValues);
  if (result) progress_.BytesDone = progress_.BytesTotal;
  return result;
}

bool HttpsChannel::DoMirvoRequest(const std::string& url, const Lines& params, Lines& answers,
                                  const BodySink& output, BodySource* input) {
  // Cleared on every call, the busy refusal included.
  answers.clear();
  if (busy_) {
    // A handler run from inside the transfer's event processing; the running request goes on.
    connection_errors_ = {std::string(kBusy)};
    return false;
  }
  // Set only after the busy check, so a refused nested call does not clear the running request's
  // flag.
  BusyGuard guard(busy_);
  last_answers_.clear();
  try {
    LogRequestStart(url, params);
    const bool plain = IsPlainHttp(url);
    const int kind = ConnectionKind();
    const bool dbselect = ValueOf(params, "command") == "dbselect";
    // A cancel made before this point is dropped, so it stops only a transfer already under way.
    abort_transfer_ = false;
    StartProgress(progress_, SteadyClock::now());
    Log("HTTP objekt vytvoren.");
    connection_errors_.clear();

    std::optional<HttpExchange> x = PrepareExchange(url, params, plain, output, input);
    // A failed preparation still writes the request log.
    if (!x) {
      FlushRequestLog();
      return false;
    }
    if (kind == 2) Log("zpracovani proxyType");
    Log(kind == 0 ? "Pripojeni pres proxy prostredi" : "Pripojeni primo nebo pres proxy");
    const HttpOutcome outcome = PostThroughProxy(*x);
    Log(std::string("Konec pripojovani: ") + (outcome.transferred ? "1" : "0"));
    const bool result = TakeOutcome(outcome, dbselect, kind == 0, answers);
    FlushRequestLog();
    return result;
  } catch (const std::exception& e) {
    connection_errors_ = {std::string("Neočekávaná chyba při komunikaci: ") + e.what()};
    return false;
  }
}

// --- Commands ----------------------------------------------------------------------------------

HttpsChannel::Account HttpsChannel::CommandAccount(const UploadTarget* on) const {
  // An explicit target brings its own URL and account; otherwise the active server with the
  // supplier's FTP account.
  if (on != nullptr) return {on->url, on->user, on->password};
  return {CommandUrl(), supplier_.Value("FTP", "Jmeno"), supplier_.Value("FTP", "Heslo")};
}

bool HttpsChannel::Command(const Account& account, Lines params, Lines& answers,
                           const BodySink& output, BodySource* input) {
  // The command is logged whatever its result, with the answers as they came back.
  const bool ok = DoMirvoRequest(account.url, params, answers, output, input);
  LogCommand(account.url, params, answers);
  return ok;
}

std::optional<UploadTarget> HttpsChannel::TargetForAttempt(int attempt) const {
  // Only attempts 0 to 3 exist, and an unconfigured server gives no target; the test server,
  // attempt 3, has its own account.
  if (attempt < 0 || attempt > 3) return std::nullopt;
  UploadTarget target;
  target.attempt = attempt;
  target.url = ServerUrlForAttempt(attempt);
  if (target.url.empty()) return std::nullopt;
  target.user = attempt < 3 ? supplier_.Value("FTP", "Jmeno")
                            : supplier_.Value("FTP", "HttpsSATestDefName");
  target.password =
      attempt < 3 ? supplier_.Value("FTP", "Heslo") : supplier_.Value("FTP", "HttpsSATestDefPwd");
  return target;
}

bool HttpsChannel::UploadFile(const fs::path& local, std::string_view remote, UploadTarget* won) {
  std::error_code ec;
  // "-1" is sent when the file's time cannot be read or has no DOS form.
  std::string date = "-1";
  const auto time = fs::last_write_time(local, ec);
  if (!ec) {
    if (auto dos = DosDateTimeOf(time)) date = std::to_string(*dos);
  }
  bool tried = false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string url = ServerUrlForAttempt(attempt);
    if (url.empty()) continue;  // a server that is not configured is not tried
    // The file is opened again for each server, so each attempt sends it from its start; a file
    // that cannot be opened ends all attempts.
    auto body = FileBody::Open(local);
    if (!body) {
      connection_errors_ = {body.message()};
      return false;
    }
    // TargetForAttempt has a value here, since it rebuilds the same non-empty URL.
    UploadTarget target = *TargetForAttempt(attempt);
    Lines params = {"command=upload", "user=" + target.user, "pwd=" + target.password,
                    "par1=" + std::string(remote), "date=" + date};
    Lines answers;
    tried = true;
    const bool answered =
        Command({target.url, target.user, target.password}, params, answers, {}, body->get());
    // The winning server goes into last_upload_ and won, and later commands can pass it as their
    // target.
    if (answered && StatusOk(answers)) {
      last_upload_ = target;
      if (won != nullptr) *won = target;
      return true;
    }
    // An answered refusal keeps the request's errors, adds the status, and the next server is
    // tried.
    if (answered)
      connection_errors_.push_back("Server odmítl soubor (status " + ValueOf(answers, "status") +
                                   ").");
    // A cancelled upload is not sent on to the next server.
    if (abort_transfer_ || busy_) return false;
  }
  // With no configured server at all, the only error is the missing address.
  if (!tried) connection_errors_ = {std::string(kNoAddress)};
  return false;
}

bool HttpsChannel::DownloadFile(std::string_view remote, const fs::path& local,
                                const UploadTarget* on) {
  // Every attempt goes to the same server with the same account and parameters.
  const Account account = CommandAccount(on);
  const Lines params = {"command=download", "user=" + account.user, "pwd=" + account.password,
                        "par1=" + std::string(remote)};
  int answered_count = 0;
  for (;;) {
    // -1 marks the attempt as unanswered until an answer arrives; 0 marks an answered one.
    last_download_answered_ = -1;
    Lines answers;
    bool answered = false;
    bool complete = false;
    // Only a local file failure ends at once; DownloadAttempt returns true for every network
    // outcome.
    if (!DownloadAttempt(account, params, local, answers, answered, complete)) return false;
    if (answered) {
      last_download_answered_ = 0;
      if (complete) return true;
      // E.g. with kDownloadAnswers 5, the fifth answered attempt that is incomplete or refused
      // gives up.
      if (++answered_count >= kDownloadAnswers) return false;
      continue;
    }
    // No answer: a cancel ends at once; otherwise the user may try again.
    if (transfer_cancelled_ || abort_transfer_) return false;
    // A busy refusal is not a network failure, so no retry is offered.
    if (connection_errors_.size() == 1 && connection_errors_.front() == kBusy) return false;
    // Without an error prompt an unanswered attempt is final.
    if (error_prompt_ == nullptr || !error_prompt_->AskRetry(account.url)) return false;
  }
}

// One attempt. False only for a local failure (the temporary file), which no retry mends.
bool HttpsChannel::DownloadAttempt(const Account& account, const Lines& params,
                                   const fs::path& local, Lines& answers, bool& answered,
                                   bool& complete) {
  // The body goes into text::AtomicFile and is committed to local only after the size check.
  auto temp = text::AtomicFile::Begin(local);
  if (!temp) {
    connection_errors_ = {temp.message()};
    return false;
  }
  bool write_failed = false;
  // After a failed write the sink returns false, which stops the transfer as a refused body.
  BodySink sink = [&](std::string_view chunk) {
    if (!temp->Write(chunk)) write_failed = true;
    return !write_failed;
  };
  answered = Command(account, params, answers, sink, nullptr);
  // A write failure replaces the errors with one naming the file and ends the download without a
  // retry.
  if (write_failed) {
    connection_errors_ = {"Soubor nelze zapsat: " + local.string()};
    answered = false;
    return false;
  }
  // An unanswered or refused attempt returns true without committing, leaving the retry to
  // DownloadFile.
  if (!answered || !StatusOk(answers)) return true;
  const uint64_t expected = AnswerSize(answers);
  // The size named by the answer must match the bytes written exactly; e.g. 900 written of 1000 is
  // reported and the attempt counts as answered but incomplete.
  if (temp->Written() != expected) {
    connection_errors_ = {"Soubor ze serveru nepřišel celý (" + std::to_string(temp->Written()) +
                          " z " + std::to_string(expected) + " bajtů)."};
    return true;
  }
  if (Status s = temp->Commit(); !s) {
    connection_errors_ = {s.message()};
    return false;
  }
  complete = true;
  const auto date = text::ParseInteger(ValueOf(answers, "date"));
  // Only a positive value that fits 32 bits is taken as a DOS date and time; a failure to set the
  // file time does not fail the download.
  if (date && *date > 0 && *date <= 0xFFFFFFFFLL) {
    if (auto time = FileTimeOfDos(static_cast<uint32_t>(*date))) {
      std::error_code ec;
      fs::last_write_time(local, *time, ec);
    }
  }
  return true;
}

bool HttpsChannel::RenameRemoteFile(std::string_view old_name, std::string_view new_name,
                                    const UploadTarget* on) {
  const Account account = CommandAccount(on);
  Lines answers;
  // Rename, like delete below, counts as done only when it was answered and its status is OK.
  return Command(account,
                 {"command=rename", "user=" + account.user, "pwd=" + account.password,
                  "par1=" + std::string(old_name), "par2=" + std::string(new_name)},
                 answers) &&
         StatusOk(answers);
}

bool HttpsChannel::DeleteRemoteFile(std::string_view remote, const UploadTarget* on) {
  const Account account = CommandAccount(on);
  Lines answers;
  return Command(account,
                 {"command=delete", "user=" + account.user, "pwd=" + account.password,
                  "par1=" + std::string(remote)},
                 answers) &&
         StatusOk(answers);
}

bool HttpsChannel::HttpsDirectSelectStream(const Lines& lines, std::string& stream_bytes) {
  stream_bytes.clear();
  const Account account = CommandAccount(nullptr);
  // The fixed parameters come first, then the caller's lines in their order.
  Lines params = {"command=dbselect", "FIB=1", "user=" + account.user, "pwd=" + account.password};
  params.insert(params.end(), lines.begin(), lines.end());
  std::string body;
  BodySink sink = [&body](std::string_view chunk) {
    // A body that would grow past kSelectBodyLimit is refused before the append, which stops the
    // transfer.
    if (body.size() + chunk.size() > kSelectBodyLimit) return false;
    body.append(chunk);
    return true;
  };
  Lines answers;
  if (!Command(account, params, answers, sink, nullptr)) return false;
  if (!StatusOk(answers)) {
    connection_errors_.push_back("Server dotaz odmítl (status " + ValueOf(answers, "status") +
                                 ").");
    return false;
  }
  // An OK answer with no body succeeds with empty stream_bytes.
  if (body.empty()) return true;
  // stream_bytes gets the decoded bytes only when decoding succeeds.
  auto decoded = DecodeSelectBody(body);
  if (!decoded) {
    connection_errors_ = {decoded.message()};
    return false;
  }
  stream_bytes = std::move(decoded).value();
  return true;
}

bool HttpsChannel::HttpsDirectSelect(tables::MemTable& table, const Lines& lines) {
  std::string stream;
  if (!HttpsDirectSelectStream(lines, stream)) return false;
  // An empty stream leaves the table untouched and still succeeds.
  if (stream.empty()) return true;
  if (Status s = table.LoadFromStreamBytes(stream); !s) {
    connection_errors_ = {"Odpověď serveru nelze načíst do tabulky: " + s.message()};
    return false;
  }
  return true;
}

bool HttpsChannel::HTTPSSelect(tables::MemTable& table, std::string_view sql) {
  Lines list;
  // NactiHttpsUdaje sets the database and account values first, and the SQL follows them.
  NactiHttpsUdaje(list);
  list.push_back("SQL=" + std::string(sql));
  const bool ok = HttpsDirectSelect(table, list);
  // "True" or "False" is appended only for the log.
  list.emplace_back(ok ? "True" : "False");
  if (LogsOn()) {
    for (std::string& line : list) line = MaskLine(line);
    log_->LogCommandList(list);
  }
  return ok;
}

std::string HttpsChannel::HttpsDirectUpdate(const Lines& lines) {
  const Account account = CommandAccount(nullptr);
  Lines params = {"command=dbupdate", "FIB=1", "user=" + account.user, "pwd=" + account.password};
  params.insert(params.end(), lines.begin(), lines.end());
  Lines answers;
  // A request that did not connect or was not answered returns kConnectionErrorResult instead of a
  // server result.
  if (!Command(account, params, answers)) return std::string(kConnectionErrorResult);
  std::string result = ValueOf(answers, "result");
  // Callers take an empty result for a statement that ran. A refusal without a text of its own
  // must not read as one.
  if (!StatusOk(answers)) {
    const std::string refused = "Server příkaz odmítl (status " + ValueOf(answers, "status") + ").";
    connection_errors_.push_back(refused);
    if (result.empty()) result = refused;
  }
  return result;
}

std::string HttpsChannel::HTTPSUpdate(std::string_view sql) {
  Lines list;
  NactiHttpsUdaje(list);
  list.push_back("SQL=" + FlattenUpdateSql(sql));
  return HttpsDirectUpdate(list);
}

void HttpsChannel::NactiHttpsUdaje(Lines& list) {
  // The active server is read again here, so a changed Setup/Server setting holds from the next
  // select or update.
  RefreshActiveServer();
  // An empty supplier value falls back to the built-in default, e.g. no DB value gives
  // config::kDefaultDatabase as par1.
  auto or_default = [this](std::string_view key, std::string fallback) {
    std::string v = supplier_.Value("FTP", key);
    return v.empty() ? fallback : v;
  };
  SetValueOf(list, "par1", or_default("DB", std::string(config::kDefaultDatabase)));
  SetValueOf(list, "FBUser", or_default("FBUser", std::string(config::kDefaultFBUser)));
  SetValueOf(list, "FBPwd", or_default("FBPwd", config::DefaultFBPassword()));
  // Noted only under the Vyvoj flag, when the local Server setting overrides the supplier's.
  if (log_ != nullptr && supplier_.KlientFlag("Vyvoj") &&
      !TrimmedSetting(settings_.ReadString("Setup", "Server")).empty()) {
    log_->LogDiagnosticNote("NactiHttpsUdaje.HTTPSServer 2: " + active_server_ +
                            " Nastaven HTTPS server v mirvo.ini, bere se prednostne !");
  }
}

}  // namespace mirvo::channel

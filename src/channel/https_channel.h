// The request channel: every exchange with the supplier's server goes through `DoMirvoRequest`,
// one HTTP POST carrying "x-mirvo" parameter headers and an optional body, and through the six
// commands built on it (upload, download, rename, delete, dbselect, dbupdate). The channel also
// keeps the server address in force, the proxy settings, the transfer progress that download
// dialogs show, the connection errors, the abort flags and the request logs.
//
// One instance for the program, owned by the application and passed by reference; used from the
// user-interface thread only. Requests are synchronous; while one runs, the channel calls the
// process-events callback it was given after each progress step (when
// `ProcessMessagesDuringTransfer` is on), so Cancel buttons work through `AbortTransfer`. A
// request started from inside such a callback is refused, never nested.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "channel/channel_prompts.h"
#include "channel/http_transport.h"
#include "channel/progress.h"
#include "channel/server_url.h"
#include "channel/wire.h"
#include "text/result.h"

namespace mirvo::config {
class SettingsFile;
class SupplierConfig;
}  // namespace mirvo::config
namespace mirvo::securefile {
class SecureFiles;
}
namespace mirvo::tables {
class MemTable;
}

namespace mirvo::channel {

namespace fs = std::filesystem;

// The settings key of section `Setup` naming a CA file (PEM) that is trusted besides the
// system's store; a relative name lies in the program folder.
inline constexpr std::string_view kCaFileKey = "CAFile";

// `HttpsDirectUpdate`'s answer when the request failed.
inline constexpr std::string_view kConnectionErrorResult = "Connection Error!";
// The text of the connection error box when nothing more is known, and its caption.
inline constexpr std::string_view kServerNotFound =
    "Server nebo proxy server nebyl nalezen. Zkontrolujte prosím připojení k Internetu.";
inline constexpr std::string_view kConnectionErrorCaption = "Chyba při připojení k serveru!";

// The server and account that took an upload: its follow-up (rename, delete, polling for the
// answer) must go to the same place.
struct UploadTarget {
  int attempt = 0;  // 0 … 3
  std::string url;  // normalised
  std::string user;
  std::string password;
};

// Receives a response body; false stops the transfer as a failure.
using BodySink = std::function<bool(std::string_view)>;

struct ChannelOptions {
  fs::path program_folder;  // where a relative CA file lies
  Timeouts timeouts;
  // The moment of the request log's stamps; the local wall-clock time when empty.
  std::function<std::chrono::system_clock::time_point()> clock;
};

class HttpsChannel {
 public:
  // `transport` carries the requests; libcurl when none is given (tests give a scripted fake).
  HttpsChannel(const config::SupplierConfig& supplier, config::SettingsFile& settings,
               const securefile::SecureFiles& files, ChannelOptions options = {},
               std::unique_ptr<HttpTransport> transport = nullptr);
  ~HttpsChannel();
  HttpsChannel(const HttpsChannel&) = delete;
  HttpsChannel& operator=(const HttpsChannel&) = delete;

  // --- Wiring ------------------------------------------------------------------------------
  void SetLog(ChannelLog* log) { log_ = log; }
  void SetConnectionErrorPrompt(ConnectionErrorPrompt* prompt) { error_prompt_ = prompt; }
  void SetProxyPrompt(ProxyPrompt* prompt) { proxy_prompt_ = prompt; }
  // Lets the user interface process pending events; called after progress steps.
  void SetProcessEvents(std::function<void()> process) { process_events_ = std::move(process); }
  void SetTimeouts(const Timeouts& timeouts) { options_.timeouts = timeouts; }
  const Timeouts& GetTimeouts() const { return options_.timeouts; }

  // --- State ---------------------------------------------------------------------------------
  // `ActiveServer`: `Setup` `Server` when not empty, else `FTP` `HTTPSServer`. Set at start-up,
  // after the configuration dialog, after the connection-error dialog's settings button and
  // before every direct SQL command.
  void RefreshActiveServer();
  const std::string& ActiveServer() const { return active_server_; }
  const Lines& ConnectionErrors() const { return connection_errors_; }
  const TransferProgress& Progress() const { return progress_; }
  // A poll that found nothing yet shows no bytes: the counts of that attempt are forgotten.
  void ResetTransferCounts() {
    progress_.BytesDone = 0;
    progress_.BytesTotal = 0;
  }
  // The transfer dialogs' 1000 ms timer: recomputes the times and their texts while bytes move.
  void Tick();
  // The Cancel button of a transfer dialog: sets `AbortTransfer` and `TransferCancelled`.
  void CancelTransfer();
  bool AbortTransfer() const { return abort_transfer_; }
  bool TransferCancelled() const { return transfer_cancelled_; }
  // Transfer dialogs clear it when they open.
  void ClearTransferCancelled() { transfer_cancelled_ = false; }
  // −1 before each download attempt, 0 once the server answered it.
  int LastDownloadAnswered() const { return last_download_answered_; }
  bool ProcessMessagesDuringTransfer() const { return process_messages_; }
  void SetProcessMessagesDuringTransfer(bool on) { process_messages_ = on; }
  bool Busy() const { return busy_; }
  // The lines of the last request's log (kept in memory whether or not they were written).
  const Lines& RequestLog() const { return request_log_; }
  // The answer values of the last request that got an HTTP answer (empty otherwise): callers
  // tell a refusal by the server (a `status` other than "0") from a missing connection.
  const Lines& LastAnswers() const { return last_answers_; }
  // The server and account of the last successful upload.
  const std::optional<UploadTarget>& LastUploadTarget() const { return last_upload_; }

  // --- Addresses -----------------------------------------------------------------------------
  std::string NormalizeServerUrl(std::string_view address) const;
  // The normalised address of an upload attempt: 0 `ActiveServer` (or `HTTPSServer`), 1
  // `DefaultServer`, 2 `Klient` `HTTPSServer1`, 3 the backup server `HttpsSATestDef`. Empty when
  // that address is not configured.
  std::string ServerUrlForAttempt(int attempt) const;
  // `ActiveServer` or, when empty, `HTTPSServer`, normalised.
  std::string CommandUrl() const;

  // --- The request ---------------------------------------------------------------------------
  // One POST to `url`. True when HTTP 200 arrived with at least one answer value (and, for a
  // `dbselect` over `Connection` 0, a body announced). `answers` receives the answer values;
  // `output`, when given, the body of such an answer. `input` is the request body.
  bool DoMirvoRequest(const std::string& url, const Lines& params, Lines& answers,
                      const BodySink& output = {}, BodySource* input = nullptr);

  // --- Commands ------------------------------------------------------------------------------
  // The server and account of an upload attempt (see ServerUrlForAttempt); none when that
  // server is not configured. A send that was interrupted finishes where its upload went.
  std::optional<UploadTarget> TargetForAttempt(int attempt) const;
  // `upload` with up to four attempts (see ServerUrlForAttempt); an attempt whose server is not
  // configured is skipped. On success `won` (and LastUploadTarget) says where it went.
  bool UploadFile(const fs::path& local, std::string_view remote, UploadTarget* won = nullptr);
  // `download` into `local`. The body goes to a temporary file beside it, which replaces `local`
  // only when the server said status 0 and the body has exactly the announced `size`; otherwise
  // `local` stays as it was. Up to five answered attempts; an attempt without an answer shows
  // the connection-error dialog (not after a cancel), whose "Opakovat" tries again.
  bool DownloadFile(std::string_view remote, const fs::path& local,
                    const UploadTarget* on = nullptr);
  bool RenameRemoteFile(std::string_view old_name, std::string_view new_name,
                        const UploadTarget* on = nullptr);
  bool DeleteRemoteFile(std::string_view remote, const UploadTarget* on = nullptr);
  // `dbselect`; the answer's table fills `table` when the body is not empty.
  bool HttpsDirectSelect(tables::MemTable& table, const Lines& lines);
  // The same, handing back the decoded table stream (empty when the body was empty).
  bool HttpsDirectSelectStream(const Lines& lines, std::string& stream_bytes);
  bool HTTPSSelect(tables::MemTable& table, std::string_view sql);
  // `dbupdate`: the answer value `result`, or "Connection Error!" when the request failed. A
  // non-zero status with an empty `result` answers a text saying so: never empty on failure.
  std::string HttpsDirectUpdate(const Lines& lines);
  std::string HTTPSUpdate(std::string_view sql);
  // Refreshes `ActiveServer` and sets `par1` = `DB`, `FBUser`, `FBPwd` in the list.
  void NactiHttpsUdaje(Lines& list);

  // The text of the connection error box (`ShowConnectionError`): the given text, else the lines
  // of `ConnectionErrors`, else kServerNotFound.
  std::string ConnectionErrorText(std::optional<std::string_view> text = std::nullopt) const;

 private:
  struct Account {
    std::string url;
    std::string user;
    std::string password;
  };
  Account CommandAccount(const UploadTarget* on) const;
  bool Command(const Account& account, Lines params, Lines& answers, const BodySink& output = {},
               BodySource* input = nullptr);
  bool DownloadAttempt(const Account& account, const Lines& params, const fs::path& local,
                       Lines& answers, bool& answered, bool& complete);
  ProxyRoute ProxyFromSettings() const;
  ProxyAccount StoredProxyAccount() const;
  fs::path CaFile() const;
  bool LogsOn() const;
  void Log(std::string_view text);
  void FlushRequestLog();
  void LogCommand(const std::string& url, const Lines& params, const Lines& answers);
  void LogRequestStart(const std::string& url, const Lines& params);
  std::optional<HttpExchange> PrepareExchange(const std::string& url, const Lines& params,
                                              bool plain, const BodySink& output,
                                              BodySource* input);
  HttpOutcome PostThroughProxy(HttpExchange& x);
  void RememberProxyAccount(const ProxyAccount& account);
  bool TakeOutcome(const HttpOutcome& outcome, bool dbselect, bool system_transport,
                   Lines& answers);
  void AddHttpErrors(const HttpOutcome& outcome);
  bool ProgressStep(uint64_t dl_total, uint64_t dl_now, uint64_t ul_total, uint64_t ul_now,
                    uint64_t upload_size);
  int ConnectionKind() const;

  const config::SupplierConfig& supplier_;
  config::SettingsFile& settings_;
  const securefile::SecureFiles& files_;
  ChannelOptions options_;
  std::unique_ptr<HttpTransport> transport_;

  ChannelLog* log_ = nullptr;
  ConnectionErrorPrompt* error_prompt_ = nullptr;
  ProxyPrompt* proxy_prompt_ = nullptr;
  std::function<void()> process_events_;

  std::string active_server_;
  Lines connection_errors_;
  TransferProgress progress_;
  bool abort_transfer_ = false;
  bool transfer_cancelled_ = false;
  int last_download_answered_ = -1;
  bool process_messages_ = true;
  bool busy_ = false;
  Lines request_log_;
  std::optional<UploadTarget> last_upload_;
  Lines last_answers_;
  // The proxy account typed into `TProxyF` for this run (stored in the file only when
  // "Zapamatovat heslo" was ticked).
  std::optional<std::string> session_proxy_user_;
  std::optional<std::string> session_proxy_password_;
};

}  // namespace mirvo::channel

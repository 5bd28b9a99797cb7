// The six commands of the request channel on the server's side: parameters in (name=value lines,
// UTF-8), answer lines and a body out. Knows nothing of HTTP; the front end carries the lines and
// the bodies. A request goes through three phases, so that nobody's body is read before the
// account is known to be good:
//   Start   as soon as the headers are in: the parameters are read (cheap, never blocks);
//   Admit   after the request's login wait: the account, the body's length against the command's
//           limit and, for upload, the temporary file; a refusal is answered without the body;
//   Finish  after the body went through WriteBody: the command runs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "supplier/database.h"
#include "supplier/file_area.h"
#include "supplier/login_throttle.h"
#include "supplier/order_intake.h"
#include "supplier/request_processor.h"
#include "supplier/server_config.h"
#include "supplier/statements.h"

namespace mirvo::supplier {

// Status values of the answer; the client only tells 0 from the rest, tests and logs read more.
enum class CommandStatus : int {
  Ok = 0,
  BadRequest = 1,        // unknown command, missing parameter, unreadable sealed header
  AccountRefused = 2,    // user/pwd, or the database account FBUser/FBPwd/par1
  NotFound = 3,          // no such file
  NameRefused = 4,       // a name outside the area or otherwise not allowed
  StatementRefused = 5,  // a statement of no known shape
  DatabaseError = 6,
  IoError = 7,
  RightRefused = 8,  // the folder's right, or another customer than the account is bound to
};

struct CommandAnswer {
  CommandStatus status = CommandStatus::Ok;
  std::vector<std::string> lines;  // name=value, UTF-8, in order; status and size come first
  std::string body;                // the body in memory (dbselect) ...
  DownloadedFile file;             // ... or a file streamed from the disk (download)
  std::string log;                 // one line for the server's log, no secrets

  bool has_file() const { return file.file.is_open(); }
  uint64_t body_size() const { return has_file() ? file.size : body.size(); }
};

// One request between its headers and its answer.
class CommandRequest {
 public:
  CommandRequest() = default;
  CommandRequest(CommandRequest&&) = default;
  CommandRequest& operator=(CommandRequest&&) = default;

  // The command's name in lower case (empty when none was given).
  const std::string& command() const { return command_; }
  // How long the request waits before Admit (after failed logins, see LoginThrottle).
  std::chrono::milliseconds login_wait() const { return login_wait_; }
  // Admit and Finish of this request only look up names in the file area and open or delete a
  // file: no password to hash, no database to wait for, nothing to flush to the disk. A front
  // end may run such a request where it is instead of handing it to a worker.
  bool quick() const;
  // The body's next bytes; only after Admit took the request. After a failure the rest of the
  // body need not be read: Finish answers the failure.
  Status WriteBody(std::string_view bytes);

 private:
  friend class Commands;
  const std::string* Find(const std::string& name) const;
  std::string Get(const std::string& name) const;  // empty when missing

  std::unordered_map<std::string, std::string> params_;  // by lower-case name
  std::string command_;
  std::string who_;   // "command=... user=...", the start of the log line
  std::string peer_;  // the client's address
  std::chrono::milliseconds login_wait_{0};
  bool account_known_ = false;  // the password matched the one accepted before
  std::optional<CommandAnswer> refusal_;
  bool admitted_ = false;
  uint64_t body_length_ = 0;
  std::optional<AreaUpload> upload_;  // upload: the file the body goes into
  // Upload and rename: whether an existing target may be replaced (the folder's right).
  IfTargetExists if_target_exists_ = IfTargetExists::Fail;
  std::string body_;        // other commands
  std::string body_error_;  // why the body could not be taken
};

class Commands {
 public:
  // `database` may be null: the database commands then fail. `now` is the throttle's clock
  // (tests pass their own).
  Commands(const ServerConfig& config, FileArea& area, Database* database, StatementList statements,
           LoginThrottle::Now now = {});

  // The phases; `peer` is the client's address (failed logins are throttled per address too).
  CommandRequest Start(const std::vector<std::string>& lines, std::string_view peer);
  // A refusal: the answer to send at once, without reading the body.
  std::optional<CommandAnswer> Admit(CommandRequest& request, uint64_t body_length);
  CommandAnswer Finish(CommandRequest& request);

  // All the phases at once for a body at hand (the login wait is not waited).
  CommandAnswer Handle(const std::vector<std::string>& lines, std::string_view body,
                       std::string_view peer = {});

  // Orders arriving in the orders folder are taken into the database (none: they are only
  // stored as files). Set before the first request.
  void SetOrderIntake(OrderIntake* intake) { intake_ = intake; }
  // Request files arriving in the request folder are answered (none: they are only stored as
  // files). Set before the first request.
  void SetRequestProcessor(RequestProcessor* requests) { requests_ = requests; }
  // The statement shapes the database commands run (request files run the same).
  const StatementList& statements() const { return statements_; }

  // Password hashes checked so far: every login that is not already known good costs exactly
  // one, whether the name exists or not.
  uint64_t password_checks() const { return password_checks_.load(); }
  const LoginThrottle& throttle() const { return throttle_; }

 private:
  bool KnownGood(const std::string& user, const std::string& password);
  bool CheckPassword(const std::string& user, const std::string& password);
  std::optional<CommandAnswer> AdmitCommand(CommandRequest& request);
  // The file commands; each needs par1, a name in the file area.
  CommandAnswer FileCommand(CommandRequest& request);
  CommandAnswer Upload(CommandRequest& request, const std::string& par1);
  CommandAnswer Download(CommandRequest& request, const std::string& par1);
  CommandAnswer Rename(CommandRequest& request, const std::string& par1);
  CommandAnswer Delete(CommandRequest& request, const std::string& par1);
  CommandAnswer Database(const CommandRequest& request);
  // A rename into the orders folder that failed because it was done before: whether it is to be
  // answered as the first one was; `log` gets why.
  bool RenameDoneBefore(const std::string& from, const std::string& to, AreaError error,
                        std::string& log);
  // Takes a file that has just become visible into the order intake; the log gets its outcome.
  // An account bound to a customer brings that customer's orders only.
  void TakeOrder(const CommandRequest& request, const std::string& name, CommandAnswer& answer);
  // Answers a request file that has just become visible in the request folder; the log gets
  // the outcome. Its statements run under the rules of the account that brought it.
  void AnswerRequest(const CommandRequest& request, const std::string& name, CommandAnswer& answer);

  const ServerConfig& config_;
  FileArea& area_;
  supplier::Database* database_;
  OrderIntake* intake_ = nullptr;
  RequestProcessor* requests_ = nullptr;
  StatementList statements_;
  LoginThrottle throttle_;
  std::atomic<uint64_t> password_checks_{0};
  // Accounts already checked in this run (user -> SHA-256 of the accepted password), so that
  // the deliberately slow hash is not paid on every request.
  std::mutex cache_mutex_;
  std::unordered_map<std::string, std::string> accepted_;
};

}  // namespace mirvo::supplier

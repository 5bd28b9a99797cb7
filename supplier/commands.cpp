// Command dispatch, account checks and the database commands.
#include "supplier/commands.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <utility>

#include "securefile/securefile.h"
#include "supplier/password_hash.h"
#include "text/ascii.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

// Returns the raw digest bytes, not hex. The same form serves for constant-time comparison and as
// the cached form of an accepted password, so the cache never holds the password itself.
std::string Sha256(std::string_view s) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(s.data(), s.size(), digest, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), len);
}

bool SameSecret(std::string_view a, std::string_view b) {
  // Compare digests so that the time taken says nothing about the secret's length or content.
  const std::string da = Sha256(a), db = Sha256(b);
  // Both inputs are SHA-256 digests of the same length, so comparing da.size() bytes covers each
  // of them completely.
  return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}

// Builds an answer with no body. Its header lines are added later by FinishLines, which every
// caller reaches through Finished.
CommandAnswer Refuse(CommandStatus status, std::string log) {
  CommandAnswer a;
  a.status = status;
  a.log = std::move(log);
  return a;
}

// Answer lines are status, size, then the command's own values.
void FinishLines(CommandAnswer& a, std::vector<std::string> extra = {}) {
  // The lines are cleared first, so finishing an answer twice does not repeat the status and size
  // lines.
  a.lines.clear();
  a.lines.push_back("status=" + std::to_string(static_cast<int>(a.status)));
  // body_size() is read at this moment, so the body or file must already be set. Download attaches
  // its file before calling this for that reason.
  a.lines.push_back("size=" + std::to_string(a.body_size()));
  for (auto& l : extra) a.lines.push_back(std::move(l));
}

// Result texts travel in one header line.
std::string OneLine(std::string s) {
  // A CR or LF would end the header line early, and the rest of the text would read as another
  // parameter.
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

CommandAnswer Finished(CommandAnswer a) {
  FinishLines(a);
  return a;
}

// A target that already exists is reported as RightRefused. Io, and any value not listed, becomes
// IoError.
CommandStatus StatusOf(AreaError error) {
  switch (error) {
    case AreaError::None:
      return CommandStatus::Ok;
    case AreaError::BadName:
      return CommandStatus::NameRefused;
    case AreaError::NotFound:
      return CommandStatus::NotFound;
    case AreaError::Exists:
      return CommandStatus::RightRefused;
    case AreaError::Io:
      break;
  }
  return CommandStatus::IoError;
}

// Right, and any value not listed, falls through to RightRefused.
CommandStatus StatusOf(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return CommandStatus::Ok;
    case Refusal::BadName:
      return CommandStatus::NameRefused;
    case Refusal::Statement:
      return CommandStatus::StatementRefused;
    case Refusal::Right:
      break;
  }
  return CommandStatus::RightRefused;
}

// The answer to a file command, its lines not yet finished; the log names what was asked for and,
// when it failed, why.
CommandAnswer FromArea(const AreaResult& result, const std::string& who, const std::string& what) {
  CommandAnswer a;
  a.status = StatusOf(result.error);
  // For example, who "command=delete user=a", what "par1=x.obj" and message "not found" give
  // "command=delete user=a par1=x.obj (not found)".
  a.log = who + " " + what + (result.ok() ? "" : " (" + result.message + ")");
  return a;
}

bool IsDatabaseCommand(std::string_view command) {
  return command == "dbselect" || command == "dbupdate";
}

bool IsFileCommand(std::string_view command) {
  return command == "upload" || command == "download" || command == "rename" || command == "delete";
}

}  // namespace

// Returns null for a missing parameter, so callers can tell it apart from one given empty; Get
// turns both into "".
const std::string* CommandRequest::Find(const std::string& name) const {
  auto it = params_.find(name);
  return it == params_.end() ? nullptr : &it->second;
}

std::string CommandRequest::Get(const std::string& name) const {
  const std::string* value = Find(name);
  return value == nullptr ? std::string() : *value;
}

// True when Start has already stored a refusal, or when the password matched the cache and the
// command is download or delete.
bool CommandRequest::quick() const {
  return refusal_.has_value() ||
         (account_known_ && (command_ == "download" || command_ == "delete"));
}

// A body may arrive in several pieces. Upload bodies go straight into the upload file, and every
// other body is kept in body_.
Status CommandRequest::WriteBody(std::string_view bytes) {
  if (!admitted_) return Status::Error("The request was not admitted.");
  const uint64_t written = upload_ ? upload_->Written() : body_.size();
  // The check is written as a subtraction so that written plus the new bytes cannot overflow.
  // Every earlier piece passed the same check, so written never exceeds body_length_. With a
  // length of 100 and 60 already written, a 50-byte piece is refused.
  if (bytes.size() > body_length_ - written) return Status::Error("More body than announced.");
  if (upload_) {
    Status stored = upload_->Write(bytes);
    // The error is kept so that Finish still answers IoError even if the caller ignores this
    // returned status.
    if (!stored) body_error_ = stored.message();
    return stored;
  }
  body_.append(bytes);
  return Status::Ok();
}

// The login throttle gets the configured delay and its ceiling, and uses `now` as its clock.
Commands::Commands(const ServerConfig& config, FileArea& area, supplier::Database* database,
                   StatementList statements, LoginThrottle::Now now)
    : config_(config),
      area_(area),
      database_(database),
      statements_(std::move(statements)),
      throttle_(LoginThrottle::Settings{config.limits.login_delay, config.limits.max_login_delay},
                std::move(now)) {}

// Only compares against the digest that an earlier successful CheckPassword cached, so the full
// password hash is not run. The size check keeps CRYPTO_memcmp within both buffers.
bool Commands::KnownGood(const std::string& user, const std::string& password) {
  const std::string digest = Sha256(password);
  std::lock_guard lock(cache_mutex_);
  auto it = accepted_.find(user);
  return it != accepted_.end() && it->second.size() == digest.size() &&
         CRYPTO_memcmp(it->second.data(), digest.data(), digest.size()) == 0;
}

bool Commands::CheckPassword(const std::string& user, const std::string& password) {
  // Counts every full check, whether it succeeds or not.
  ++password_checks_;
  for (const Account& a : config_.accounts) {
    if (a.user != user) continue;
    // The first account with this user name decides the result; a wrong password does not try any
    // later account with the same name.
    if (!VerifyPassword(password, a.password_hash)) return false;
    std::lock_guard lock(cache_mutex_);
    // The cache is written under its mutex because KnownGood reads it. A later successful login
    // with a different password replaces the entry.
    accepted_[user] = Sha256(password);
    return true;
  }
  // Spend the time of one check for an unknown user too.
  (void)VerifyPassword(password, config_.accounts.empty() ? std::string_view{}
                                                          : config_.accounts.front().password_hash);
  return false;
}

// Runs before any body arrives. It parses the name=value lines, stores a refusal for a malformed
// request, and looks up the password cache. Otherwise it only records the throttle's wait; the
// full password check is left to Admit.
CommandRequest Commands::Start(const std::vector<std::string>& lines, std::string_view peer) {
  CommandRequest r;
  r.peer_ = std::string(peer);
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    // Lines with no '=' or with an empty name are skipped, not refused. Names are lower-cased, so
    // "User" and "user" count as a duplicate; values keep their case.
    if (eq == std::string::npos || eq == 0) continue;
    // A name given twice could mean two different things to two readers.
    if (!r.params_.emplace(text::AsciiLower(line.substr(0, eq)), line.substr(eq + 1)).second) {
      // The refusal is stored, not returned; Admit hands it out later.
      r.refusal_ = Finished(Refuse(CommandStatus::BadRequest, "parameter given twice"));
      return r;
    }
  }
  const std::string* command = r.Find("command");
  const std::string* user = r.Find("user");
  const std::string* pwd = r.Find("pwd");
  if (command == nullptr) {
    r.refusal_ = Finished(Refuse(CommandStatus::BadRequest, "no command"));
    return r;
  }
  r.command_ = text::AsciiLower(*command);
  r.who_ = "command=" + r.command_ + " user=" + (user ? *user : "");
  // A missing user or pwd gets the same status and log as a wrong password.
  if (user == nullptr || pwd == nullptr) {
    r.refusal_ = Finished(Refuse(CommandStatus::AccountRefused, r.who_ + " refused: account"));
    return r;
  }
  // A password accepted before lets its client in at once; every other attempt queues behind
  // the failures of its address and its name.
  r.account_known_ = KnownGood(*user, *pwd);
  // Only accounts that are not in the cache are throttled.
  if (!r.account_known_) r.login_wait_ = throttle_.Wait(r.peer_, *user);
  // A 250 ms wait, for example, makes who_ "command=upload user=a wait=250ms", and every later log
  // line of this request carries it.
  if (r.login_wait_.count() > 0) r.who_ += " wait=" + std::to_string(r.login_wait_.count()) + "ms";
  return r;
}

// Runs once the body length is known but before any of the body. It returns a stored refusal,
// checks the password fully, tells the throttle the outcome, limits the body size and prepares the
// command. nullopt means admitted, and only then does WriteBody accept bytes.
std::optional<CommandAnswer> Commands::Admit(CommandRequest& r, uint64_t body_length) {
  if (r.refusal_) return std::exchange(r.refusal_, std::nullopt);
  // Both user and pwd exist here, because Start stores a refusal for any request that lacks either
  // one.
  const std::string& user = *r.Find("user");
  if (!r.account_known_) {
    if (!CheckPassword(user, *r.Find("pwd"))) {
      throttle_.Failed(r.peer_, user);
      return Finished(Refuse(CommandStatus::AccountRefused, r.who_ + " refused: account"));
    }
    // The throttle hears of both outcomes, for this address and this name.
    throttle_.Succeeded(r.peer_, user);
  }
  // Only upload has its own limit; every other command, the database commands included, uses
  // max_body_bytes.
  const uint64_t limit =
      r.command_ == "upload" ? config_.limits.max_upload_bytes : config_.limits.max_body_bytes;
  if (body_length > limit)
    return Finished(Refuse(CommandStatus::BadRequest,
                           r.who_ + " refused: a body of " + std::to_string(body_length) +
                               " bytes, more than " + std::to_string(limit)));
  // WriteBody and Upload measure the body against this length.
  r.body_length_ = body_length;
  if (auto refused = AdmitCommand(r)) return refused;
  r.admitted_ = true;
  return std::nullopt;
}

// What each command needs before its body: its parameters, and for upload the file to write.
std::optional<CommandAnswer> Commands::AdmitCommand(CommandRequest& r) {
  // Database commands need no par1 here; Database checks their parameters after the body has
  // arrived.
  if (IsDatabaseCommand(r.command_)) return std::nullopt;
  const std::string* par1 = r.Find("par1");
  if (par1 == nullptr || par1->empty())
    return Finished(Refuse(CommandStatus::BadRequest, r.who_ + " without par1"));
  // The par1 check comes first, so an unknown command without par1 is logged as "without par1".
  if (!IsFileCommand(r.command_))
    return Finished(Refuse(CommandStatus::BadRequest, r.who_ + " unknown command"));
  if (r.command_ == "rename" && r.Get("par2").empty())
    return Finished(Refuse(CommandStatus::BadRequest, r.who_ + " without par2"));
  // The folder's right, before any byte of the body is taken.
  const AccessDecision access =
      DecideFileCommand(config_.access, r.Get("user"), r.command_, *par1, r.Get("par2"));
  if (!access.allowed())
    return Finished(
        Refuse(StatusOf(access.refusal), r.who_ + " par1=" + *par1 + " refused: " + access.reason));
  // Upload's Commit and Rename receive this choice for the case where the target already exists.
  r.if_target_exists_ = access.may_replace ? IfTargetExists::Replace : IfTargetExists::Fail;
  if (r.command_ == "upload") {
    // The upload file is opened before any body byte arrives, so WriteBody can write straight into
    // it.
    const AreaResult begun = area_.BeginUpload(*par1, r.upload_);
    if (!begun.ok()) return Finished(FromArea(begun, r.who_, "par1=" + *par1));
  }
  return std::nullopt;
}

CommandAnswer Commands::Finish(CommandRequest& r) {
  if (!r.admitted_) return Finished(Refuse(CommandStatus::BadRequest, "not admitted"));
  // A failed body write takes precedence over the command's own result.
  if (!r.body_error_.empty())
    return Finished(Refuse(CommandStatus::IoError, r.who_ + " (" + r.body_error_ + ")"));
  if (IsDatabaseCommand(r.command_)) return Database(r);
  return FileCommand(r);
}

// Runs the whole sequence for a body already held in memory: Start, Admit with the body's size,
// one WriteBody, then Finish.
CommandAnswer Commands::Handle(const std::vector<std::string>& lines, std::string_view body,
                               std::string_view peer) {
  CommandRequest r = Start(lines, peer);
  if (auto refused = Admit(r, body.size())) return std::move(*refused);
  if (Status s = r.WriteBody(body); !s)
    return Finished(Refuse(CommandStatus::IoError, r.who_ + " " + s.message()));
  return Finish(r);
}

CommandAnswer Commands::FileCommand(CommandRequest& request) {
  using Run = CommandAnswer (Commands::*)(CommandRequest&, const std::string&);
  static constexpr struct {
    std::string_view name;
    Run run;
  } kFileCommands[] = {{"upload", &Commands::Upload},
                       {"download", &Commands::Download},
                       {"rename", &Commands::Rename},
                       {"delete", &Commands::Delete}};
  const std::string par1 = request.Get("par1");
  // The table holds the same four names that IsFileCommand accepts in AdmitCommand.
  for (const auto& c : kFileCommands)
    if (c.name == request.command_) return (this->*c.run)(request, par1);
  return Finished(Refuse(CommandStatus::BadRequest, request.who_ + " unknown command"));
}

CommandAnswer Commands::Upload(CommandRequest& request, const std::string& par1) {
  // A body shorter than announced is refused before Commit is called.
  if (request.upload_->Written() != request.body_length_)
    return Finished(Refuse(CommandStatus::IoError,
                           request.who_ + " par1=" + par1 + " (the body was cut short)"));
  // The date is optional. If it is missing, not a number, or followed by other characters
  // ("123x"), it becomes -1.
  int64_t date = -1;
  if (const std::string* d = request.Find("date")) {
    auto [p, ec] = std::from_chars(d->data(), d->data() + d->size(), date);
    if (ec != std::errc() || p != d->data() + d->size()) date = -1;
  }
  const AreaResult committed = request.upload_->Commit(date, request.if_target_exists_);
  CommandAnswer a = FromArea(committed, request.who_, "par1=" + par1);
  // This note is added to the log whatever the status is.
  if (committed.same_as_before) a.log += "; done before: the same file is there";
  // Only a committed upload is offered to the intake and to the request handler, and each acts
  // only on names it takes.
  if (a.status == CommandStatus::Ok) {
    TakeOrder(request, par1, a);
    AnswerRequest(request, par1, a);
  }
  return Finished(std::move(a));
}

CommandAnswer Commands::Download(CommandRequest& request, const std::string& par1) {
  DownloadedFile file;
  CommandAnswer a = FromArea(area_.Download(par1, file), request.who_, "par1=" + par1);
  if (a.status != CommandStatus::Ok) return Finished(std::move(a));
  const uint32_t dos_time = file.dos_time;
  a.file = std::move(file);
  // The date line carries the file's DOS time as a decimal integer. The file is attached first so
  // that the size line counts it.
  FinishLines(a, {"date=" + std::to_string(dos_time)});
  return a;
}

CommandAnswer Commands::Rename(CommandRequest& request, const std::string& par1) {
  const std::string par2 = request.Get("par2");
  const AreaResult renamed = area_.Rename(par1, par2, request.if_target_exists_);
  CommandAnswer a = FromArea(renamed, request.who_, "par1=" + par1 + " par2=" + par2);
  if (renamed.ok()) {
    // After a rename, it is the new name that is offered.
    TakeOrder(request, par2, a);
    AnswerRequest(request, par2, a);
  } else if (std::string why; RenameDoneBefore(par1, par2, renamed.error, why)) {
    a.status = CommandStatus::Ok;
    a.log += "; " + why;
    // A server stopped hard after the first rename but before its answer may not have taken the
    // order yet; taking it again changes nothing when it did.
    TakeOrder(request, par2, a);
  }
  return Finished(std::move(a));
}

void Commands::TakeOrder(const CommandRequest& request, const std::string& name,
                         CommandAnswer& answer) {
  // With no intake, or a name the intake does not take, nothing happens. An account bound to no
  // customer passes an empty customer ID.
  if (intake_ == nullptr || !intake_->Takes(name)) return;
  const auto bound = config_.access.customers.find(request.Get("user"));
  answer.log += "; " + intake_->Take(name, bound == config_.access.customers.end() ? std::string()
                                                                                   : bound->second);
}

void Commands::AnswerRequest(const CommandRequest& request, const std::string& name,
                             CommandAnswer& answer) {
  if (requests_ == nullptr || !requests_->Takes(name)) return;
  answer.log += "; " + requests_->Process(name, request.Get("user"));
}

// The client renames "name.$$$" to "name.obj" (or ".des") in the orders folder. When its answer
// was lost it sends the rename again (the source is gone, the finished file is there), and when
// an upload was repeated the same file may arrive twice under the temporary name. Both get the
// answer of the first rename; the intake took the order once, from the first.
bool Commands::RenameDoneBefore(const std::string& from, const std::string& to, AreaError error,
                                std::string& log) {
  // Only a rename from inside the intake's folder to a name the intake takes can count as a
  // repeat.
  if (intake_ == nullptr || !intake_->Takes(to) || !intake_->InFolder(from)) return false;
  const size_t from_dot = from.rfind('.'), to_dot = to.rfind('.');
  if (from_dot == std::string::npos || to_dot == std::string::npos) return false;
  // The temporary extension is compared without regard to case, so "A.$$$" also counts.
  if (text::AsciiLower(from.substr(from_dot)) != ".$$$") return false;
  auto source = area_.Resolve(from);
  auto target = area_.Resolve(to);
  if (!source || !target) return false;
  std::error_code ec;
  // In both cases the finished name must exist as a regular file.
  if (!fs::is_regular_file(*target, ec)) return false;
  // For example, "n1.$$$" gone and "n1.obj" present counts as done; renaming "n2.$$$" to "n1.obj"
  // does not, because the stems differ.
  if (error == AreaError::NotFound) {
    // Only the rename of this very temporary name: the same name before the extension.
    if (source->parent_path() != target->parent_path() || source->stem() != target->stem() ||
        fs::exists(*source, ec))
      return false;
    log = "done before: the finished file is there";
    return true;
  }
  if (error != AreaError::Exists) return false;
  auto a = text::ReadWholeFile(*source);
  auto b = text::ReadWholeFile(*target);
  // The contents must match byte for byte; if either file cannot be read, the original error
  // stands.
  if (!a || !b || *a != *b) return false;
  // Any error from the removal is ignored, and the rename is still answered as done.
  fs::remove(*source, ec);
  log = "done before: the same file is there, the repeated upload is removed";
  return true;
}

CommandAnswer Commands::Delete(CommandRequest& request, const std::string& par1) {
  return Finished(FromArea(area_.Delete(par1), request.who_, "par1=" + par1));
}

// The steps run in this order: the database account (fbuser compared without case, fbpwd through
// SameSecret, par1 only if expected_db is set), the statement's shape, the access rules, whether a
// database is present, then the run. dbselect answers with a body, and dbupdate with a result
// line.
CommandAnswer Commands::Database(const CommandRequest& request) {
  const bool update = request.command_ == "dbupdate";
  CommandAnswer a;
  // dbupdate answers `result` to the client, which shows it as it comes: those texts (and the
  // database's own errors) keep the wording clients have always been given.
  auto finish = [&](CommandStatus status, std::string result, std::string log) {
    a.status = status;
    a.log = request.who_ + " " + log;
    if (update) {
      FinishLines(a, {"result=" + OneLine(std::move(result))});
    } else {
      FinishLines(a);
    }
    return std::move(a);
  };
  // The database account that clients send; the server never opens the database they name, it
  // uses its own, so par1 is only compared when the configuration asks for it.
  if (text::AsciiLower(request.Get("fbuser")) != text::AsciiLower(config_.fb_user) ||
      !SameSecret(request.Get("fbpwd"), config_.fb_password) ||
      (!config_.expected_db.empty() && request.Get("par1") != config_.expected_db))
    return finish(CommandStatus::AccountRefused, "Přístup k databázi byl odmítnut.",
                  "refused: database account");
  std::string sql = request.Get("sql");
  // Line breaks are restored only in dbupdate's SQL; dbselect is matched exactly as sent.
  if (update) sql = RestoreLineBreaks(sql);
  // The database is later given matched->sql and matched->values, never the client's own text.
  auto matched = statements_.Match(sql);
  if (!matched)
    return finish(CommandStatus::StatementRefused, "Příkaz není povolen.",
                  "refused: statement of no known shape: " + sql.substr(0, 200));
  if (const AccessDecision access =
          DecideStatement(config_.access, request.Get("user"), request.command_, *matched);
      !access.allowed())
    return finish(StatusOf(access.refusal),
                  access.refusal == Refusal::Statement ? "Příkaz není povolen."
                                                       : "Příkaz se týká jiného odběratele.",
                  "refused: " + access.reason);
  // This check comes after the access checks, so a refused statement is reported as refused rather
  // than as a missing database.
  if (database_ == nullptr)
    return finish(CommandStatus::DatabaseError, "Databáze není k dispozici.", "no database");
  if (update) {
    // The database's error message goes to the client unchanged, as the result.
    if (auto s = database_->Execute(matched->sql, matched->values); !s)
      return finish(CommandStatus::DatabaseError, s.message(), s.message());
    return finish(CommandStatus::Ok, "", "ok");
  }
  auto table = database_->Select(matched->sql, matched->values);
  if (!table) return finish(CommandStatus::DatabaseError, table.message(), table.message());
  // The selected rows are written as a table stream, compressed, and sent as the answer body.
  auto payload = securefile::SecureFiles::Compress(tables::WriteTableStream(*table));
  if (!payload) return finish(CommandStatus::IoError, payload.message(), payload.message());
  a.body = std::move(*payload);
  return finish(CommandStatus::Ok, "", "rows=" + std::to_string(table->records.size()));
}

}  // namespace mirvo::supplier

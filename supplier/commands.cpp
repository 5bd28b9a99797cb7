// Command dispatch, account checks and the database commands.
#include "supplier/commands.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>

#include "securefile/securefile.h"
#include "supplier/password_hash.h"
#include "text/ascii.h"

namespace mirvo::supplier {
namespace {

std::string Sha256(std::string_view s) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(s.data(), s.size(), digest, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), len);
}

bool SameSecret(std::string_view a, std::string_view b) {
  // Compare digests so that the time taken says nothing about the secret's length or content.
  const std::string da = Sha256(a), db = Sha256(b);
  return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}

CommandAnswer Refuse(CommandStatus status, std::string log) {
  CommandAnswer a;
  a.status = status;
  a.log = std::move(log);
  return a;
}

// Answer lines are status, size, then the command's own values.
void FinishLines(CommandAnswer& a, std::vector<std::string> extra = {}) {
  a.lines.clear();
  a.lines.push_back("status=" + std::to_string(static_cast<int>(a.status)));
  a.lines.push_back("size=" + std::to_string(a.body.size()));
  for (auto& l : extra) a.lines.push_back(std::move(l));
}

// Result texts travel in one header line.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

CommandAnswer Finished(CommandAnswer a) {
  FinishLines(a);
  return a;
}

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
  a.log = who + " " + what + (result.ok() ? "" : " (" + result.message + ")");
  return a;
}

}  // namespace

// One request's parameters by lower-case name, its body, and the start of its log line.
struct Commands::Request {
  std::unordered_map<std::string, std::string> params;
  std::string_view body;
  std::string command;  // lower case
  std::string who;      // "command=... user=..."
  bool may_replace = true;  // upload and rename: set by the folder's right

  // False when a name is given twice: it could mean two different things to two readers.
  bool ReadParams(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos || eq == 0) continue;
      if (!params.emplace(text::AsciiLower(line.substr(0, eq)), line.substr(eq + 1)).second)
        return false;
    }
    return true;
  }
  const std::string* Find(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? nullptr : &it->second;
  }
  // Empty when missing.
  std::string Get(const std::string& name) const {
    const std::string* value = Find(name);
    return value == nullptr ? std::string() : *value;
  }
};

Commands::Commands(const ServerConfig& config, FileArea& area, supplier::Database* database,
                   StatementList statements)
    : config_(config), area_(area), database_(database), statements_(std::move(statements)) {}

bool Commands::AccountAllowed(const std::string& user, const std::string& password) {
  const std::string digest = Sha256(password);
  {
    std::lock_guard lock(cache_mutex_);
    auto it = accepted_.find(user);
    if (it != accepted_.end() && it->second.size() == digest.size() &&
        CRYPTO_memcmp(it->second.data(), digest.data(), digest.size()) == 0)
      return true;
  }
  for (const Account& a : config_.accounts) {
    if (a.user != user) continue;
    if (!VerifyPassword(password, a.password_hash)) return false;
    std::lock_guard lock(cache_mutex_);
    accepted_[user] = digest;
    return true;
  }
  // Spend the time of one check for an unknown user too.
  (void)VerifyPassword(password, config_.accounts.empty() ? std::string_view{}
                                                          : config_.accounts.front().password_hash);
  return false;
}

CommandAnswer Commands::Handle(const std::vector<std::string>& lines, std::string_view body) {
  Request request;
  request.body = body;
  if (!request.ReadParams(lines))
    return Finished(Refuse(CommandStatus::BadRequest, "parameter given twice"));
  const std::string* command = request.Find("command");
  const std::string* user = request.Find("user");
  const std::string* pwd = request.Find("pwd");
  if (command == nullptr) return Finished(Refuse(CommandStatus::BadRequest, "no command"));
  if (user == nullptr || pwd == nullptr || !AccountAllowed(*user, *pwd))
    return Finished(
        Refuse(CommandStatus::AccountRefused,
               "command=" + *command + " user=" + (user ? *user : "") + " refused: account"));
  request.command = text::AsciiLower(*command);
  request.who = "command=" + request.command + " user=" + *user;
  if (request.command == "dbselect" || request.command == "dbupdate") return Database(request);
  return FileCommand(request);
}

CommandAnswer Commands::FileCommand(Request& request) {
  using Run = CommandAnswer (Commands::*)(const Request&, const std::string&);
  static constexpr struct {
    std::string_view name;
    Run run;
  } kFileCommands[] = {{"upload", &Commands::Upload},
                       {"download", &Commands::Download},
                       {"rename", &Commands::Rename},
                       {"delete", &Commands::Delete}};
  const std::string* par1 = request.Find("par1");
  if (par1 == nullptr || par1->empty())
    return Finished(Refuse(CommandStatus::BadRequest, request.who + " without par1"));
  if (request.command == "rename" && request.Get("par2").empty())
    return Finished(Refuse(CommandStatus::BadRequest, request.who + " without par2"));
  for (const auto& c : kFileCommands) {
    if (c.name != request.command) continue;
    const AccessDecision access = DecideFileCommand(config_.access, request.Get("user"),
                                                    request.command, *par1, request.Get("par2"));
    if (!access.allowed())
      return Finished(Refuse(StatusOf(access.refusal),
                             request.who + " par1=" + *par1 + " refused: " + access.reason));
    request.may_replace = access.may_replace;
    return (this->*c.run)(request, *par1);
  }
  return Finished(Refuse(CommandStatus::BadRequest, request.who + " unknown command"));
}

CommandAnswer Commands::Upload(const Request& request, const std::string& par1) {
  int64_t date = -1;
  if (const std::string* d = request.Find("date")) {
    auto [p, ec] = std::from_chars(d->data(), d->data() + d->size(), date);
    if (ec != std::errc() || p != d->data() + d->size()) date = -1;
  }
  return Finished(FromArea(area_.Upload(par1, request.body, date, request.may_replace), request.who,
                           "par1=" + par1));
}

CommandAnswer Commands::Download(const Request& request, const std::string& par1) {
  DownloadedFile file;
  CommandAnswer a = FromArea(area_.Download(par1, file), request.who, "par1=" + par1);
  if (a.status != CommandStatus::Ok) return Finished(std::move(a));
  a.body = std::move(file.bytes);
  FinishLines(a, {"date=" + std::to_string(file.dos_time)});
  return a;
}

CommandAnswer Commands::Rename(const Request& request, const std::string& par1) {
  const std::string* par2 = request.Find("par2");
  if (par2 == nullptr || par2->empty())
    return Finished(Refuse(CommandStatus::BadRequest, request.who + " without par2"));
  return Finished(FromArea(area_.Rename(par1, *par2, request.may_replace), request.who,
                           "par1=" + par1 + " par2=" + *par2));
}

CommandAnswer Commands::Delete(const Request& request, const std::string& par1) {
  return Finished(FromArea(area_.Delete(par1), request.who, "par1=" + par1));
}

CommandAnswer Commands::Database(const Request& request) {
  const bool update = request.command == "dbupdate";
  CommandAnswer a;
  // dbupdate answers `result` to the client, which shows it as it comes: those texts (and the
  // database's own errors) keep the wording clients have always been given.
  auto finish = [&](CommandStatus status, std::string result, std::string log) {
    a.status = status;
    a.log = request.who + " " + log;
    if (update) {
      FinishLines(a, {"result=" + OneLine(std::move(result))});
    } else {
      FinishLines(a);
    }
    return a;
  };
  // The database account that clients send; the server never opens the database they name, it
  // uses its own, so par1 is only compared when the configuration asks for it.
  if (text::AsciiLower(request.Get("fbuser")) != text::AsciiLower(config_.fb_user) ||
      !SameSecret(request.Get("fbpwd"), config_.fb_password) ||
      (!config_.expected_db.empty() && request.Get("par1") != config_.expected_db))
    return finish(CommandStatus::AccountRefused, "Přístup k databázi byl odmítnut.",
                  "refused: database account");
  std::string sql = request.Get("sql");
  if (update) sql = RestoreLineBreaks(sql);
  auto matched = statements_.Match(sql);
  if (!matched)
    return finish(CommandStatus::StatementRefused, "Příkaz není povolen.",
                  "refused: statement of no known shape: " + sql.substr(0, 200));
  if (const AccessDecision access =
          DecideStatement(config_.access, request.Get("user"), request.command, *matched);
      !access.allowed())
    return finish(StatusOf(access.refusal),
                  access.refusal == Refusal::Statement ? "Příkaz není povolen."
                                                       : "Příkaz se týká jiného odběratele.",
                  "refused: " + access.reason);
  if (database_ == nullptr)
    return finish(CommandStatus::DatabaseError, "Databáze není k dispozici.", "no database");
  if (update) {
    if (auto s = database_->Execute(matched->sql, matched->values); !s)
      return finish(CommandStatus::DatabaseError, s.message(), s.message());
    return finish(CommandStatus::Ok, "", "ok");
  }
  auto table = database_->Select(matched->sql, matched->values);
  if (!table) return finish(CommandStatus::DatabaseError, table.message(), table.message());
  auto payload = securefile::SecureFiles::Compress(tables::WriteTableStream(*table));
  if (!payload) return finish(CommandStatus::IoError, payload.message(), payload.message());
  a.body = std::move(*payload);
  return finish(CommandStatus::Ok, "", "rows=" + std::to_string(table->records.size()));
}

}  // namespace mirvo::supplier

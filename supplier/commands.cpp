// Command dispatch, account checks and the database commands.
#include "supplier/commands.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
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

}  // namespace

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
  std::unordered_map<std::string, std::string> params;
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    // A name given twice could mean two different things to two readers: refuse it.
    if (!params.emplace(text::AsciiLower(line.substr(0, eq)), line.substr(eq + 1)).second) {
      CommandAnswer a = Refuse(CommandStatus::BadRequest, "parameter given twice");
      FinishLines(a);
      return a;
    }
  }
  auto get = [&](const char* name) -> const std::string* {
    auto it = params.find(name);
    return it == params.end() ? nullptr : &it->second;
  };
  const std::string* command = get("command");
  const std::string* user = get("user");
  const std::string* pwd = get("pwd");
  CommandAnswer a;
  if (command == nullptr) {
    a = Refuse(CommandStatus::BadRequest, "no command");
  } else if (user == nullptr || pwd == nullptr || !AccountAllowed(*user, *pwd)) {
    a = Refuse(CommandStatus::AccountRefused,
               "command=" + *command + " user=" + (user ? *user : "") + " refused: account");
  } else {
    const std::string cmd = text::AsciiLower(*command);
    const std::string* par1 = get("par1");
    const std::string who = "command=" + cmd + " user=" + *user;
    auto from_area = [&](const AreaResult& r, std::string what) {
      CommandAnswer x;
      switch (r.error) {
        case AreaError::None:
          x.status = CommandStatus::Ok;
          break;
        case AreaError::BadName:
          x.status = CommandStatus::NameRefused;
          break;
        case AreaError::NotFound:
          x.status = CommandStatus::NotFound;
          break;
        case AreaError::Io:
          x.status = CommandStatus::IoError;
          break;
      }
      x.log = who + " " + what + (r.ok() ? "" : " (" + r.message + ")");
      return x;
    };
    if (cmd == "dbselect" || cmd == "dbupdate") {
      return Database(cmd, params);
    } else if (par1 == nullptr || par1->empty()) {
      a = Refuse(CommandStatus::BadRequest, who + " without par1");
    } else if (cmd == "upload") {
      int64_t date = -1;
      if (const std::string* d = get("date")) {
        auto [p, ec] = std::from_chars(d->data(), d->data() + d->size(), date);
        if (ec != std::errc() || p != d->data() + d->size()) date = -1;
      }
      a = from_area(area_.Upload(*par1, body, date), "par1=" + *par1);
    } else if (cmd == "download") {
      DownloadedFile file;
      a = from_area(area_.Download(*par1, file), "par1=" + *par1);
      if (a.status == CommandStatus::Ok) {
        a.body = std::move(file.bytes);
        FinishLines(a, {"date=" + std::to_string(file.dos_time)});
        return a;
      }
    } else if (cmd == "rename") {
      const std::string* par2 = get("par2");
      if (par2 == nullptr || par2->empty()) {
        a = Refuse(CommandStatus::BadRequest, who + " without par2");
      } else {
        a = from_area(area_.Rename(*par1, *par2), "par1=" + *par1 + " par2=" + *par2);
      }
    } else if (cmd == "delete") {
      a = from_area(area_.Delete(*par1), "par1=" + *par1);
    } else {
      a = Refuse(CommandStatus::BadRequest, who + " unknown command");
    }
  }
  FinishLines(a);
  return a;
}

CommandAnswer Commands::Database(const std::string& command,
                                 const std::unordered_map<std::string, std::string>& params) {
  const bool update = command == "dbupdate";
  auto get = [&](const char* name) -> std::string {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
  };
  CommandAnswer a;
  auto finish = [&](CommandStatus status, std::string result, std::string log) {
    a.status = status;
    a.log = "command=" + command + " user=" + get("user") + " " + log;
    if (update) {
      FinishLines(a, {"result=" + OneLine(std::move(result))});
    } else {
      FinishLines(a);
    }
    return a;
  };
  // The database account that clients send; the server never opens the database they name, it
  // uses its own, so par1 is only compared when the configuration asks for it.
  const std::string fb_user = get("fbuser");
  if (text::AsciiLower(fb_user) != text::AsciiLower(config_.fb_user) ||
      !SameSecret(get("fbpwd"), config_.fb_password) ||
      (!config_.expected_db.empty() && get("par1") != config_.expected_db))
    return finish(CommandStatus::AccountRefused, "Přístup k databázi byl odmítnut.",
                  "refused: database account");
  std::string sql = get("sql");
  if (update) sql = RestoreLineBreaks(sql);
  auto matched = statements_.Match(sql);
  if (!matched)
    return finish(CommandStatus::StatementRefused, "Příkaz není povolen.",
                  "refused: statement of no known shape: " + sql.substr(0, 200));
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

// The six commands of the request channel on the server's side: parameters in (name=value lines,
// UTF-8), answer lines and a body out. Knows nothing of HTTP; the front end carries the lines.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "supplier/database.h"
#include "supplier/file_area.h"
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
  std::string body;
  std::string log;  // one line for the server's log, no secrets
};

class Commands {
 public:
  // `database` may be null: the database commands then fail.
  Commands(const ServerConfig& config, FileArea& area, Database* database,
           StatementList statements);

  CommandAnswer Handle(const std::vector<std::string>& lines, std::string_view body);

 private:
  struct Request;
  bool AccountAllowed(const std::string& user, const std::string& password);
  // The file commands; each needs par1, a name in the file area.
  CommandAnswer FileCommand(Request& request);
  CommandAnswer Upload(const Request& request, const std::string& par1);
  CommandAnswer Download(const Request& request, const std::string& par1);
  CommandAnswer Rename(const Request& request, const std::string& par1);
  CommandAnswer Delete(const Request& request, const std::string& par1);
  CommandAnswer Database(const Request& request);

  const ServerConfig& config_;
  FileArea& area_;
  supplier::Database* database_;
  StatementList statements_;
  // Accounts already checked in this run (user -> SHA-256 of the accepted password), so that
  // the deliberately slow hash is not paid on every request.
  std::mutex cache_mutex_;
  std::unordered_map<std::string, std::string> accepted_;
};

}  // namespace mirvo::supplier

// Firebird through its legacy C interface (ibase.h), which libfbclient offers for both the
// embedded engine and a database server. The steps of one statement are in firebird_statement,
// the column types in firebird_columns.
#include "supplier/database.h"

#include <algorithm>
#include <cstdlib>

#include "supplier/firebird_statement.h"
#include "supplier/firebird_support.h"
#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

using firebird::ErrorText;
using firebird::kUnknownError;

void PutDpbString(std::string& dpb, char item, std::string_view value) {
  const size_t n = std::min<size_t>(value.size(), 255);
  dpb.push_back(item);
  dpb.push_back(static_cast<char>(n));
  dpb.append(value.substr(0, n));
}

std::string QuoteSqlString(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  out.push_back('\'');
  return out;
}

// Attaches `db` with the server's own account, talking Windows-1250; false with Firebird's status
// when that fails.
bool AttachTo(const DatabaseSettings& settings, isc_db_handle& db, ISC_STATUS* status) {
  std::string dpb;
  dpb.push_back(static_cast<char>(isc_dpb_version1));
  PutDpbString(dpb, static_cast<char>(isc_dpb_user_name), settings.user);
  if (!settings.password.empty())
    PutDpbString(dpb, static_cast<char>(isc_dpb_password), settings.password);
  PutDpbString(dpb, static_cast<char>(isc_dpb_lc_ctype), "WIN1250");
  db = 0;
  return isc_attach_database(status, 0, settings.database.c_str(), &db,
                             static_cast<short>(dpb.size()), dpb.data()) == 0;
}

// The embedded engine keeps its lock files in a folder of its own; the system default may belong
// to another user or to a running service, so give it one under the server's state.
void UseOwnLockFolder(const fs::path& folder) {
  if (std::getenv("FIREBIRD_LOCK") != nullptr || folder.empty()) return;
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::permissions(folder, fs::perms::owner_all, ec);
  ::setenv("FIREBIRD_LOCK", folder.c_str(), 0);
}

Status CreateDatabaseFile(const DatabaseSettings& settings) {
  std::string create = "CREATE DATABASE " + QuoteSqlString(settings.database) + " USER " +
                       QuoteSqlString(settings.user);
  if (!settings.password.empty()) create += " PASSWORD " + QuoteSqlString(settings.password);
  create += " PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250";
  ISC_STATUS_ARRAY status;
  isc_db_handle handle = 0;
  isc_tr_handle tr = 0;
  if (isc_dsql_execute_immediate(status, &handle, &tr, 0, create.c_str(), 3, nullptr))
    return Status::Error("Cannot create the database: " + ErrorText(status, kUnknownError));
  isc_detach_database(status, &handle);
  return Status::Ok();
}

}  // namespace

struct Database::Handles {
  isc_db_handle db = 0;
};

bool IsRemoteDatabaseName(std::string_view name) {
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  // "host:path" or "host/port:path"; a path starting with '/' or '.' is a file on this machine,
  // whatever colons it holds.
  return name.front() != '/' && name.front() != '.';
}

std::vector<std::string> SplitSqlScript(std::string_view script) {
  std::vector<std::string> out;
  std::string terminator = ";";
  std::string current;
  auto finish = [&] {
    std::string statement(text::TrimAsciiBlanks(current));
    current.clear();
    if (statement.empty()) return;
    // SET TERM x ; (or SET TERM ; x) changes the terminator and is no statement of its own.
    if (text::StartsWithIgnoringAsciiCase(statement, "SET TERM ")) {
      const std::string_view next = text::TrimAsciiBlanks(std::string_view(statement).substr(9));
      if (!next.empty()) terminator = std::string(next);
      return;
    }
    out.push_back(std::move(statement));
  };
  for (size_t i = 0; i < script.size();) {
    const char c = script[i];
    if (c == '\'' || c == '"') {
      const size_t end = script.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? script.size() : end + 1;
      current.append(script.substr(i, stop - i));
      i = stop;
    } else if (script.substr(i, 2) == "--") {
      const size_t end = script.find('\n', i);
      i = end == std::string_view::npos ? script.size() : end + 1;
      current.push_back('\n');
    } else if (script.substr(i, 2) == "/*") {
      const size_t end = script.find("*/", i + 2);
      i = end == std::string_view::npos ? script.size() : end + 2;
      current.push_back(' ');
    } else if (script.substr(i, terminator.size()) == terminator) {
      // "SET TERM ^ ;" ends with the old terminator; the new one applies from here on.
      i += terminator.size();
      finish();
    } else {
      current.push_back(c);
      ++i;
    }
  }
  finish();
  return out;
}

Result<std::unique_ptr<Database>> Database::Open(const DatabaseSettings& settings) {
  using R = Result<std::unique_ptr<Database>>;
  std::unique_ptr<Database> db(new Database());
  db->settings_ = settings;
  db->handles_ = std::make_unique<Handles>();
  if (!IsRemoteDatabaseName(settings.database)) {
    UseOwnLockFolder(settings.lock_folder);
    std::error_code ec;
    if (!fs::exists(settings.database, ec)) {
      if (auto s = db->Create(); !s) return R(s);
      return db;
    }
    if (auto s = db->AttachAtStart(); !s) return R(s);
    return db;
  }
  // A database server's files are not ours to look at: a missing one shows in the attach.
  ISC_STATUS_ARRAY status;
  if (AttachTo(settings, db->handles_->db, status)) return db;
  const std::string attach_error = ErrorText(status, kUnknownError);
  if (!firebird::IsOpenFailure(status))
    return R::Error("Cannot attach to the database: " + attach_error);
  if (auto s = db->Create(); !s) {
    // Another instance starting at the same time may have created it meanwhile. (Creating never
    // replaces a file that is there.)
    if (AttachTo(settings, db->handles_->db, status)) return db;
    return R::Error("Cannot attach to the database: " + attach_error + "; " + s.message());
  }
  return db;
}

Database::~Database() {
  if (handles_) Detach();
}

void Database::Detach() {
  if (handles_->db == 0) return;
  ISC_STATUS_ARRAY status;
  isc_detach_database(status, &handles_->db);
  handles_->db = 0;
}

Status Database::AttachAtStart() {
  ISC_STATUS_ARRAY status;
  if (!AttachTo(settings_, handles_->db, status))
    return Status::Error("Cannot attach to the database: " + ErrorText(status, kUnknownError));
  return Status::Ok();
}

// Creates the database, attaches to it and applies the schema.
Status Database::Create() {
  std::string script;
  if (!settings_.schema.empty()) {
    auto bytes = text::ReadWholeFile(settings_.schema);
    if (!bytes)
      return Status::Error("Cannot read the database schema: " + settings_.schema.string());
    script = std::move(*bytes);
  }
  const bool remote = IsRemoteDatabaseName(settings_.database);
  const fs::path file(settings_.database);
  std::error_code ec;
  if (!remote && file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (auto s = CreateDatabaseFile(settings_); !s) return s;
  if (auto s = AttachAtStart(); !s) return s;
  if (script.empty()) return Status::Ok();
  if (auto s = RunScript(script); !s) {
    // A half-made database would be taken as ready next time.
    ISC_STATUS_ARRAY status;
    if (isc_drop_database(status, &handles_->db) == 0) {
      handles_->db = 0;
    } else {
      Detach();
      if (!remote) fs::remove(file, ec);
    }
    return s;
  }
  return Status::Ok();
}

Status Database::RunScript(const std::string& script) {
  for (const std::string& statement : SplitSqlScript(text::Utf8ToCp1250(script))) {
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &handles_->db, 0, nullptr))
      return Status::Error(ErrorText(status, kUnknownError));
    if (isc_dsql_execute_immediate(status, &handles_->db, &tr, 0, statement.c_str(), 3, nullptr)) {
      const std::string message = ErrorText(status, kUnknownError);
      isc_rollback_transaction(status, &tr);
      return Status::Error("Error in the database schema: " + message + " (" +
                           text::Cp1250ToUtf8(statement.substr(0, 80)) + ")");
    }
    if (isc_commit_transaction(status, &tr)) return Status::Error(ErrorText(status, kUnknownError));
  }
  return Status::Ok();
}

Result<tables::TableStream> Database::Select(const std::string& sql,
                                             const std::vector<BoundValue>& values) {
  std::lock_guard lock(mutex_);
  return Run(sql, values, true);
}

Status Database::Execute(const std::string& sql, const std::vector<BoundValue>& values) {
  std::lock_guard lock(mutex_);
  return Run(sql, values, false).status();
}

Status Database::AttachIfNeeded() {
  if (handles_->db != 0) return Status::Ok();
  ISC_STATUS_ARRAY status;
  if (!AttachTo(settings_, handles_->db, status))
    return Status::Error("Nelze se připojit k databázi: " + ErrorText(status));
  return Status::Ok();
}

Status Database::ExecuteAll(const std::vector<Step>& steps, size_t* failed_step) {
  std::lock_guard lock(mutex_);
  if (auto s = AttachIfNeeded(); !s) return s;
  firebird::Transaction transaction(&handles_->db);
  if (auto s = transaction.Begin(); !s) {
    Detach();
    return s;
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    if (failed_step != nullptr) *failed_step = i;
    firebird::StatementRun run(&handles_->db, transaction.handle());
    if (auto s = run.Prepare(text::Utf8ToCp1250(steps[i].sql)); !s) return s;
    if (auto s = run.Bind(steps[i].values); !s) return s;
    if (auto s = run.Execute(nullptr); !s) return s;
    if (auto s = run.Commit(); !s) return s;  // frees the statement; the transaction goes on
  }
  if (failed_step != nullptr) *failed_step = steps.size();
  return transaction.Commit();
}

Result<tables::TableStream> Database::Run(const std::string& sql_utf8,
                                          const std::vector<BoundValue>& values, bool want_rows) {
  using R = Result<tables::TableStream>;
  if (auto s = AttachIfNeeded(); !s) return R(s);
  firebird::StatementRun run(&handles_->db);
  if (auto s = run.Begin(); !s) {
    // The attachment may be gone (a restarted database server): attach again next time.
    Detach();
    return R(s);
  }
  tables::TableStream table;
  table.version = 251;
  if (auto s = run.Prepare(text::Utf8ToCp1250(sql_utf8)); !s) return R(s);
  if (auto s = run.Bind(values); !s) return R(s);
  if (want_rows) run.DescribeColumns(table);
  if (auto s = run.Execute(want_rows ? &table.records : nullptr); !s) return R(s);
  if (auto s = run.Commit(); !s) return R(s);
  return table;
}

}  // namespace mirvo::supplier

// The supplier's back-office database through Firebird's client library: embedded in this process
// for a file path, a database server for "host:path". Creates a missing database (on a database
// server too, where the account needs the right to create one) and applies the schema. One
// attachment, used by one request at a time.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "supplier/statements.h"
#include "tables/table_stream.h"
#include "text/result.h"

namespace mirvo::supplier {

namespace fs = std::filesystem;

struct DatabaseSettings {
  std::string database;  // file path or host:path
  std::string user = "SYSDBA";
  std::string password;
  fs::path schema;       // applied when the file is created; empty: nothing
  fs::path lock_folder;  // the embedded engine's lock files (unless FIREBIRD_LOCK is set)
};

// True for "host:path" (and "host/port:path"), false for a plain file path.
bool IsRemoteDatabaseName(std::string_view name);

// Splits a script into statements at ';' (or the terminator chosen with SET TERM), outside
// quotes and comments. Exposed for tests.
std::vector<std::string> SplitSqlScript(std::string_view script);

class Database {
 public:
  static Result<std::unique_ptr<Database>> Open(const DatabaseSettings& settings);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs the statement and returns its rows in the memory table's stream form (text in
  // Windows-1250, as the stream carries it).
  Result<tables::TableStream> Select(const std::string& sql, const std::vector<BoundValue>& values);
  // Runs the statement and commits it.
  Status Execute(const std::string& sql, const std::vector<BoundValue>& values);
  // Runs the statements in one transaction: all of them are committed, or none. When a step
  // fails, `failed_step` (when given) gets its index.
  struct Step {
    std::string sql;
    std::vector<BoundValue> values;
  };
  Status ExecuteAll(const std::vector<Step>& steps, size_t* failed_step = nullptr);

 private:
  Database() = default;
  struct Handles;
  // Steps of Open; their errors are the administrator's (English).
  Status AttachAtStart();
  Status Create();
  Status RunScript(const std::string& script);
  void Detach();
  Status AttachIfNeeded();
  // One statement in a transaction of its own; its errors may reach the client (dbupdate answers
  // them as `result`), so they keep the wording clients have always been shown.
  Result<tables::TableStream> Run(const std::string& sql, const std::vector<BoundValue>& values,
                                  bool want_rows);

  DatabaseSettings settings_;
  std::unique_ptr<Handles> handles_;
  std::mutex mutex_;
};

}  // namespace mirvo::supplier

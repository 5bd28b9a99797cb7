// A Firebird server of the test run's own, for running the end-to-end tests against a database
// server instead of the embedded engine: on 127.0.0.1 at a free port, as the current user, with
// its configuration, lock files and security database in a throw-away folder. The system's own
// Firebird service, if any, is neither needed nor touched.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace mirvo::testing {

namespace fs = std::filesystem;

// True when the environment variable MIRVO_TEST_FIREBIRD is "server": the end-to-end tests then
// give mirvo-server a database on FirebirdServer::Shared() instead of a file for the embedded
// engine. ctest runs the end-to-end tests both ways.
bool UseFirebirdServer();

class FirebirdServer {
 public:
  // The one server of this process: started on first use (from the main thread: it is stopped
  // when the thread that started it ends), stopped when the process ends.
  static FirebirdServer& Shared();

  FirebirdServer();   // starts the server
  ~FirebirdServer();  // stops it and removes its folder
  FirebirdServer(const FirebirdServer&) = delete;
  FirebirdServer& operator=(const FirebirdServer&) = delete;

  bool running() const { return pid_ > 0; }
  // Why the server did not start (with its output).
  const std::string& error() const { return error_; }

  int port() const { return port_; }
  // The account that may create and open databases; the password is made for this run.
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // The name a client gives for a database file of this machine: "127.0.0.1/PORT:/abs/path".
  std::string DatabaseName(const fs::path& file) const;

 private:
  bool MakeFolder();
  bool CreateSecurityDatabase();
  bool StartAt(int port);
  void Stop();

  fs::path folder_;
  std::string user_ = "SYSDBA";
  std::string password_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

}  // namespace mirvo::testing

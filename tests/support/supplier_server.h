// A running mirvo-server for end-to-end tests: a free loopback port, a throw-away file area and
// database in a temporary folder, one account (more, and bound ones, when a test asks), the whole
// area open unless a test names folder rights, and the fault switches. Start it once per test
// file (it creates its database on start) and share it between the tests. The database is opened
// by the embedded engine, or with MIRVO_TEST_FIREBIRD=server on the test run's own Firebird
// server (support/firebird_server.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "supplier/faults.h"

namespace mirvo::testing {

namespace fs = std::filesystem;

struct SupplierServerOptions {
  bool tls = true;  // false: plain http on 127.0.0.1, parameters sealed
  std::string user = "klient";
  std::string password = "Tajne-heslo-1";
  // Further statement shapes the server accepts (tests use them to look into the database).
  std::vector<std::string> extra_statements;
  // When not empty, par1 of the database commands must name this database.
  std::string expected_db;
  // Lines of [rights] (folder=right). Empty: "default=full", the whole area open to the tests of
  // the commands themselves.
  std::vector<std::string> rights;
  // [area] profiles: the folder of the customer profiles.
  std::string profiles;
  // Accounts besides `user`; one with a customer is bound to it ([account_customer]).
  struct Account {
    std::string user, password, customer;
  };
  std::vector<Account> more_accounts;
  // Further accounts: name and password.
  std::vector<std::pair<std::string, std::string>> extra_accounts;
  // Further "key=value" lines of the [server] section (limits and time-outs).
  std::vector<std::string> server_settings;
  // Further lines at the end of the configuration, sections included ("[orders]", "folder=...").
  std::vector<std::string> more_config;
};

class SupplierServer {
 public:
  explicit SupplierServer(SupplierServerOptions options = {});
  ~SupplierServer();  // stops the server and removes the folder
  SupplierServer(const SupplierServer&) = delete;
  SupplierServer& operator=(const SupplierServer&) = delete;

  bool running() const { return pid_ > 0 && port_ > 0; }
  pid_t pid() const { return pid_; }
  // Why the server did not start (with its error output).
  const std::string& error() const { return error_; }

  int port() const { return port_; }
  // "https://127.0.0.1:PORT/mirvo" (or http://...)
  const std::string& base_url() const { return base_url_; }
  // The local CA the server made; name it in the client's settings to verify the server.
  fs::path ca_file() const { return folder_ / "state" / "ca.pem"; }
  fs::path area() const { return folder_ / "area"; }
  fs::path folder() const { return folder_; }
  const std::string& user() const { return options_.user; }
  const std::string& password() const { return options_.password; }
  // The database account the server expects from clients: the client's defaults.
  std::string fb_user() const { return "sysdba"; }
  std::string fb_password() const;

  // Fault switches, taking effect with the next request.
  void SetFaults(const supplier::FaultCounts& faults);
  void ClearFaults();
  supplier::FaultCounts Faults() const;  // as the server left them (counts go down)

  // Stops the server (SIGTERM); its exit status (0 when it ended cleanly), or -1 when it was not
  // running. A server still running after `patience` is killed, and its status then says so.
  int Stop(std::chrono::milliseconds patience = std::chrono::seconds(60));
  // What the server wrote to its error output so far (its request log).
  std::string Log() const;

  // Runs "mirvo-server --config <this server's configuration>" with the further arguments beside
  // the running server; its standard output, and its exit status in `status`.
  std::string RunWithConfig(const std::vector<std::string>& args, int& status) const;
  // The same with the server stopped (the embedded engine lets one process at a time open the
  // database), then started again on the same folder and database (on another port).
  std::string RunStopped(const std::vector<std::string>& args, int& status);

 private:
  void Start();
  void Launch();  // starts the program on the configuration written by Start
  std::string AccessSections(const SupplierServerOptions& options);

  SupplierServerOptions options_;
  fs::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string base_url_;
  std::string error_;
  bool restarted_ = false;
};

}  // namespace mirvo::testing

// Starting and stopping mirvo-server for tests.
#include "support/supplier_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "supplier/password_hash.h"
#include "support/firebird_server.h"
#include "text/files.h"

// Passed to posix_spawn, so each child gets this process's environment.
extern char** environ;

namespace mirvo::testing {
namespace {

// Creating the database and the certificates takes a moment, longer under the sanitizers.
constexpr int kStartTimeoutMs = 120000;

}  // namespace

// The server starts at once; any failure is kept in error_.
SupplierServer::SupplierServer(SupplierServerOptions options) : options_(std::move(options)) {
  Start();
}

// Stopped before its folder goes, since the running server keeps its state and log there.
SupplierServer::~SupplierServer() {
  Stop();
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

// The environment's password, or the default one when the variable is unset or empty.
std::string SupplierServer::fb_password() const {
  const char* pw = std::getenv("MIRVO_FB_PASSWORD");
  return pw != nullptr && *pw != '\0' ? std::string(pw) : std::string("mirvodba");
}

// The further accounts, the profile folder, the rights and the bindings; empty on failure.
std::string SupplierServer::AccessSections(const SupplierServerOptions& o) {
  std::string accounts, bindings;
  for (const SupplierServerOptions::Account& a : o.more_accounts) {
    // The same low iteration count as the main account.
    auto hash = supplier::HashPassword(a.password, 1000);
    if (!hash) {
      error_ = hash.message();
      return {};
    }
    accounts += a.user + "=" + *hash + "\n";
    // A binding line is written only for an account with a customer.
    if (!a.customer.empty()) bindings += a.user + "=" + a.customer + "\n";
  }
  // These account lines lead the result and Start appends it straight after the [accounts] lines,
  // so they join that section.
  std::string ini = accounts;
  if (!o.profiles.empty()) ini += "[area]\nprofiles=" + o.profiles + "\n";
  ini += "[rights]\n";
  // Without rights lines every account gets full rights. The result always holds "[rights]", so it
  // is empty only when a hash failed.
  if (o.rights.empty()) ini += "default=full\n";
  for (const std::string& line : o.rights) ini += line + "\n";
  if (!bindings.empty()) ini += "[account_customer]\n" + bindings;
  return ini;
}

void SupplierServer::Start() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mirvo-supplier-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "mkdtemp failed";
    return;
  }
  folder_ = pattern;
  // A low iteration count keeps the tests quick; the hash is checked exactly as in production.
  auto hash = supplier::HashPassword(options_.password, 1000);
  if (!hash) {
    error_ = hash.message();
    return;
  }
  std::string access = AccessSections(options_);
  if (access.empty()) return;  // error_ set
  std::string ini;
  // Port 0 leaves the choice of port to the server; Launch reads it back from the "listening on"
  // line.
  ini += "[server]\nlisten=127.0.0.1\nport=0\n";
  ini += std::string("tls=") + (options_.tls ? "1" : "0") + "\n";
  ini += "state=state\nlog=1\n";
  // Lines from the options join the [server] section.
  for (const std::string& line : options_.server_settings) ini += line + "\n";
  ini += "[area]\nroot=area\n";
  ini += "[database]\n";
  const fs::path database = folder_ / "state" / "mirvo.fdb";
  if (UseFirebirdServer()) {
    // The server creates its database on the test run's Firebird server, over the network.
    const FirebirdServer& firebird = FirebirdServer::Shared();
    if (!firebird.running()) {
      error_ = firebird.error();
      return;
    }
    ini += "database=" + firebird.DatabaseName(database) + "\nuser=" + firebird.user() +
           "\npassword=" + firebird.password() + "\n";
  } else {
    ini += "database=" + database.string() + "\n";
  }
  // Numbered from 1: the first extra statement becomes "statement1=".
  for (size_t i = 0; i < options_.extra_statements.size(); ++i)
    ini += "statement" + std::to_string(i + 1) + "=" + options_.extra_statements[i] + "\n";
  if (!options_.expected_db.empty()) ini += "[client]\ndb=" + options_.expected_db + "\n";
  ini += "[accounts]\n" + options_.user + "=" + *hash + "\n";
  for (const auto& [user, password] : options_.extra_accounts) {
    auto extra = supplier::HashPassword(password, 1000);
    if (!extra) {
      error_ = extra.message();
      return;
    }
    ini += user + "=" + *extra + "\n";
  }
  ini += access;
  // Appended last, so these lines may open further sections.
  for (const std::string& line : options_.more_config) ini += line + "\n";
  const fs::path config = folder_ / "server.ini";
  // Mode 0600: the file holds password hashes and possibly the Firebird password.
  if (auto s = text::WriteFileAtomic(config, ini, 0600); !s) {
    error_ = s.message();
    return;
  }
  Launch();
}

void SupplierServer::Launch() {
  const fs::path config = folder_ / "server.ini";
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  const std::string log = (folder_ / "server.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes to the pipe, for the start line; standard error goes to the log.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // A server started again goes on with the same log.
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(),
                                   O_WRONLY | O_CREAT | (restarted_ ? O_APPEND : O_TRUNC), 0600);
  const std::string exe = MIRVO_SERVER_EXECUTABLE;
  const std::string config_arg = config.string();
  char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("--config"),
                  const_cast<char*>(config_arg.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that a read sees end of file once the child closes its
  // output.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    error_ = "cannot start " + exe + ": " + std::strerror(rc);
    return;
  }
  // Set before waiting, so that the Stop after a failed start kills the child.
  pid_ = pid;

  // Wait for "listening on URL".
  std::string line;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  // Reads until the first line end, or until the deadline, a poll failure or end of file; bytes
  // after that line are dropped.
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[256];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  const std::string prefix = "listening on ";
  if (!line.starts_with(prefix) || line.find('\n') == std::string::npos) {
    Stop();
    error_ = "the server did not start: " + Log();
    return;
  }
  base_url_ = line.substr(prefix.size(), line.find('\n') - prefix.size());
  const size_t colon = base_url_.rfind(':');
  port_ = std::atoi(base_url_.c_str() + colon + 1);
}

// -1 when no server runs; otherwise its exit code, or 128 plus the signal number.
int SupplierServer::Stop(std::chrono::milliseconds patience) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  // A server that does not stop in time is killed, so that a test run never hangs on it; its
  // status then tells the test that it did not end cleanly.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (true) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    // When waitpid fails for another reason than EINTR, status stays 0 and the result is 0.
    if (r == pid_ || (r < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      // After SIGKILL the wait blocks, retrying on EINTR, until the child is reaped.
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  port_ = 0;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Runs a command on the same configuration while the server is down, then launches it again with
// its log appended; base_url_ and port_ are read anew from the new start line.
std::string SupplierServer::RunStopped(const std::vector<std::string>& args, int& status) {
  Stop();
  std::string out = RunWithConfig(args, status);
  restarted_ = true;
  Launch();
  return out;
}

// Standard output is captured, standard error is inherited; status stays -1 when the pipe or the
// spawn fails, and is 128 for any end by a signal.
std::string SupplierServer::RunWithConfig(const std::vector<std::string>& args, int& status) const {
  status = -1;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string exe = MIRVO_SERVER_EXECUTABLE;
  const std::string config = (folder_ / "server.ini").string();
  std::vector<std::string> all = {exe, "--config", config};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string output;
  if (rc == 0) {
    char buf[4096];
    ssize_t n = 0;
    // Reads until end of file, retrying on EINTR, before the child is waited for.
    while ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) output.append(buf, static_cast<size_t>(n));
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128;
  }
  close(out[0]);
  return output;
}

std::string SupplierServer::Log() const {
  auto bytes = text::ReadWholeFile(folder_ / "server.log");
  return bytes ? *bytes : std::string();
}

// A failed write is ignored.
void SupplierServer::SetFaults(const supplier::FaultCounts& faults) {
  (void)text::WriteFileAtomic(folder_ / "state" / "faults.ini", supplier::FaultsToIni(faults));
}

void SupplierServer::ClearFaults() {
  // Default-constructed counts replace whatever faults were set.
  SetFaults(supplier::FaultCounts{});
}

supplier::FaultCounts SupplierServer::Faults() const {
  auto bytes = text::ReadWholeFile(folder_ / "state" / "faults.ini");
  // A missing or unreadable file gives default counts.
  return bytes ? supplier::ParseFaults(*bytes) : supplier::FaultCounts{};
}

}  // namespace mirvo::testing

// Starting and stopping a private Firebird server for tests.
//
// Firebird reads its configuration from the folder named by FIREBIRD (firebird.conf: the port,
// the address, the security database), keeps its lock files in FIREBIRD_LOCK and its sort files
// in FIREBIRD_TMP. It looks for its messages, plugins and character sets in that folder too, so
// the package's own are linked (or copied) into it.
// The security database is made with the embedded engine (isql-fb) before the server starts, with
// a SYSDBA password of this run.
#include "support/firebird_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "text/files.h"

extern char** environ;

namespace mirvo::testing {
namespace {

// Found by CMake; empty when the package firebird3.0-server is not installed.
constexpr const char* kServerProgram = MIRVO_FIREBIRD_SERVER_PROGRAM;
constexpr const char* kIsqlProgram = MIRVO_FIREBIRD_ISQL_PROGRAM;
constexpr const char* kPackageRoot = MIRVO_FIREBIRD_ROOT;

constexpr auto kSecurityTimeout = std::chrono::seconds(120);
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kShutdownTimeout = std::chrono::seconds(2);
constexpr auto kStopTimeout = std::chrono::seconds(20);  // for a killed process to be reaped

// A loopback port that is free now (Firebird binds it a moment later; a lost race is retried).
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

std::string RandomPassword() {
  static constexpr char kLetters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::random_device device;
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  std::string out = "fb-";
  for (int i = 0; i < 20; ++i) out.push_back(kLetters[pick(device)]);
  return out;
}

// This process's environment with Firebird's own variables pointing into `folder`.
std::vector<std::string> FirebirdEnvironment(const fs::path& folder) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("FIREBIRD=") && !entry.starts_with("FIREBIRD_LOCK=") &&
        !entry.starts_with("FIREBIRD_TMP=") && !entry.starts_with("ISC_"))
      env.emplace_back(entry);
  }
  env.push_back("FIREBIRD=" + folder.string());
  env.push_back("FIREBIRD_LOCK=" + (folder / "lock").string());
  env.push_back("FIREBIRD_TMP=" + (folder / "tmp").string());
  return env;
}

// Starts `argv` with `env`, its output into `log`; its pid, or -1.
//
// The child gets the default handling of the stop signals back: Firebird shuts down on SIGTERM
// only when SIGINT is not ignored, and a test runner may start the tests with it ignored. It is
// killed when this process ends, so that a test that crashes leaves no server behind.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& log) {
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || in < 0) return -1;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE}) ::signal(sig, SIG_DFL);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(in);
  return pid;
}

// The exit status of `pid` once it ends within `timeout`; nullopt while it still runs.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string Quoted(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

}  // namespace

bool UseFirebirdServer() {
  const char* mode = std::getenv("MIRVO_TEST_FIREBIRD");
  return mode != nullptr && std::string_view(mode) == "server";
}

FirebirdServer& FirebirdServer::Shared() {
  static FirebirdServer server;
  return server;
}

FirebirdServer::FirebirdServer() {
  if (*kServerProgram == '\0' || *kIsqlProgram == '\0' || *kPackageRoot == '\0') {
    error_ = "the Firebird server is not installed (package firebird3.0-server)";
    return;
  }
  password_ = RandomPassword();
  if (!MakeFolder() || !CreateSecurityDatabase()) return;
  // Another program may take the free port before the server binds it: try another one then.
  for (int attempt = 0; attempt < 3 && !running(); ++attempt) StartAt(FreeLoopbackPort());
}

FirebirdServer::~FirebirdServer() {
  Stop();
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string FirebirdServer::DatabaseName(const fs::path& file) const {
  return "127.0.0.1/" + std::to_string(port_) + ":" + fs::absolute(file).string();
}

bool FirebirdServer::MakeFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mirvo-firebird-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = std::string("mkdtemp failed: ") + std::strerror(errno);
    return false;
  }
  folder_ = pattern;
  std::error_code ec;
  fs::create_directories(folder_ / "lock", ec);
  fs::create_directories(folder_ / "tmp", ec);
  for (const auto& entry : fs::directory_iterator(kPackageRoot, ec)) {
    const fs::path name = entry.path().filename();
    if (name.extension() == ".conf") continue;
    if (name != "intl") {
      fs::create_symlink(entry.path(), folder_ / name, ec);
      continue;
    }
    // The character sets' module must be a file of its own in our folder: with a link to the
    // package's copy the server does not know WIN1250 when a client attaches with it.
    fs::create_directories(folder_ / name, ec);
    for (const auto& module : fs::directory_iterator(entry.path(), ec)) {
      if (module.path().extension() != ".conf")
        fs::copy_file(module.path(), folder_ / name / module.path().filename(), ec);
    }
  }
  // No aliases and no plugins beyond the engine's own.
  for (const char* name : {"databases.conf", "plugins.conf"}) {
    if (auto s = text::WriteFileAtomic(folder_ / name, ""); !s) {
      error_ = s.message();
      return false;
    }
  }
  return true;
}

bool FirebirdServer::CreateSecurityDatabase() {
  const fs::path security = folder_ / "security3.fdb";
  // The configuration names the security database already: the embedded engine that makes it
  // then keeps the new account in it.
  if (auto s = text::WriteFileAtomic(folder_ / "firebird.conf",
                                     "SecurityDatabase = " + security.string() + "\n");
      !s) {
    error_ = s.message();
    return false;
  }
  const std::string script = "create database " + Quoted(security.string()) +
                             " user 'SYSDBA';\n"
                             "create user " +
                             user_ + " password " + Quoted(password_) + ";\ncommit;\n";
  if (auto s = text::WriteFileAtomic(folder_ / "security.sql", script, 0600); !s) {
    error_ = s.message();
    return false;
  }
  const pid_t pid = Spawn({kIsqlProgram, "-q", "-b", "-i", (folder_ / "security.sql").string()},
                          FirebirdEnvironment(folder_), folder_ / "isql.log");
  const std::optional<int> status = pid > 0 ? WaitFor(pid, kSecurityTimeout) : -1;
  if (!status) {
    ::kill(pid, SIGKILL);
    (void)WaitFor(pid, kStopTimeout);
  }
  if (status != 0) {
    auto log = text::ReadWholeFile(folder_ / "isql.log");
    error_ = "cannot make the security database: " + (log ? *log : std::string());
    return false;
  }
  return true;
}

bool FirebirdServer::StartAt(int port) {
  const std::string conf = "RemoteServicePort = " + std::to_string(port) +
                           "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = " +
                           (folder_ / "security3.fdb").string() + "\nServerMode = Super\n";
  if (auto s = text::WriteFileAtomic(folder_ / "firebird.conf", conf); !s) {
    error_ = s.message();
    return false;
  }
  const pid_t pid = Spawn({kServerProgram}, FirebirdEnvironment(folder_), folder_ / "firebird.log");
  if (pid <= 0) {
    error_ = std::string("cannot start ") + kServerProgram;
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (WaitFor(pid, std::chrono::milliseconds(0))) break;  // it ended: the port was taken
    if (Accepts(port)) {
      pid_ = pid;
      port_ = port;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  (void)WaitFor(pid, kStopTimeout);
  auto log = text::ReadWholeFile(folder_ / "firebird.log");
  error_ = "the Firebird server did not start on port " + std::to_string(port) + ": " +
           (log ? *log : std::string());
  return false;
}

void FirebirdServer::Stop() {
  if (pid_ <= 0) return;
  // Everything it holds is thrown away, so a clean shutdown is a courtesy: now and then the
  // server takes many seconds over it, and then it is killed.
  ::kill(pid_, SIGTERM);
  if (!WaitFor(pid_, kShutdownTimeout)) {
    ::kill(pid_, SIGKILL);
    (void)WaitFor(pid_, kStopTimeout);
  }
  pid_ = -1;
  port_ = 0;
}

}  // namespace mirvo::testing

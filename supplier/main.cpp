// mirvo-server: the reference supplier server.
//   mirvo-server --config FILE
//   mirvo-server --config FILE --list-orders   (prints the orders taken, one JSON object a line)
//   mirvo-server --hash-password [--iterations N]   (reads the password from standard input)
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "securefile/securefile.h"
#include "supplier/certificates.h"
#include "supplier/commands.h"
#include "supplier/database.h"
#include "supplier/faults.h"
#include "supplier/file_area.h"
#include "supplier/http_server.h"
#include "supplier/order_intake.h"
#include "supplier/order_list.h"
#include "supplier/password_hash.h"
#include "supplier/request_processor.h"
#include "supplier/server_config.h"

namespace fs = std::filesystem;
using namespace mirvo::supplier;

#if defined(__SANITIZE_ADDRESS__)
// Under the leak checker: Firebird's client library keeps the character-set converters it opens
// (iconv) for the life of the process. Only those are left out of the report, so that a leak of
// our own still fails the server's clean exit in the tests.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfbclient.so\n"
         "leak:libEngine12.so\n"
         "leak:__gconv_lookup_cache\n";
}
#endif

namespace {

// The stop signals' handler writes one byte here; the waiter thread reads it.
int g_stop_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const char byte = 1;
  const ssize_t written = write(g_stop_pipe[1], &byte, 1);
  (void)written;
}

int Usage() {
  std::fprintf(stderr,
               "Usage: mirvo-server --config FILE\n"
               "       mirvo-server --config FILE --list-orders"
               "  (prints the orders in the database, one JSON object a line)\n"
               "       mirvo-server --hash-password [--iterations N]"
               "  (reads the password from standard input)\n");
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "mirvo-server: %s\n", message.c_str());
  return 1;
}

int HashPasswordCommand(int iterations) {
  std::string password;
  if (!std::getline(std::cin, password)) return Fail("No password on standard input.");
  if (!password.empty() && password.back() == '\r') password.pop_back();
  auto hash = HashPassword(password, iterations);
  if (!hash) return Fail(hash.message());
  std::printf("%s\n", hash->c_str());
  return 0;
}

// Every connection holds a descriptor, an upload or a download one more: take all the system
// allows, so that the configured connection bounds are the ones that count.
void RaiseDescriptorLimit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur >= lim.rlim_max) return;
  lim.rlim_cur = lim.rlim_max;
  setrlimit(RLIMIT_NOFILE, &lim);
}

DatabaseSettings DatabaseSettingsOf(const ServerConfig& config) {
  DatabaseSettings db_settings;
  db_settings.database = config.database;
  db_settings.user = config.db_user;
  db_settings.password = config.db_password;
  db_settings.schema = config.schema;
  db_settings.lock_folder = config.state / "firebird-lock";
  return db_settings;
}

RequestProcessor::Settings RequestSettingsOf(const ServerConfig& config) {
  RequestProcessor::Settings settings;
  settings.folder = config.requests_folder;
  settings.answers = config.answers_folder;
  settings.passphrase = config.requests_passphrase;
  settings.answer_ttl_seconds = config.answer_ttl_seconds;
  return settings;
}

// What the request files need before the first request: the record of the requests run, and
// what the server left behind while it was down.
mirvo::Status PrepareRequests(RequestProcessor& requests) {
  if (auto s = requests.PrepareDatabase(); !s)
    return mirvo::Status::Error("Cannot make the record of request files (table POZADAVKY): " +
                                s.message());
  if (const size_t expired = requests.RemoveExpiredAnswers(); expired > 0)
    std::fprintf(stderr, "mirvo-server: removed %zu expired answer(s).\n", expired);
  if (const size_t left = requests.AnswerLeftovers(); left > 0)
    std::fprintf(stderr,
                 "mirvo-server: %zu request(s) left from an earlier run answered: send again.\n",
                 left);
  return mirvo::Status::Ok();
}

int ListOrdersCommand(const fs::path& config_file) {
  auto config = LoadServerConfig(config_file);
  if (!config) return Fail(config.message());
  std::error_code ec;
  fs::create_directories(config->state, ec);
  auto database = Database::Open(DatabaseSettingsOf(*config));
  if (!database) return Fail(database.message());
  auto lines = ListOrders(**database);
  if (!lines) return Fail(lines.message());
  for (const std::string& line : *lines) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return 0;
}

int Serve(const fs::path& config_file, const sigset_t& stop_signals) {
  auto config = LoadServerConfig(config_file);
  if (!config) return Fail(config.message());
  std::error_code ec;
  fs::create_directories(config->state, ec);
  fs::permissions(config->state, fs::perms::owner_all, ec);
  fs::create_directories(config->area, ec);
  if (ec) return Fail("Cannot create the file area: " + config->area.string());
  if (config->accounts.empty())
    std::fprintf(stderr, "mirvo-server: the configuration names no account; nobody can log in.\n");

  if (config->tls && (!fs::exists(config->certificate) || !fs::exists(config->key))) {
    if (auto s = MakeLocalCertificates(config->certificate, config->key, config->ca_file); !s)
      return Fail(s.message());
  }

  auto statements = StatementList::FromFile(config->statements);
  if (!statements) return Fail(statements.message());
  for (const std::string& extra : config->extra_statements)
    if (auto s = statements->Add(extra); !s) return Fail(s.message());

  auto database = Database::Open(DatabaseSettingsOf(*config));
  if (!database) return Fail(database.message());

  FileArea area(config->area);
  // Uploads that an earlier run did not finish.
  if (const size_t removed = area.RemoveLeftovers(); removed > 0)
    std::fprintf(stderr, "mirvo-server: removed %zu unfinished upload(s) from the file area.\n",
                 removed);
  Commands commands(*config, area, database->get(), std::move(*statements));
  // Packs that an interrupted run was unpacking: their orders come again with the client's retry.
  fs::remove_all(config->state / "intake", ec);
  OrderIntake intake(area, database->get(), config->orders_folder, config->orders_passphrase,
                     config->state / "intake");
  commands.SetOrderIntake(&intake);
  RequestProcessor requests(area, database->get(), commands.statements(), config->access,
                            RequestSettingsOf(*config));
  if (auto s = PrepareRequests(requests); !s) return Fail(s.message());
  commands.SetRequestProcessor(&requests);
  FaultSwitches faults(config->state / "faults.ini");
  mirvo::securefile::SecureFiles secure(mirvo::securefile::PassphraseFromEnvironment());
  HttpServer server(*config, commands, faults, secure);

  RaiseDescriptorLimit();
  auto port = server.Bind();
  if (!port) return Fail(port.message());
  // The database library installs handlers of its own for the stop signals when it starts; ours
  // replace them now, and only the waiter thread takes the signals (they stay blocked elsewhere).
  if (pipe(g_stop_pipe) != 0) return Fail("Cannot set up stopping the server.");
  struct sigaction on_stop {};
  on_stop.sa_handler = OnStopSignal;
  sigemptyset(&on_stop.sa_mask);
  sigaction(SIGINT, &on_stop, nullptr);
  sigaction(SIGTERM, &on_stop, nullptr);
  std::atomic<bool> serving_ended{false};
  std::thread waiter([&] {
    pthread_sigmask(SIG_UNBLOCK, &stop_signals, nullptr);
    char byte = 0;
    while (read(g_stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // A stop that comes before the server started listening would be lost: repeat it until
    // serving has ended.
    while (!serving_ended.load()) {
      server.Stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::printf("listening on %s\n", server.Url(*port).c_str());
  std::fflush(stdout);
  const bool ok = server.Run();
  serving_ended.store(true);
  OnStopSignal(0);  // ends the waiter when serving ended by itself
  waiter.join();
  return ok ? 0 : Fail("The server stopped with an error.");
}

}  // namespace

int main(int argc, char** argv) {
  std::string config;
  bool hash = false;
  bool list_orders = false;
  int iterations = kDefaultPasswordIterations;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (arg == "--list-orders") {
      list_orders = true;
    } else if (arg == "--hash-password") {
      hash = true;
    } else if (arg == "--iterations" && i + 1 < argc) {
      iterations = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (hash) return HashPasswordCommand(iterations);
  if (config.empty()) return Usage();
  if (list_orders) return ListOrdersCommand(config);
  // Stop cleanly on SIGINT/SIGTERM: one thread waits for them. They are blocked before any thread
  // exists (the database library starts its own), so that no other thread takes them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return Serve(config, stop_signals);
}

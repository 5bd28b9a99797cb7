// The reference server's configuration: an INI text naming where it listens, its TLS files, the
// file area, the database, the accounts allowed in and the database credentials clients send.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "supplier/access_rules.h"
#include "supplier/server_limits.h"
#include "text/result.h"

namespace mirvo::supplier {

namespace fs = std::filesystem;

struct Account {
  std::string user;
  std::string password_hash;  // as made by HashPassword
};

struct ServerConfig {
  // [server]
  std::string listen = "127.0.0.1";
  int port = 0;  // 0: the system picks a free port
  bool tls = true;
  std::string path = "/mirvo";
  fs::path certificate;  // PEM; made with the key on first start when both are missing
  fs::path key;
  fs::path ca_file;  // where the generated local CA's certificate is written
  fs::path state;    // faults.ini, the database engine's lock folder, generated TLS files
  bool log_requests = true;
  ServerLimits limits;  // connections, sizes, time-outs, login waits
  // [area]
  fs::path area;
  // [area] profiles, [rights], [account_customer]: who may do what once logged in
  AccessPolicy access;
  // [database]
  std::string database;  // a file path (embedded engine) or host:path (a database server)
  std::string db_user = "SYSDBA";
  std::string db_password;
  fs::path schema;      // SQL applied when the database file is created
  fs::path statements;  // the statement shapes clients may run
  std::vector<std::string> extra_statements;
  // [client]: what clients must send with dbselect and dbupdate
  std::string fb_user = "sysdba";
  std::string fb_password;  // MIRVO_FB_PASSWORD, else the client's built-in default
  std::string expected_db;  // when not empty, par1 must name this database
  // [accounts]
  std::vector<Account> accounts;
  // [orders]: the folder of the area where orders arrive, and the passphrase they are sealed with
  std::string orders_folder = "objednavky";
  std::string orders_passphrase;  // MIRVO_PASSPHRASE, else the built-in passphrase
  // [requests]: where clients put request files (their KeyRDir), where the answers go (KeyDir),
  // the passphrase both are sealed with, and how long an answer nobody fetched is kept
  std::string requests_folder = "pozadavky";
  std::string answers_folder = "odpovedi";
  std::string requests_passphrase;     // MIRVO_PASSPHRASE, else the built-in passphrase
  int64_t answer_ttl_seconds = 86400;  // 0: answers are kept until the client deletes them
};

// Parses the INI text; relative paths are taken from `base_dir`.
Result<ServerConfig> ParseServerConfig(std::string_view text, const fs::path& base_dir);
Result<ServerConfig> LoadServerConfig(const fs::path& file);

// Loopback addresses are the only ones plain http may listen on.
bool IsLoopbackAddress(std::string_view address);

// Minimal INI reading shared with the fault switches: section names and keys are compared without
// regard to case; ';' and '#' start comment lines.
struct IniEntry {
  std::string section;  // lower case
  std::string key;      // lower case
  std::string key_as_written;
  std::string value;
  size_t line = 0;        // 1-based, for messages
  bool has_value = true;  // false: a line without "=" (key_as_written holds the whole line)
};
std::vector<IniEntry> ParseIni(std::string_view text);

}  // namespace mirvo::supplier

// Reading of the server's INI configuration.
#include "supplier/server_config.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>

#include "securefile/securefile.h"
#include "text/ascii.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

// Takes the usual yes/no spellings in any case, such as "ON" or "False"; any other text leaves
// `out` unchanged and returns false, which fails the load.
bool ParseBool(std::string_view v, bool& out) {
  const std::string l = text::AsciiLower(v);
  if (l == "1" || l == "yes" || l == "on" || l == "true") {
    out = true;
    return true;
  }
  if (l == "0" || l == "no" || l == "off" || l == "false") {
    out = false;
    return true;
  }
  return false;
}

// A relative value is joined to the configuration's folder: with base /etc/mirvo, "state" gives
// /etc/mirvo/state, while "/var/mirvo" stays as written.
fs::path PathFrom(const fs::path& base, std::string_view value) {
  fs::path p{std::string(value)};
  return p.is_absolute() ? p : base / p;
}

// How one key's value is taken into the configuration: false when the value is not valid.
using TakeValue = bool (*)(ServerConfig& c, const std::string& value, const fs::path& base);

// A template over a member pointer gives each field its own plain function that fits the TakeValue
// pointer of the key table; any text, empty included, is taken.
template <std::string ServerConfig::*field>
bool TakeText(ServerConfig& c, const std::string& value, const fs::path&) {
  c.*field = value;
  return true;
}

template <fs::path ServerConfig::*field>
bool TakePath(ServerConfig& c, const std::string& value, const fs::path& base) {
  c.*field = PathFrom(base, value);
  return true;
}

template <bool ServerConfig::*field>
bool TakeBool(ServerConfig& c, const std::string& value, const fs::path&) {
  return ParseBool(value, c.*field);
}

// strtol stops at the first non-digit, so endp catches trailing text such as "80x"; the empty
// check is needed because for "" endp already points at the terminator. An overflowing number
// comes back as LONG_MAX and fails the range test.
bool TakePort(ServerConfig& c, const std::string& value, const fs::path&) {
  char* endp = nullptr;
  const long port = std::strtol(value.c_str(), &endp, 10);
  if (value.empty() || *endp != '\0' || port < 0 || port > 65535) return false;
  c.port = static_cast<int>(port);
  return true;
}

// The URL path must start with '/': "/mirvo" is taken, "mirvo" and an empty value fail.
bool TakeUrlPath(ServerConfig& c, const std::string& value, const fs::path&) {
  if (value.empty() || value.front() != '/') return false;
  c.path = value;
  return true;
}

// FolderKey's result must exist and be non-empty; unlike the orders and requests folders, the
// profiles folder is stored as that key, not as written.
bool TakeProfileFolder(ServerConfig& c, const std::string& value, const fs::path&) {
  auto key = FolderKey(value);
  if (!key || key->empty()) return false;
  c.access.profiles = std::move(*key);
  return true;
}

// Checked through FolderKey but kept as written; TakeFolder does the same for the [requests]
// folders.
bool TakeOrdersFolder(ServerConfig& c, const std::string& value, const fs::path&) {
  auto key = FolderKey(value);
  if (!key || key->empty()) return false;
  c.orders_folder = value;
  return true;
}

// An empty passphrase fails the load instead of replacing the one Defaults took from the
// environment.
bool TakeOrdersPassphrase(ServerConfig& c, const std::string& value, const fs::path&) {
  if (value.empty()) return false;
  c.orders_passphrase = value;
  return true;
}

template <std::string ServerConfig::*field>
bool TakeFolder(ServerConfig& c, const std::string& value, const fs::path&) {
  auto key = FolderKey(value);
  if (!key || key->empty()) return false;
  c.*field = value;
  return true;
}

bool TakeRequestsPassphrase(ServerConfig& c, const std::string& value, const fs::path&) {
  if (value.empty()) return false;
  c.requests_passphrase = value;
  return true;
}

// Digits only and at most nine of them, so std::stoll cannot overflow and the value stays under
// 10^9 seconds; "0" and "86400" pass, "-1", "1e5" and a ten-digit value fail.
bool TakeAnswerTtl(ServerConfig& c, const std::string& value, const fs::path&) {
  if (value.empty() || value.size() > 9 ||
      value.find_first_not_of("0123456789") != std::string::npos)
    return false;
  c.answer_ttl_seconds = std::stoll(value);
  return true;
}

// Section and key are compared exactly, which works because ParseIni lowers both.
struct ConfigKey {
  std::string_view section;  // lower case
  std::string_view key;      // lower case
  TakeValue take;
};

// The [server] limits are absent because TakeEntry hands those keys to TakeLimit first.
constexpr ConfigKey kConfigKeys[] = {
    {"server", "listen", TakeText<&ServerConfig::listen>},
    {"server", "port", TakePort},
    {"server", "tls", TakeBool<&ServerConfig::tls>},
    {"server", "path", TakeUrlPath},
    {"server", "certificate", TakePath<&ServerConfig::certificate>},
    {"server", "key", TakePath<&ServerConfig::key>},
    {"server", "ca_file", TakePath<&ServerConfig::ca_file>},
    {"server", "state", TakePath<&ServerConfig::state>},
    {"server", "log", TakeBool<&ServerConfig::log_requests>},
    {"area", "root", TakePath<&ServerConfig::area>},
    {"area", "profiles", TakeProfileFolder},
    {"database", "database", TakeText<&ServerConfig::database>},
    {"database", "user", TakeText<&ServerConfig::db_user>},
    {"database", "password", TakeText<&ServerConfig::db_password>},
    {"database", "schema", TakePath<&ServerConfig::schema>},
    {"database", "statements", TakePath<&ServerConfig::statements>},
    {"client", "fbuser", TakeText<&ServerConfig::fb_user>},
    {"client", "fbpwd", TakeText<&ServerConfig::fb_password>},
    {"client", "db", TakeText<&ServerConfig::expected_db>},
    {"orders", "folder", TakeOrdersFolder},
    {"orders", "passphrase", TakeOrdersPassphrase},
    {"requests", "folder", TakeFolder<&ServerConfig::requests_folder>},
    {"requests", "answers", TakeFolder<&ServerConfig::answers_folder>},
    {"requests", "passphrase", TakeRequestsPassphrase},
    {"requests", "answer_ttl", TakeAnswerTtl},
};

// Takes one entry; false when its value is not valid. Unknown keys are passed over.
bool TakeEntry(ServerConfig& c, const IniEntry& e, const fs::path& base) {
  // Outside the access sections a line without "=" is passed over, not an error.
  if (!e.has_value) return true;
  // A [server] key that TakeLimit knows is settled there, its range check deciding validity; only
  // other keys reach the table.
  if (bool valid = true; e.section == "server" && TakeLimit(c.limits, e.key, e.value, valid))
    return valid;
  // The table is searched before the prefix test below, so [database] statements= names the
  // statement file and is not taken as a statement text.
  for (const ConfigKey& k : kConfigKeys)
    if (k.section == e.section && k.key == e.key) return k.take(c, e.value, base);
  // Every other key starting with "statement", such as statement1 or statement9, adds its value in
  // file order; repeated keys all count.
  if (e.section == "database" && e.key.starts_with("statement")) {
    // statement1=..., statement2=...: the supplier's own statement texts
    c.extra_statements.push_back(e.value);
  } else if (e.section == "accounts") {
    // The user keeps its written case; a repeated user is appended again.
    if (e.key_as_written.empty()) return false;
    c.accounts.push_back(Account{e.key_as_written, e.value});
  }
  return true;
}

// The sections of access rules, where every line counts: a line that cannot be taken fails the
// load, naming the line, rather than leaving a folder with a right nobody meant.
Status TakeAccessLine(ServerConfig& c, const IniEntry& e) {
  // A line without "=" cannot be a rule, so it fails with the form its section expects.
  if (!e.has_value)
    return Status::Error(e.section == "rights" ? "expected folder=right"
                                               : "expected account=customer ID");
  if (e.section == "rights") return c.access.rights.AddLine(e.key_as_written, e.value);
  if (e.key_as_written.empty()) return Status::Error("no account named");
  if (e.value.empty()) return Status::Error("no customer ID");
  // emplace keeps the first binding and reports false for an account already present, which makes
  // a repeated account an error.
  if (!c.access.customers.emplace(e.key_as_written, e.value).second)
    return Status::Error("the account is bound twice");
  return Status::Ok();
}

bool IsAccessSection(const std::string& section) {
  return section == "rights" || section == "account_customer";
}

// A bound account must be one that can log in, and the server must know where the profiles are
// to keep it to its own.
Status CheckBindings(const ServerConfig& c) {
  // Runs after the whole file is read, so the order of [area], [accounts] and [account_customer]
  // in the file does not matter; names are compared case included.
  if (!c.access.customers.empty() && c.access.profiles.empty())
    return Status::Error(
        "[account_customer] needs the folder of the customer profiles: set [area] profiles=");
  for (const auto& [user, customer] : c.access.customers) {
    bool known = false;
    for (const Account& a : c.accounts) known = known || a.user == user;
    if (!known)
      return Status::Error("[account_customer] binds the account " + user +
                           ", which [accounts] does not list");
  }
  return Status::Ok();
}

// What holds before the file is read: the state beside the configuration, the database password
// clients send, and the schema and statement list of the source tree.
ServerConfig Defaults(const fs::path& base_dir) {
  ServerConfig c;
  // State is the configuration's own folder and the area a subfolder of it, until the file names
  // others.
  c.state = base_dir;
  c.area = base_dir / "area";
  if (const char* pw = std::getenv("MIRVO_FB_PASSWORD"); pw != nullptr && *pw != '\0') {
    c.fb_password = pw;
  } else {
    c.fb_password = "mirvodba";
  }
  c.orders_passphrase = securefile::PassphraseFromEnvironment();
  // Both passphrases start from the same value; [orders] and [requests] can each replace theirs.
  c.requests_passphrase = c.orders_passphrase;
#ifdef MIRVO_SUPPLIER_DATA_DIR
  c.schema = fs::path(MIRVO_SUPPLIER_DATA_DIR) / "sql" / "schema.sql";
  c.statements = fs::path(MIRVO_SUPPLIER_DATA_DIR) / "statements.txt";
#endif
  return c;
}

// Files not named in the configuration live in the state folder.
void PlaceUnnamedFilesInState(ServerConfig& c) {
  // Runs after parsing, so state= counts wherever it appears: with state=/var/mirvo an unnamed
  // database becomes /var/mirvo/mirvo.fdb. Only empty fields are filled.
  if (c.database.empty()) c.database = (c.state / "mirvo.fdb").string();
  if (c.certificate.empty()) c.certificate = c.state / "server.crt";
  if (c.key.empty()) c.key = c.state / "server.key";
  if (c.ca_file.empty()) c.ca_file = c.state / "ca.pem";
}

}  // namespace

// Entries before any section header have an empty section; a header applies until the next one.
std::vector<IniEntry> ParseIni(std::string_view text) {
  std::vector<IniEntry> entries;
  std::string section;
  size_t pos = 0, number = 0;
  // `<=` lets a last line without a newline be read; a final newline yields one more empty line,
  // which is skipped.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text::TrimAsciiBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    // Blank and comment lines are counted too, so `line` matches the file's line numbers.
    ++number;
    // Only whole-line comments: in "port=80 ; web" the value is "80 ; web".
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // "[ Server ]" becomes section "server"; "[server" with no closing bracket is read as an
    // entry.
    if (line.front() == '[' && line.back() == ']') {
      section = text::AsciiLower(text::TrimAsciiBlanks(line.substr(1, line.size() - 2)));
      continue;
    }
    IniEntry e;
    e.section = section;
    e.line = number;
    // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      e.has_value = false;
      e.key_as_written = std::string(line);
    } else {
      e.key_as_written = std::string(text::TrimAsciiBlanks(line.substr(0, eq)));
      e.value = std::string(text::TrimAsciiBlanks(line.substr(eq + 1)));
    }
    e.key = text::AsciiLower(e.key_as_written);
    entries.push_back(std::move(e));
  }
  return entries;
}

bool IsLoopbackAddress(std::string_view address) {
  // Only the exact texts "localhost" and "::1" pass by name; "LOCALHOST" or a longer IPv6 spelling
  // of loopback does not.
  if (address == "localhost" || address == "::1") return true;
  // Only a numeric 127.x.x.x: a host name such as "127.example.org" may resolve anywhere.
  in_addr ip{};
  const std::string text(address);
  return inet_pton(AF_INET, text.c_str(), &ip) == 1 && (ntohl(ip.s_addr) >> 24) == 127;
}

// The first invalid line ends the parse with its error; the checks after the loop see the complete
// configuration.
Result<ServerConfig> ParseServerConfig(std::string_view text, const fs::path& base_dir) {
  ServerConfig c = Defaults(base_dir);
  for (const IniEntry& e : ParseIni(text)) {
    // Access-rule errors name the line number and the line as read; other invalid values name only
    // section and key.
    if (IsAccessSection(e.section)) {
      if (auto s = TakeAccessLine(c, e); !s)
        return Result<ServerConfig>::Error("Invalid line " + std::to_string(e.line) +
                                           " of the server configuration ([" + e.section + "] " +
                                           e.key_as_written + (e.has_value ? "=" + e.value : "") +
                                           "): " + s.message() + ".");
      continue;
    }
    if (!TakeEntry(c, e, base_dir))
      return Result<ServerConfig>::Error("Invalid value in the server configuration: [" +
                                         e.section + "] " + e.key_as_written);
  }
  if (auto s = CheckBindings(c); !s) return Result<ServerConfig>::Error(s.message());
  PlaceUnnamedFilesInState(c);
  if (!c.tls && !IsLoopbackAddress(c.listen)) {
    return Result<ServerConfig>::Error(
        "Plain http is allowed on a loopback address (127.0.0.1) only.");
  }
  return c;
}

Result<ServerConfig> LoadServerConfig(const fs::path& file) {
  auto bytes = text::ReadWholeFile(file);
  if (!bytes)
    return Result<ServerConfig>::Error("Cannot read the server configuration: " + file.string());
  // Relative paths resolve against the absolute folder of the file, so "conf/server.ini" read from
  // /srv gives base /srv/conf whatever the working directory is later.
  fs::path base = fs::absolute(file).parent_path();
  return ParseServerConfig(*bytes, base);
}

}  // namespace mirvo::supplier

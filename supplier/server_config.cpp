// Reading of the server's INI configuration.
#include "supplier/server_config.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "text/ascii.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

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

fs::path PathFrom(const fs::path& base, std::string_view value) {
  fs::path p{std::string(value)};
  return p.is_absolute() ? p : base / p;
}

}  // namespace

std::vector<IniEntry> ParseIni(std::string_view text) {
  std::vector<IniEntry> entries;
  std::string section;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text::TrimAsciiBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = text::AsciiLower(text::TrimAsciiBlanks(line.substr(1, line.size() - 2)));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    IniEntry e;
    e.section = section;
    e.key_as_written = std::string(text::TrimAsciiBlanks(line.substr(0, eq)));
    e.key = text::AsciiLower(e.key_as_written);
    e.value = std::string(text::TrimAsciiBlanks(line.substr(eq + 1)));
    entries.push_back(std::move(e));
  }
  return entries;
}

bool IsLoopbackAddress(std::string_view address) {
  if (address == "localhost" || address == "::1") return true;
  // Only a numeric 127.x.x.x: a host name such as "127.example.org" may resolve anywhere.
  in_addr ip{};
  const std::string text(address);
  return inet_pton(AF_INET, text.c_str(), &ip) == 1 && (ntohl(ip.s_addr) >> 24) == 127;
}

Result<ServerConfig> ParseServerConfig(std::string_view text, const fs::path& base_dir) {
  ServerConfig c;
  c.state = base_dir;
  c.area = base_dir / "area";
  if (const char* pw = std::getenv("MIRVO_FB_PASSWORD"); pw != nullptr && *pw != '\0') {
    c.fb_password = pw;
  } else {
    c.fb_password = "mirvodba";
  }
#ifdef MIRVO_SUPPLIER_DATA_DIR
  c.schema = fs::path(MIRVO_SUPPLIER_DATA_DIR) / "sql" / "schema.sql";
  c.statements = fs::path(MIRVO_SUPPLIER_DATA_DIR) / "statements.txt";
#endif
  for (const IniEntry& e : ParseIni(text)) {
    const std::string where = "[" + e.section + "] " + e.key_as_written;
    auto bad = [&] {
      return Result<ServerConfig>::Error("Neplatná hodnota v konfiguraci serveru: " + where);
    };
    if (e.section == "server") {
      if (e.key == "listen") {
        c.listen = e.value;
      } else if (e.key == "port") {
        char* endp = nullptr;
        const long port = std::strtol(e.value.c_str(), &endp, 10);
        if (e.value.empty() || *endp != '\0' || port < 0 || port > 65535) return bad();
        c.port = static_cast<int>(port);
      } else if (e.key == "tls") {
        if (!ParseBool(e.value, c.tls)) return bad();
      } else if (e.key == "path") {
        if (e.value.empty() || e.value.front() != '/') return bad();
        c.path = e.value;
      } else if (e.key == "certificate") {
        c.certificate = PathFrom(base_dir, e.value);
      } else if (e.key == "key") {
        c.key = PathFrom(base_dir, e.value);
      } else if (e.key == "ca_file") {
        c.ca_file = PathFrom(base_dir, e.value);
      } else if (e.key == "state") {
        c.state = PathFrom(base_dir, e.value);
      } else if (e.key == "log") {
        if (!ParseBool(e.value, c.log_requests)) return bad();
      }
    } else if (e.section == "area") {
      if (e.key == "root") c.area = PathFrom(base_dir, e.value);
    } else if (e.section == "database") {
      if (e.key == "database") {
        c.database = e.value;
      } else if (e.key == "user") {
        c.db_user = e.value;
      } else if (e.key == "password") {
        c.db_password = e.value;
      } else if (e.key == "schema") {
        c.schema = PathFrom(base_dir, e.value);
      } else if (e.key == "statements") {
        c.statements = PathFrom(base_dir, e.value);
      } else if (e.key.starts_with("statement")) {
        // statement1=..., statement2=...: the supplier's own statement texts
        c.extra_statements.push_back(e.value);
      }
    } else if (e.section == "client") {
      if (e.key == "fbuser") {
        c.fb_user = e.value;
      } else if (e.key == "fbpwd") {
        c.fb_password = e.value;
      } else if (e.key == "db") {
        c.expected_db = e.value;
      }
    } else if (e.section == "accounts") {
      if (e.key_as_written.empty()) return bad();
      c.accounts.push_back(Account{e.key_as_written, e.value});
    }
  }
  if (c.database.empty()) c.database = (c.state / "mirvo.fdb").string();
  if (c.certificate.empty()) c.certificate = c.state / "server.crt";
  if (c.key.empty()) c.key = c.state / "server.key";
  if (c.ca_file.empty()) c.ca_file = c.state / "ca.pem";
  if (!c.tls && !IsLoopbackAddress(c.listen)) {
    return Result<ServerConfig>::Error(
        "Nešifrované http je dovoleno jen na adrese zpětné smyčky (127.0.0.1).");
  }
  return c;
}

Result<ServerConfig> LoadServerConfig(const fs::path& file) {
  auto bytes = text::ReadWholeFile(file);
  if (!bytes)
    return Result<ServerConfig>::Error("Konfiguraci serveru nelze načíst: " + file.string());
  fs::path base = fs::absolute(file).parent_path();
  return ParseServerConfig(*bytes, base);
}

}  // namespace mirvo::supplier

// Reading the request files that clients put into the request folder.
#include "supplier/request_file.h"

#include <map>
#include <optional>
#include <set>

#include "text/ascii.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

constexpr size_t kMaxNameLength = 255;

bool EndsWithIgnoringCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         text::AsciiLower(s.substr(s.size() - suffix.size())) == text::AsciiLower(suffix);
}

// A plain name the answers folder or the client's Data folder can take as it stands: no
// separator, no "..", no drive, no control character, not hidden (temporary files start with a
// dot), and something before the extension.
bool IsSafeName(std::string_view name) {
  if (name.size() <= 4 || name.size() > kMaxNameLength || !text::IsPlainName(name) ||
      name.front() == '.')
    return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == ':') return false;
  }
  return true;
}

std::string Trimmed(std::string_view s) {
  return std::string(text::TrimAsciiBlanks(s));
}

// A count of plain digits within 1 .. kMaxRequestStatements.
std::optional<size_t> StatementCount(std::string_view value) {
  const std::string v = Trimmed(value);
  if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const size_t n = std::stoul(v);
  if (n < 1 || n > kMaxRequestStatements) return std::nullopt;
  return n;
}

}  // namespace

bool IsSafeAnswerName(std::string_view name) {
  return IsSafeName(name) && EndsWithIgnoringCase(name, ".des");
}

bool IsSafeTableFileName(std::string_view name) {
  // "¶" separates the fields of the pack's directory lines.
  return IsSafeName(name) && name.find("\u00B6") == std::string_view::npos &&
         (EndsWithIgnoringCase(name, ".des") || EndsWithIgnoringCase(name, ".dez") ||
          EndsWithIgnoringCase(name, ".tmp"));
}

Result<SqlRequest> ParseSqlRequest(const std::vector<std::string>& lines, bool tables,
                                   std::string& answer_name) {
  using R = Result<SqlRequest>;
  answer_name.clear();
  // name=value lines in any order; the first line "Mirvo SQL Dotaz" has no value. A name given
  // twice could be read two ways and refuses the request.
  std::map<std::string, std::string> values;
  std::set<std::string> twice;
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = text::AsciiLower(Trimmed(line.substr(0, eq)));
    if (name.empty()) continue;
    if (!values.emplace(name, line.substr(eq + 1)).second) twice.insert(name);
  }
  const auto value = [&](const std::string& name) {
    auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  };
  if (!twice.contains("hlavnisoubor")) {
    if (const std::string name = Trimmed(value("hlavnisoubor")); IsSafeAnswerName(name))
      answer_name = name;
  }
  if (answer_name.empty())
    return R::Error("Požadavek je neplatný: název odpovědi (HlavniSoubor) není přípustný.");
  if (!twice.empty()) return R::Error("Požadavek je neplatný: některý řádek je v něm dvakrát.");
  const auto count = StatementCount(value("pocetsql"));
  if (!count)
    return R::Error("Požadavek je neplatný: počet příkazů (PocetSQL) chybí nebo je mimo rozsah.");
  SqlRequest request;
  request.answer_name = answer_name;
  for (size_t i = 1; i <= *count; ++i) {
    const std::string n = std::to_string(i);
    SqlRequest::Statement statement;
    statement.sql = value("sql" + n);
    if (Trimmed(statement.sql).empty())
      return R::Error("Požadavek je neplatný: chybí příkaz SQL" + n + ".");
    if (tables) {
      statement.file = Trimmed(value("soubor" + n));
      if (!IsSafeTableFileName(statement.file))
        return R::Error("Požadavek je neplatný: název souboru Soubor" + n + " není přípustný.");
    }
    request.statements.push_back(std::move(statement));
  }
  return request;
}

}  // namespace mirvo::supplier

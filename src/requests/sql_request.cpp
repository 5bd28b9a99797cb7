/*
 * Builds the request's name=value lines and reads them back. NewSqlRequest gives the header lines,
 * and BuiltInLines or a block of section `SQL` supply the statements. PrepareFromBlock fills the
 * places over the joined text and then adds the header lines it lacks. AnswerFileName and
 * RequestedFiles read the answer file and the table files back out of the finished lines.
 */
#include "requests/sql_request.h"

#include "requests/request_name.h"
#include "tables/text_lookups.h"
#include "text/ascii.h"

namespace mirvo::requests {

namespace {

constexpr std::string_view kAnswerExtension = ".des";

bool HasLineBreak(std::string_view text) {
  // Both CR and LF count, since either one would start a new request line.
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// Every line gets a trailing "\n", so SplitLines gives the same lines back; for example {"a", "b"}
// becomes "a\nb\n" and then {"a", "b"} again.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // Empty lines between two breaks are kept; the final "\n" adds no empty line.
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A line "Soubor" + digits "=" value.
bool IsFileLine(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  const std::string_view name = line.substr(0, eq);
  constexpr std::string_view kPrefix = "Soubor";
  // "Soubor=" alone is refused, the prefix is compared without regard to case, and digits alone
  // may follow, so "Soubor1a" is not a file line.
  if (name.size() <= kPrefix.size() || !text::StartsWithIgnoringAsciiCase(name, kPrefix))
    return false;
  for (const char c : name.substr(kPrefix.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

Result<SqlRequest> NewSqlRequest() {
  SqlRequest request;
  request.name = RandomRequestName();
  // An empty random name is an error, not a request without an answer name.
  if (request.name.empty())
    return Result<SqlRequest>::Error("No random name for the request could be drawn.");
  request.lines = {std::string(kRequestMark), std::string(kStoreAsTables),
                   "HlavniSoubor=" + request.name + std::string(kAnswerExtension)};
  return request;
}

std::vector<std::string> BuiltInLines(const std::vector<BuiltInStatement>& statements) {
  // Numbers start at 1; two statements give "PocetSQL=2", "Soubor1=…", "SQL1=…", "Soubor2=…",
  // "SQL2=…".
  std::vector<std::string> lines = {"PocetSQL=" + std::to_string(statements.size())};
  for (size_t i = 0; i < statements.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    lines.push_back("Soubor" + n + "=" + statements[i].file);
    lines.push_back("SQL" + n + "=" + statements[i].sql);
  }
  return lines;
}

Status PrepareFromBlock(SqlRequest& request, const std::vector<std::string>& sql_section,
                        std::string_view block, const std::vector<std::string>& built_in,
                        const std::vector<text::SqlArg>& args) {
  // The values are checked before anything is read, so a refused value leaves the request as it
  // was.
  for (const text::SqlArg& arg : args) {
    if (arg.IsText() && HasLineBreak(arg.Text()))
      return Status::Error("A request value holds a line break: " + arg.Text());
  }
  std::vector<std::string> lines = tables::ReadBlock(sql_section, block);
  if (lines.empty()) lines = built_in;
  auto filled = text::FillSql(JoinLines(lines), args);
  if (!filled) return filled.status();
  lines = SplitLines(*filled);
  // Only missing lines are appended, so a block's own `VysledekUlozit` or `HlavniSoubor` takes
  // precedence.
  if (!tables::IndexOfName(lines, "VysledekUlozit")) lines.emplace_back(kStoreAsTables);
  if (!tables::IndexOfName(lines, "HlavniSoubor"))
    lines.push_back("HlavniSoubor=" + request.name + std::string(kAnswerExtension));
  // The lines are replaced only here, after every step has succeeded.
  request.lines = std::move(lines);
  return Status::Ok();
}

bool IsTableQuery(std::string_view sql) {
  // substr copes with texts shorter than six characters; "SELECT *" gives true, while "  select"
  // gives false because its first six characters are "  sele".
  return text::AsciiLower(sql.substr(0, 6)).find("select") != std::string::npos;
}

Status AddDeveloperQuery(SqlRequest& request, std::string_view sql) {
  if (sql.empty()) return Status::Error("The query is empty.");
  if (HasLineBreak(sql)) return Status::Error("A query must be one line.");
  // Appended after whatever lines the request already holds, with no check for an earlier
  // `PocetSQL`.
  request.lines.emplace_back("PocetSQL=1");
  request.lines.push_back("Soubor1=" + std::string(kDeveloperQueryFile));
  request.lines.push_back("SQL1=" + std::string(sql));
  request.table_answer = IsTableQuery(sql);
  return Status::Ok();
}

std::string AnswerFileName(const std::vector<std::string>& lines) {
  return tables::ValueOfName(lines, "HlavniSoubor");
}

std::vector<std::string> RequestedFiles(const std::vector<std::string>& lines) {
  std::vector<std::string> files;
  for (const std::string& line : lines) {
    // The value after the first "=", in the order the lines appear, whatever their digits.
    if (IsFileLine(line)) files.push_back(line.substr(line.find('=') + 1));
  }
  return files;
}

}  // namespace mirvo::requests

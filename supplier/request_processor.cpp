// Answering the request files that clients put into the request folder.
#include "supplier/request_processor.h"

#include <chrono>

#include "securefile/pack.h"
#include "tables/table_stream.h"
#include "text/ascii.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

constexpr auto Text = &BoundValue::Text;
constexpr auto Integer = &BoundValue::Integer;

// The last line of the answer to a *.sql that was not carried out: the client shows the lines
// to its user as they come.
constexpr const char* kNothingDone = "Žádný z příkazů nebyl proveden.";
constexpr const char* kSendAgain = "Požadavek nebyl zpracován. Odešlete jej prosím znovu.";

bool EndsWithIgnoringCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         text::AsciiLower(s.substr(s.size() - suffix.size())) == text::AsciiLower(suffix);
}

// The remote name's folder and file ("/a/b.sql" -> "/a", "b.sql"); "\" is read as "/".
std::pair<std::string, std::string> SplitName(std::string_view remote_name) {
  std::string n(remote_name);
  for (char& c : n)
    if (c == '\\') c = '/';
  const size_t slash = n.rfind('/');
  if (slash == std::string::npos) return {std::string(), n};
  return {n.substr(0, slash), n.substr(slash + 1)};
}

// The first value of the first row as a count.
int64_t CountOf(const tables::TableStream& table) {
  if (table.records.empty() || table.records.front().values.empty()) return 0;
  const auto& v = table.records.front().values.front();
  if (const auto* n = std::get_if<int64_t>(&v)) return *n;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  return 0;
}

// Answer names are matched without regard to case, as the file area matches them.
std::string RequestKey(const std::string& answer_name) {
  return text::AsciiUpper(answer_name);
}

}  // namespace

RequestProcessor::RequestProcessor(FileArea& area, Database* database,
                                   const StatementList& statements, const AccessPolicy& access,
                                   Settings settings)
    : area_(area),
      database_(database),
      statements_(statements),
      access_(access),
      settings_(std::move(settings)),
      folder_(FolderKey(settings_.folder).value_or(std::vector<std::string>{})),
      files_(settings_.passphrase) {}

Status RequestProcessor::PrepareDatabase() {
  if (database_ == nullptr) return Status::Ok();
  auto found = database_->Select(
      "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'POZADAVKY'", {});
  if (!found) return found.status();
  if (CountOf(*found) > 0) return Status::Ok();
  return database_->Execute(
      "create table POZADAVKY (HLAVNI_SOUBOR varchar(255) not null primary key, "
      "PRIJATO timestamp default current_timestamp not null)",
      {});
}

bool RequestProcessor::Takes(std::string_view remote_name) const {
  if (folder_.empty()) return false;
  const auto [folder, file] = SplitName(remote_name);
  const auto key = FolderKey(folder);
  return key && *key == folder_ &&
         (EndsWithIgnoringCase(file, ".drq") || EndsWithIgnoringCase(file, ".sql"));
}

std::string RequestProcessor::Process(std::string_view remote_name, std::string_view user) {
  if (!Takes(remote_name)) return {};
  const size_t expired = RemoveExpiredAnswers();
  std::string log = "request " + SplitName(remote_name).second;
  auto path = area_.Resolve(remote_name);
  if (!path) return log + " not processed: " + path.message();
  std::string answer_name;
  const Outcome outcome =
      Answer(*path, EndsWithIgnoringCase(remote_name, ".drq"), user, answer_name);
  log += ": " + outcome.log + "; ";
  log += answer_name.empty()
             ? "no answer: no answer name (HlavniSoubor) that may be written is known"
             : WriteAnswer(answer_name, outcome.answer);
  // Answered or not, it is not processed again.
  std::error_code ec;
  fs::remove(*path, ec);
  if (ec) log += "; the request file could not be removed: " + ec.message();
  if (expired > 0) log += "; " + std::to_string(expired) + " expired answer(s) removed";
  return log;
}

RequestProcessor::Outcome RequestProcessor::Answer(const fs::path& file, bool tables,
                                                   std::string_view user,
                                                   std::string& answer_name) {
  // The client's requests are a few lines; the folder takes uploads of any size, which are not
  // read into memory.
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size > kMaxRequestFileBytes)
    return {{},
            "not read: " + (ec ? ec.message()
                               : "larger than " + std::to_string(kMaxRequestFileBytes) + " bytes")};
  auto lines = files_.LoadListFromSecureFile(file);
  if (!lines) return {{}, "does not open: " + lines.message()};
  auto request = ParseSqlRequest(*lines, tables, answer_name);
  if (!request) return Messages({request.message()}, "refused: " + request.message());
  if (database_ == nullptr)
    return Messages({"Databáze není k dispozici.", tables ? "" : kNothingDone}, "no database");
  return tables ? TablesAnswer(*request, user) : MessagesAnswer(*request, user);
}

std::optional<MatchedStatement> RequestProcessor::Allowed(const SqlRequest& request, size_t i,
                                                          bool tables, std::string_view user,
                                                          std::string& refusal,
                                                          std::string& log) const {
  const std::string& sql = request.statements[i].sql;
  const std::string n = std::to_string(i + 1);
  auto matched = statements_.Match(sql);
  if (!matched) {
    refusal = "Příkaz SQL" + n + " není povolen.";
    log = "refused: statement " + n + " of no known shape: " + sql.substr(0, 200);
    return std::nullopt;
  }
  // A *.drq is answered as dbselect would answer each statement, a *.sql as dbupdate would.
  const AccessDecision access =
      DecideStatement(access_, user, tables ? "dbselect" : "dbupdate", *matched);
  if (!access.allowed()) {
    refusal = access.refusal == Refusal::Statement
                  ? "Příkaz SQL" + n + " není povolen."
                  : "Příkaz SQL" + n + " se týká jiného odběratele.";
    log = "refused: statement " + n + ": " + access.reason;
    return std::nullopt;
  }
  return matched;
}

RequestProcessor::Outcome RequestProcessor::TablesAnswer(const SqlRequest& request,
                                                         std::string_view user) {
  // Every statement is checked before any is run.
  std::vector<MatchedStatement> matched;
  for (size_t i = 0; i < request.statements.size(); ++i) {
    std::string refusal, log;
    auto m = Allowed(request, i, true, user, refusal, log);
    if (!m) return Messages({refusal}, log);
    matched.push_back(std::move(*m));
  }
  const uint32_t now = text::ToDosDateTime(fs::file_time_type::clock::now());
  std::vector<securefile::PackSource> members;
  size_t rows = 0;
  for (size_t i = 0; i < matched.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    auto table = database_->Select(matched[i].sql, matched[i].values);
    if (!table)
      return Messages({"SQL" + n + ": " + table.message()},
                      "statement " + n + ": " + table.message());
    rows += table->records.size();
    // Each member is a table file as the client keeps it: a compressed container of the stream.
    auto payload = securefile::SecureFiles::Compress(tables::WriteTableStream(*table));
    if (!payload) return Messages({"SQL" + n + ": " + payload.message()}, payload.message());
    members.push_back({request.statements[i].file, files_.Seal(*payload), now});
  }
  auto pack = securefile::BuildPackPayload(members);
  if (!pack)
    return Messages({"Odpověď nelze sestavit: " + pack.message()}, "no pack: " + pack.message());
  return {files_.Seal(*pack),
          std::to_string(members.size()) + " table(s), " + std::to_string(rows) + " row(s)"};
}

RequestProcessor::Outcome RequestProcessor::MessagesAnswer(const SqlRequest& request,
                                                           std::string_view user) {
  // The request's own record goes first: it is committed with the statements or not at all.
  std::vector<Database::Step> steps = {{"insert into POZADAVKY (HLAVNI_SOUBOR) values (?)",
                                        {Text(RequestKey(request.answer_name))}}};
  for (size_t i = 0; i < request.statements.size(); ++i) {
    std::string refusal, log;
    auto m = Allowed(request, i, false, user, refusal, log);
    if (!m) return Messages({refusal, kNothingDone}, log);
    steps.push_back({std::move(m->sql), std::move(m->values)});
  }
  // One transaction: a failing statement leaves none of the others behind.
  const std::vector<std::string> done(request.statements.size(), "OK");
  size_t failed = 0;
  if (auto s = database_->ExecuteAll(steps, &failed); !s) {
    // Its record is there only when all of it was committed before: answered as that run was.
    if (failed == 0)
      if (auto before = RunBefore(request.answer_name); before && *before)
        return Messages(done, "run before, nothing run again");
    const std::string where =
        failed > 0 && failed < steps.size() ? "SQL" + std::to_string(failed) + ": " : std::string();
    return Messages({where + s.message(), kNothingDone}, "rolled back: " + where + s.message());
  }
  return Messages(done, std::to_string(done.size()) + " statement(s) run");
}

RequestProcessor::Outcome RequestProcessor::Messages(const std::vector<std::string>& lines,
                                                     std::string log) {
  std::vector<std::string> shown;
  for (const std::string& line : lines)
    if (!line.empty()) shown.push_back(line);
  return {files_.Seal(securefile::ListToText(shown)), std::move(log)};
}

std::string RequestProcessor::WriteAnswer(const std::string& answer_name,
                                          const std::string& bytes) {
  // Written to a temporary name in the answers folder and renamed when complete: the client polls
  // for the answer and must never fetch half of it. An answer of that name already there (nobody
  // fetched it yet) is another request's and stays.
  const std::string remote = settings_.answers + "/" + answer_name;
  const AreaResult written = area_.Upload(remote, bytes, -1, IfTargetExists::Fail);
  if (written.ok()) return "answered in " + remote;
  if (written.error == AreaError::Exists)
    return "no answer: " + remote + " exists already and is left as it is";
  return "no answer: " + written.message;
}

Result<bool> RequestProcessor::RunBefore(const std::string& answer_name) {
  auto found = database_->Select("select count(*) from POZADAVKY where HLAVNI_SOUBOR = ?",
                                 {Text(RequestKey(answer_name))});
  if (!found) return found.status();
  return CountOf(*found) > 0;
}

size_t RequestProcessor::RemoveExpiredAnswers() {
  if (settings_.answer_ttl_seconds <= 0) return 0;
  // The record of a request goes with its answer: by then no repeated upload is on its way.
  if (database_ != nullptr)
    (void)database_->Execute(
        "delete from POZADAVKY where datediff(second from PRIJATO to current_timestamp) > ?",
        {Integer(settings_.answer_ttl_seconds)});
  auto folder = area_.Resolve(settings_.answers);
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec)) return 0;
  const auto limit =
      fs::file_time_type::clock::now() - std::chrono::seconds(settings_.answer_ttl_seconds);
  size_t removed = 0;
  for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (it->symlink_status(e).type() != fs::file_type::regular) continue;
    if (!EndsWithIgnoringCase(it->path().filename().string(), ".des")) continue;
    const auto written = it->last_write_time(e);
    if (e || written >= limit) continue;
    if (fs::remove(it->path(), e)) ++removed;
  }
  return removed;
}

size_t RequestProcessor::AnswerLeftovers() {
  auto folder = area_.Resolve(settings_.folder);
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec)) return 0;
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    const std::string name = it->path().filename().string();
    if (it->symlink_status(e).type() == fs::file_type::regular &&
        (EndsWithIgnoringCase(name, ".drq") || EndsWithIgnoringCase(name, ".sql")))
      leftovers.push_back(it->path());
  }
  for (const fs::path& file : leftovers) {
    std::string answer_name;
    if (auto lines = files_.LoadListFromSecureFile(file))
      (void)ParseSqlRequest(*lines, false, answer_name);
    if (!answer_name.empty()) (void)WriteAnswer(answer_name, Messages({kSendAgain}, {}).answer);
    fs::remove(file, ec);
  }
  return leftovers.size();
}

}  // namespace mirvo::supplier

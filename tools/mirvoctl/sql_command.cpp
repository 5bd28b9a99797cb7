/*
 * Sends one statement through a SQL request run on an opened session and waits for its answer by
 * polling. CmdSql builds the request and adds the statement before opening the folder, so a bad
 * statement fails first. It then drives the run with Tick once a second until Finished or the
 * deadline, cancelling on timeout. A finished run reports its answer error first. A request marked
 * as answering with a table is printed from the query file under Data, and any other answer prints
 * the run's messages line by line.
 */
#include "mirvoctl/sql_command.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/session.h"
#include "mirvoctl/remote.h"
#include "mirvoctl/table_json.h"
#include "requests/sql_request.h"
#include "requests/sql_request_run.h"
#include "tables/table_stream.h"
#include "text/numbers.h"

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: mirvoctl sql [--folder DIR] [--wait SECONDS] STATEMENT";

struct SqlArguments {
  std::optional<fs::path> folder;
  int wait_seconds = 60;
  std::string statement;
};

// An option missing its value is not an error here: "--folder" as the last word ends option
// parsing and becomes the statement. The first word that is not an option, or a "--", ends the
// options, and all remaining words are joined by single spaces, so "sql -- --wait 5" sends "--wait
// 5".
Result<SqlArguments> ParseSqlArguments(const std::vector<std::string>& words) {
  SqlArguments parsed;
  size_t i = 1;
  for (; i < words.size(); ++i) {
    if (words[i] == "--folder" && i + 1 < words.size()) {
      parsed.folder = words[++i];
    } else if (words[i] == "--wait" && i + 1 < words.size()) {
      auto seconds = text::ParseNumber(words[++i]);
      // The upper bound keeps the cast to int in range. A wait of 0 is allowed and means a single
      // Tick before the deadline check cancels the run.
      if (!seconds || *seconds < 0 || *seconds > 86400)
        return Status::Error("option --wait needs a number of seconds (0 to 86400)");
      parsed.wait_seconds = static_cast<int>(*seconds);
    } else if (words[i] == "--") {
      ++i;
      break;
    } else {
      break;
    }
  }
  for (; i < words.size(); ++i) {
    if (!parsed.statement.empty()) parsed.statement += ' ';
    parsed.statement += words[i];
  }
  if (parsed.statement.empty()) return Status::Error(kUsage);
  return parsed;
}

// The table the answer put into Data/temp.tmp, as JSON.
Status PrintAnswerTable(const app::Session& session, std::ostream& out) {
  // A failure to resolve the path is returned as Resolve gives it. The file is read as a zip
  // secure file through the session's file access before the table stream is decoded.
  auto file = session.folder().Resolve("Data/" + std::string(requests::kDeveloperQueryFile));
  if (!file) return file.status();
  auto bytes = session.files().LoadStreamFromZipSecureFile(*file);
  if (!bytes) return Status::Error("the answer holds no table: " + bytes.message());
  auto stream = tables::ReadTableStream(*bytes);
  if (!stream) return Status::Error("the answer's table is not valid: " + stream.message());
  out << TableStreamToJson(*stream) << "\n";
  return Status::Ok();
}

}  // namespace

Status CmdSql(const std::vector<std::string>& words, const std::string& passphrase,
              std::ostream& out) {
  auto parsed = ParseSqlArguments(words);
  if (!parsed) return parsed.status();
  auto request = requests::NewSqlRequest();
  if (!request) return request.status();
  if (Status added = requests::AddDeveloperQuery(*request, parsed->statement); !added) return added;
  auto opened = OpenServerSession(parsed->folder, passphrase);
  if (!opened) return opened.status();
  app::Session& session = **opened;
  // The run borrows the session's channel, files, folder, supplier and messages, so the session
  // must outlive it; both live until CmdSql returns.
  requests::SqlRequestRun run({session.channel(), session.files(), session.folder(),
                               session.supplier(), session.messages()});
  if (Status sent = run.Start(*request); !sent)
    return Status::Error("the request was not sent: " + sent.message());
  // A steady clock keeps the wait unaffected by changes of the wall clock.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(parsed->wait_seconds);
  // Each pass ticks once, then checks for completion, then checks the deadline, then sleeps a
  // second; with --wait 3 the run is ticked about four times before Cancel.
  for (;;) {
    run.Tick();
    if (run.Finished()) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      run.Cancel();
      return Status::Error("no answer from the server within " +
                           std::to_string(parsed->wait_seconds) + " seconds (" +
                           run.RemoteAnswer() + ")");
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  // An answer error takes precedence over any table or messages.
  if (!run.AnswerError().empty()) return Status::Error(run.AnswerError());
  if (request->table_answer) return PrintAnswerTable(session, out);
  for (const std::string& line : run.Messages()) out << line << "\n";
  return Status::Ok();
}

}  // namespace mirvo::mirvoctl

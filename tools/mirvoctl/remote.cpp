/*
 * Runs one remote command named on the command line against the request channel of a session
 * opened from a program folder. CmdRemote parses an optional --folder before the command word. It
 * looks the command up in a static table that fixes its argument count and usage line. Only then
 * does it open the session, so a mistyped command or a wrong count fails without touching the
 * folder. Each handler calls one channel method and, on failure, turns the channel's last answer
 * or its connection errors into one line through Reason. Select and Update also print what the
 * server returned to `out`.
 */
#include "mirvoctl/remote.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "app/session.h"
#include "config/program_folder.h"
#include "mirvoctl/table_json.h"
#include "tables/table_stream.h"

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;

// Returned when nothing follows the options; a known command with the wrong argument count gets
// its own line from the command table instead.
constexpr const char* kUsage =
    "usage: mirvoctl remote [--folder DIR] upload|download|rename|delete|select|update ...";

struct RemoteArguments {
  std::optional<fs::path> folder;
  std::vector<std::string> args;  // the command and its arguments
};

// Options are recognised only before the first non-option word: once `args` holds the command, a
// later "--folder" is passed on as an argument, so "remote --folder /x select --folder" gives
// folder /x and args {"select", "--folder"}. words[0] is skipped as the word "remote", and a
// repeated --folder before the command keeps the last value.
Result<RemoteArguments> ParseRemoteArguments(const std::vector<std::string>& words) {
  RemoteArguments parsed;
  for (size_t i = 1; i < words.size(); ++i) {
    if (parsed.args.empty() && words[i] == "--folder") {
      if (i + 1 >= words.size()) return Status::Error("option --folder needs a value");
      parsed.folder = words[++i];
    } else if (parsed.args.empty() && words[i].rfind("--folder=", 0) == 0) {
      // 9 is the length of "--folder=", so "--folder=/x" yields "/x"; "--folder=" alone yields an
      // empty path, which then fails the directory check in OpenServerSession.
      parsed.folder = words[i].substr(9);
    } else {
      parsed.args.push_back(words[i]);
    }
  }
  if (parsed.args.empty()) return Status::Error(kUsage);
  return parsed;
}

// The channel's error lines on one line for the tool's one-line message; a server that answered
// and refused says so with its status. The channel's own texts are passed on as it gives them.
std::string Reason(const channel::HttpsChannel& channel) {
  const channel::Lines& answers = channel.LastAnswers();
  const std::string status = channel::ValueOf(answers, "status");
  // A refusal is reported only when an answer came back with a non-empty status other than "0".
  // Otherwise the connection errors are joined with "; ", skipping empty ones, and with none at
  // all the text is kServerNotFound.
  if (!answers.empty() && !status.empty() && status != "0")
    return "the server refused the command (status=" + status + ")";
  std::string joined;
  for (const std::string& line : channel.ConnectionErrors()) {
    if (line.empty()) continue;
    if (!joined.empty()) joined += "; ";
    joined += line;
  }
  return joined.empty() ? std::string(channel::kServerNotFound) : joined;
}

// Prefixes the action that failed, e.g. "the file was not deleted: the server refused the command
// (status=3)".
Status Failed(const std::string& what, const channel::HttpsChannel& channel) {
  return Status::Error(what + ": " + Reason(channel));
}

// What the program would have shown, on one line.
std::string Shown(const app::Session& session) {
  std::string joined;
  for (const std::string& message : session.HeadlessMessages()) {
    if (!joined.empty()) joined += "; ";
    joined += message;
  }
  return joined;
}

using Args = std::vector<std::string>;
// One entry of the command table: `arguments` counts the words after the command word, and `run`
// receives the whole args vector, so a handler's first argument is args[1].
struct RemoteCommand {
  size_t arguments;
  const char* usage;
  std::function<Status(channel::HttpsChannel&, const Args&, std::ostream&)> run;
};

// Handlers index args[1] and args[2] without checks because CmdRemote has already compared the
// count against the table.
Status Upload(channel::HttpsChannel& channel, const Args& args, std::ostream& out) {
  channel::UploadTarget target;
  if (!channel.UploadFile(args[1], args[2], &target))
    return Failed("the file was not uploaded", channel);
  out << "Uploaded: " << target.url << "\n";
  return Status::Ok();
}

Status Download(channel::HttpsChannel& channel, const Args& args, std::ostream&) {
  if (!channel.DownloadFile(args[1], args[2]))
    return Failed("the file was not downloaded", channel);
  return Status::Ok();
}

Status Rename(channel::HttpsChannel& channel, const Args& args, std::ostream&) {
  if (!channel.RenameRemoteFile(args[1], args[2]))
    return Failed("the file was not renamed", channel);
  return Status::Ok();
}

Status Delete(channel::HttpsChannel& channel, const Args& args, std::ostream&) {
  if (!channel.DeleteRemoteFile(args[1])) return Failed("the file was not deleted", channel);
  return Status::Ok();
}

// Fills `list` through NactiHttpsUdaje, then appends the statement as an "SQL=" line. An empty
// answer prints the JSON null rather than failing.
Status Select(channel::HttpsChannel& channel, const Args& args, std::ostream& out) {
  channel::Lines list;
  channel.NactiHttpsUdaje(list);
  list.push_back("SQL=" + args[1]);
  std::string stream_bytes;
  if (!channel.HttpsDirectSelectStream(list, stream_bytes))
    return Failed("the query failed", channel);
  if (stream_bytes.empty()) {
    out << "null\n";  // the server answered without a table
    return Status::Ok();
  }
  auto stream = tables::ReadTableStream(stream_bytes);
  if (!stream)
    return Status::Error("the server's answer is not a valid table: " + stream.message());
  out << TableStreamToJson(*stream) << "\n";
  return Status::Ok();
}

// Three outcomes are kept apart: the connection-error marker means no answer, and a non-OK status
// means the server refused, with its "result" value appended when present. An OK status with
// non-empty text is printed and still returned as an error; only an empty result counts as
// success.
Status Update(channel::HttpsChannel& channel, const Args& args, std::ostream& out) {
  const std::string result = channel.HTTPSUpdate(args[1]);
  if (result == channel::kConnectionErrorResult) return Failed("the statement failed", channel);
  // The server answered but did not run the statement: its result text is the reason.
  if (!channel::StatusOk(channel.LastAnswers())) {
    const std::string text = channel::ValueOf(channel.LastAnswers(), "result");
    return Status::Error("the statement failed: " + Reason(channel) +
                         (text.empty() ? "" : " - " + text));
  }
  // The statement ran but answered a text: that is how a procedure reports a failure.
  if (!result.empty()) {
    out << result << "\n";
    return Status::Error("the statement answered a result, which means it did not succeed");
  }
  return Status::Ok();
}

// Built once on first call and shared by every later lookup.
const std::map<std::string, RemoteCommand, std::less<>>& RemoteCommands() {
  static const std::map<std::string, RemoteCommand, std::less<>> commands = {
      {"upload", {2, "upload LOCAL REMOTE", Upload}},
      {"download", {2, "download REMOTE LOCAL", Download}},
      {"rename", {2, "rename OLD NEW", Rename}},
      {"delete", {1, "delete REMOTE", Delete}},
      {"select", {1, "select SQL", Select}},
      {"update", {1, "update SQL", Update}},
  };
  return commands;
}

}  // namespace

// Fails early when an explicitly given folder is not a directory; without one, Locate searches
// from the current path. The session starts with StartForServerCommands. It is returned only when
// start-up did not ask to terminate and the supplier configuration was loaded, and each failure
// carries what the session would have shown.
Result<std::unique_ptr<app::Session>> OpenServerSession(const std::optional<fs::path>& folder_arg,
                                                        const std::string& passphrase) {
  std::error_code ec;
  if (folder_arg && !fs::is_directory(*folder_arg, ec))
    return Status::Error("the program folder does not exist: " + folder_arg->string());
  auto located = config::ProgramFolder::Locate(folder_arg, fs::current_path(ec));
  if (!located) return located.status();
  app::SessionOptions options;
  options.folder = located->Root();
  options.executable = located->Root() / "mirvoctl";
  options.passphrase = passphrase;
  auto session = std::make_unique<app::Session>(std::move(options));
  if (session->StartForServerCommands() == app::StartupResult::Terminate)
    return Status::Error("the program folder is protected by an access password: " +
                         Shown(*session));
  if (!session->main().findings().configuration.config_loaded)
    return Status::Error("cannot read the supplier's configuration: " + Shown(*session));
  return session;
}

Status CmdRemote(const std::vector<std::string>& words, const std::string& passphrase,
                 std::ostream& out) {
  auto parsed = ParseRemoteArguments(words);
  if (!parsed) return parsed.status();
  const Args& args = parsed->args;
  const auto command = RemoteCommands().find(args[0]);
  if (command == RemoteCommands().end()) return Status::Error("unknown remote command: " + args[0]);
  // The table's count excludes the command word, hence the +1: "delete a b" has size 3 against 1+1
  // and yields "usage: mirvoctl remote delete REMOTE".
  if (args.size() != command->second.arguments + 1)
    return Status::Error(std::string("usage: mirvoctl remote ") + command->second.usage);
  // The session is opened only after the command and its arguments pass, and it stays alive until
  // the handler returns because the handler works on its channel.
  auto session = OpenServerSession(parsed->folder, passphrase);
  if (!session) return session.status();
  return command->second.run((*session)->channel(), args, out);
}

}  // namespace mirvo::mirvoctl

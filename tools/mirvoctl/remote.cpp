#include "mirvoctl/remote.h"

#include <filesystem>
#include <optional>

#include "config/program_folder.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "mirvoctl/table_json.h"
#include "channel/https_channel.h"
#include "tables/table_stream.h"

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;

// The channel's error lines on one line for the one-line message of the tool; a server that
// answered and refused says so with its status.
std::string Reason(const channel::HttpsChannel& channel) {
  const channel::Lines& answers = channel.LastAnswers();
  const std::string status = channel::ValueOf(answers, "status");
  if (!answers.empty() && !status.empty() && status != "0")
    return "server příkaz odmítl (status=" + status + ")";
  std::string joined;
  for (const std::string& line : channel.ConnectionErrors()) {
    if (line.empty()) continue;
    if (!joined.empty()) joined += "; ";
    joined += line;
  }
  return joined.empty() ? std::string(channel::kServerNotFound) : joined;
}

Status Failed(const std::string& what, const channel::HttpsChannel& channel) {
  return Status::Error(what + ": " + Reason(channel));
}

}  // namespace

Status CmdRemote(const std::vector<std::string>& words, const securefile::SecureFiles& files,
                 std::ostream& out) {
  std::optional<fs::path> folder_arg;
  std::vector<std::string> args;
  for (size_t i = 1; i < words.size(); ++i) {
    if (args.empty() && words[i] == "--folder") {
      if (i + 1 >= words.size()) return Status::Error("Chybí hodnota volby --folder.");
      folder_arg = words[++i];
    } else if (args.empty() && words[i].rfind("--folder=", 0) == 0) {
      folder_arg = words[i].substr(9);
    } else {
      args.push_back(words[i]);
    }
  }
  if (args.empty())
    return Status::Error(
        "Použití: mirvoctl remote [--folder SLOŽKA] upload|download|rename|delete|select|update …");
  const std::string& command = args[0];
  auto need = [&](size_t n, const char* usage) -> Status {
    if (args.size() != n + 1)
      return Status::Error(std::string("Použití: mirvoctl remote ") + usage);
    return Status::Ok();
  };

  if (folder_arg) {
    std::error_code ec;
    if (!fs::is_directory(*folder_arg, ec))
      return Status::Error("Složka programu neexistuje: " + folder_arg->string());
  }
  std::error_code ec;
  auto located = config::ProgramFolder::Locate(folder_arg, fs::current_path(ec));
  if (!located) return located.status();
  const config::ProgramFolder& folder = *located;

  config::SupplierConfig supplier;
  if (Status s = supplier.Load(files, folder); !s)
    return Status::Error("Konfiguraci dodavatele nelze načíst: " + s.message());
  supplier.FillDefaults("mirvoctl", std::nullopt);
  config::SettingsFile settings(folder.ResolveOrEmpty("mirvo.ini"));

  channel::ChannelOptions options;
  options.program_folder = folder.Root();
  channel::HttpsChannel channel(supplier, settings, files, options);

  if (command == "upload") {
    if (Status s = need(2, "upload MÍSTNÍ VZDÁLENÝ"); !s) return s;
    channel::UploadTarget target;
    if (!channel.UploadFile(args[1], args[2], &target))
      return Failed("Soubor se nepodařilo nahrát", channel);
    out << "Nahráno: " << target.url << "\n";
    return Status::Ok();
  }
  if (command == "download") {
    if (Status s = need(2, "download VZDÁLENÝ MÍSTNÍ"); !s) return s;
    if (!channel.DownloadFile(args[1], args[2]))
      return Failed("Soubor se nepodařilo stáhnout", channel);
    return Status::Ok();
  }
  if (command == "rename") {
    if (Status s = need(2, "rename STARÝ NOVÝ"); !s) return s;
    if (!channel.RenameRemoteFile(args[1], args[2]))
      return Failed("Soubor se nepodařilo přejmenovat", channel);
    return Status::Ok();
  }
  if (command == "delete") {
    if (Status s = need(1, "delete VZDÁLENÝ"); !s) return s;
    if (!channel.DeleteRemoteFile(args[1])) return Failed("Soubor se nepodařilo smazat", channel);
    return Status::Ok();
  }
  if (command == "select") {
    if (Status s = need(1, "select SQL"); !s) return s;
    channel::Lines list;
    channel.NactiHttpsUdaje(list);
    list.push_back("SQL=" + args[1]);
    std::string stream_bytes;
    if (!channel.HttpsDirectSelectStream(list, stream_bytes))
      return Failed("Dotaz se nepodařil", channel);
    if (stream_bytes.empty()) {
      out << "null\n";  // the server answered without a table
      return Status::Ok();
    }
    auto stream = tables::ReadTableStream(stream_bytes);
    if (!stream) return Status::Error("Odpověď serveru není platná tabulka: " + stream.message());
    out << TableStreamToJson(*stream) << "\n";
    return Status::Ok();
  }
  if (command == "update") {
    if (Status s = need(1, "update SQL"); !s) return s;
    const std::string result = channel.HTTPSUpdate(args[1]);
    if (result == channel::kConnectionErrorResult) return Failed("Příkaz se nepodařil", channel);
    // The server answered but did not run the statement: its result text is the reason.
    if (!channel::StatusOk(channel.LastAnswers()))
      return Status::Error("Příkaz se nepodařil: " + Reason(channel) +
                           (result.empty() ? "" : " – " + result));
    out << result << "\n";
    return Status::Ok();
  }
  return Status::Error("Neznámý příkaz remote: " + command);
}

}  // namespace mirvo::mirvoctl

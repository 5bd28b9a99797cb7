/*
 * Parses mirvoctl's command line into an Invocation, looks its first word up in a fixed command
 * table and runs that command with a SecureFiles built from the chosen passphrase. The container
 * commands (seal, open, pack, unpack, the text seals and table) and demo are handled here. remote,
 * order, sql and update receive the raw words and the passphrase and read their own options. Every
 * failure is reported through Fail as a single line on err with exit code 1: a parse error, a
 * command's error Status or an exception.
 */
#include "mirvoctl/commands.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "mirvoctl/demo.h"
#include "mirvoctl/order_commands.h"
#include "mirvoctl/remote.h"
#include "mirvoctl/sql_command.h"
#include "mirvoctl/table_json.h"
#include "mirvoctl/update_command.h"
#include "securefile/securefile.h"
#include "tables/table_stream.h"
#include "text/files.h"
#include "text/numbers.h"

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;
using securefile::SecureFiles;

constexpr const char* kUsage =
    "Usage: mirvoctl [--passphrase P] COMMAND ...\n"
    "Commands:\n"
    "  seal [--zip] IN OUT             seals a file into a container (--zip: compressed)\n"
    "  open [--zip] IN OUT             opens a container and saves its content\n"
    "  pack DIR OUT NAME...            packs files of DIR into one container\n"
    "  unpack PACK DIR                 unpacks the files of a pack into DIR\n"
    "  seal-text TEXT                  seals a short text\n"
    "  unseal-text TEXT                unseals a short text (an empty line when the seal does\n"
    "                                  not match)\n"
    "  table dump FILE                 prints a table file as JSON\n"
    "  table build IN.json OUT         builds a table file from JSON\n"
    "  demo DIR [--items N] [--seed S] [--sources DIR] [--area AREA [--version 1|2]]\n"
    "                                  writes a demo program folder (N price-list lines,\n"
    "                                  20000 by default; the same S gives the same files);\n"
    "                                  with --area also what the supplier publishes in its\n"
    "                                  server's file area AREA (price-list pack, profile,\n"
    "                                  pictures, attached files); --version 2 publishes the\n"
    "                                  next price list there and writes DIR (version 1) only\n"
    "                                  when it holds no program folder yet\n"
    "  remote [--folder DIR] upload|download|rename|delete|select|update ...\n"
    "                                  runs a command on the supplier's server with the\n"
    "                                  program folder's settings\n"
    "  sql [--folder DIR] [--wait SECONDS] STATEMENT\n"
    "                                  sends a statement as a SQL request file and waits for\n"
    "                                  the answer (60 seconds by default): a select's table is\n"
    "                                  printed as JSON, other statements' messages as lines\n"
    "  order show FILE [--folder DIR]  prints an order or offer file (or a program folder's\n"
    "                                  working order) with its lines and totals as JSON; the\n"
    "                                  totals follow DIR's configuration (default: the file's\n"
    "                                  own program folder, else the current folder)\n"
    "  order add DIR CODE QUANTITY [--price P]\n"
    "                                  adds a price-list item to DIR's working order as the\n"
    "                                  item dialog's OK does (an item already in the order has\n"
    "                                  its line changed); a refusal exits 1 with its message\n"
    "  order send DIR [--file FILE]    sends DIR's working order (or the order file FILE) to\n"
    "                                  the supplier's server as the send dialog does, printing\n"
    "                                  each step and the final state; exit 0 only when the\n"
    "                                  server confirmed the order\n"
    "  order state DIR                 prints the send states DIR keeps, one JSON object a line\n"
    "  order revalidate DIR            checks DIR's working order against its price list as\n"
    "                                  the program does at start; prints the change list\n"
    "                                  (\"flag¶code\": 1 price changed, 0 same, 2 not in\n"
    "                                  the price list) and the report\n"
    "  update DIR [--force] [--file FILE] [--pictures]\n"
    "                                  updates DIR's price list as the update dialog does: the\n"
    "                                  customer's profile and price-list pack from the server,\n"
    "                                  checked and swapped into Data, then the open order\n"
    "                                  revalidated; --force downloads a price list that is not\n"
    "                                  newer, --file installs a .cen file instead;\n"
    "                                  --pictures then downloads all new pictures\n"
    "The container passphrase: --passphrase, else MIRVO_PASSPHRASE, else the built-in default.\n";

// words[0] is the command itself.
struct Invocation {
  std::string passphrase;
  std::vector<std::string> words;  // the command and its arguments, options removed
  bool zip = false;
  std::map<std::string, std::string> values;  // --items, --seed, --sources, --area, --version
};

// Options may appear anywhere before "--", but once the first word is remote, order, sql or
// update, every later argument passes through untouched. For example, "--passphrase p remote
// --folder D upload" gives passphrase p and words remote, --folder, D, upload. demo's value
// options count only after "demo", so "--items 5 demo D" fails as an unknown option.
std::optional<Invocation> ParseArgs(const std::vector<std::string>& args, std::string& error) {
  Invocation inv;
  std::optional<std::string> passphrase;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!inv.words.empty() && (inv.words[0] == "remote" || inv.words[0] == "order" ||
                               inv.words[0] == "sql" || inv.words[0] == "update")) {
      inv.words.push_back(a);  // `remote`, `order`, `sql` and `update` read their own options
    } else if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && a == "--passphrase") {
      if (i + 1 >= args.size()) {
        error = "Option --passphrase needs a value.";
        return std::nullopt;
      }
      passphrase = args[++i];
    } else if (!options_done && a.rfind("--passphrase=", 0) == 0) {
      // 13 is the length of "--passphrase=".
      passphrase = a.substr(13);
    } else if (!options_done && !inv.words.empty() && inv.words[0] == "demo" &&
               (a == "--items" || a == "--seed" || a == "--sources" || a == "--area" ||
                a == "--version")) {
      if (i + 1 >= args.size()) {
        error = "Option " + a + " needs a value.";
        return std::nullopt;
      }
      // The key is stored without its dashes: "--items 5" becomes values["items"] = "5".
      inv.values[a.substr(2)] = args[++i];
    } else if (!options_done && a == "--zip") {
      inv.zip = true;
    } else if (!options_done && a.size() > 1 && a[0] == '-' && a != "-") {
      error = "Unknown option: " + a;
      return std::nullopt;
    } else {
      inv.words.push_back(a);
    }
  }
  // A given option wins even when it is empty. The empty check below then rejects both
  // "--passphrase=" and an empty environment default.
  inv.passphrase = passphrase ? *passphrase : securefile::PassphraseFromEnvironment();
  if (inv.passphrase.empty()) {
    error = "The container passphrase must not be empty.";
    return std::nullopt;
  }
  return inv;
}

// Line breaks become spaces so each error stays one line: "a\nb" prints "mirvoctl: a b".
int Fail(std::ostream& err, const std::string& message) {
  std::string line = message;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  err << "mirvoctl: " << line << "\n";
  return 1;
}

// Counts the arguments after the command, so "seal IN OUT" gives n = 2. RunMirvoctl only calls
// commands when words is non-empty.
Status NeedArgs(const Invocation& inv, size_t min, size_t max) {
  const size_t n = inv.words.size() - 1;
  if (n < min || n > max)
    return Status::Error("Wrong number of arguments for " + inv.words[0] +
                         " (mirvoctl --help lists the commands).");
  return Status::Ok();
}

// --zip is parsed globally, so commands that do not use it reject it here instead of ignoring it.
Status NoZip(const Invocation& inv) {
  if (inv.zip) return Status::Error(inv.words[0] + " does not take --zip.");
  return Status::Ok();
}

Status CmdSeal(const Invocation& inv, const SecureFiles& files, std::ostream&) {
  if (auto s = NeedArgs(inv, 2, 2); !s) return s;
  auto content = text::ReadWholeFile(inv.words[1]);
  if (!content) return content.status();
  // The --zip flag selects compression in SaveBytes, as LoadBytes does in CmdOpen.
  return files.SaveBytes(*content, inv.words[2], inv.zip);
}

Status CmdOpen(const Invocation& inv, const SecureFiles& files, std::ostream&) {
  if (auto s = NeedArgs(inv, 2, 2); !s) return s;
  auto content = files.LoadBytes(inv.words[1], inv.zip);
  if (!content) return content.status();
  return text::WriteFileAtomic(inv.words[2], *content);
}

Status CmdPack(const Invocation& inv, const SecureFiles& files, std::ostream&) {
  if (auto s = NoZip(inv); !s) return s;
  // At least three arguments are required: the folder, the output and one or more names taken from
  // words[3] onward.
  if (auto s = NeedArgs(inv, 3, SIZE_MAX); !s) return s;
  std::vector<std::string> names(inv.words.begin() + 3, inv.words.end());
  return files.PackFilesToSecureFile(inv.words[1], names, inv.words[2]);
}

Status CmdUnpack(const Invocation& inv, const SecureFiles& files, std::ostream&) {
  if (auto s = NoZip(inv); !s) return s;
  if (auto s = NeedArgs(inv, 2, 2); !s) return s;
  const fs::path dir = inv.words[2];
  std::error_code ec;
  // The error_code form turns a missing folder into this message instead of a filesystem
  // exception.
  if (!fs::is_directory(dir, ec))
    return Status::Error("The target folder does not exist: " + dir.string());
  return files.UnpackFilesFromSecureFile(inv.words[1], dir);
}

Status CmdSealText(const Invocation& inv, const SecureFiles& files, std::ostream& out) {
  if (auto s = NoZip(inv); !s) return s;
  if (auto s = NeedArgs(inv, 1, 1); !s) return s;
  out << files.SealText(inv.words[1]) << "\n";
  return Status::Ok();
}

Status CmdUnsealText(const Invocation& inv, const SecureFiles& files, std::ostream& out) {
  if (auto s = NoZip(inv); !s) return s;
  if (auto s = NeedArgs(inv, 1, 1); !s) return s;
  // Per the usage text, a seal that does not match prints an empty line, and the command still
  // succeeds.
  out << files.UnsealText(inv.words[1]) << "\n";
  return Status::Ok();
}

Status CmdTable(const Invocation& inv, const SecureFiles& files, std::ostream& out) {
  if (auto s = NoZip(inv); !s) return s;
  // Argument counts are checked per subcommand because dump and build take different numbers.
  if (inv.words.size() < 2) return Status::Error("table needs dump or build.");
  const std::string& sub = inv.words[1];
  if (sub == "dump") {
    if (inv.words.size() != 3) return Status::Error("Usage: mirvoctl table dump FILE");
    auto bytes = files.LoadStreamFromZipSecureFile(inv.words[2]);
    if (!bytes) return bytes.status();
    auto stream = tables::ReadTableStream(*bytes);
    if (!stream) return stream.status();
    out << TableStreamToJson(*stream) << "\n";
    return Status::Ok();
  }
  if (sub == "build") {
    if (inv.words.size() != 4) return Status::Error("Usage: mirvoctl table build IN.json OUT");
    auto json = text::ReadWholeFile(inv.words[2]);
    if (!json) return json.status();
    auto stream = TableStreamFromJson(*json);
    if (!stream) return stream.status();
    return files.SaveStreamToZipSecureFile(tables::WriteTableStream(*stream), inv.words[3]);
  }
  return Status::Error("Unknown table command: " + sub);
}

Status CmdDemo(const Invocation& inv, const SecureFiles& files, std::ostream& out) {
  if (auto s = NoZip(inv); !s) return s;
  if (auto s = NeedArgs(inv, 1, 1); !s) return s;
  DemoOptions options;
  options.target = inv.words[1];
  options.sources = DefaultDemoSources();
  if (auto it = inv.values.find("sources"); it != inv.values.end()) options.sources = it->second;
  // The item count is not range-checked here; WriteDemoFolder rejects values outside 1 to
  // 2,000,000.
  if (auto it = inv.values.find("items"); it != inv.values.end()) {
    auto n = text::ParseInteger(it->second);
    if (!n) return Status::Error("--items is not a whole number: " + it->second);
    options.items = *n;
  }
  if (auto it = inv.values.find("seed"); it != inv.values.end()) {
    auto n = text::ParseInteger(it->second);
    // The seed becomes a uint64_t, so negative values are refused before the cast.
    if (!n || *n < 0)
      return Status::Error("--seed is not a whole number of zero or more: " + it->second);
    options.seed = static_cast<uint64_t>(*n);
  }
  if (auto it = inv.values.find("area"); it != inv.values.end()) {
    if (it->second.empty()) return Status::Error("--area needs a folder.");
    options.area = it->second;
  }
  if (auto it = inv.values.find("version"); it != inv.values.end()) {
    auto n = text::ParseInteger(it->second);
    if (!n || (*n != 1 && *n != 2)) return Status::Error("--version must be 1 or 2: " + it->second);
    options.version = static_cast<int>(*n);
  }
  // Computed before writing, because once WriteDemoFolder has written mirvo.ini a version-2 run
  // would always look kept.
  const bool kept = KeepsProgramFolder(options);
  if (Status s = WriteDemoFolder(options, files); !s) return s;
  out << "Demo program folder: " << options.target.string()
      << (kept ? " (left as it was: it holds a program folder already)" : "") << "\n";
  if (!options.area.empty())
    out << "Price list " << options.version << " published in the area: " << options.area.string()
        << "\n";
  return Status::Ok();
}

using Command = std::function<Status(const Invocation&, const SecureFiles&, std::ostream&)>;

const std::map<std::string, Command>& Commands() {
  // Built once on first use. The four lambdas drop the SecureFiles and pass the raw words and
  // passphrase to commands that parse their own options.
  static const std::map<std::string, Command> commands = {
      {"seal", CmdSeal},
      {"open", CmdOpen},
      {"pack", CmdPack},
      {"unpack", CmdUnpack},
      {"seal-text", CmdSealText},
      {"unseal-text", CmdUnsealText},
      {"table", CmdTable},
      {"demo", CmdDemo},
      {"remote", [](const Invocation& inv, const SecureFiles&,
                    std::ostream& out) { return CmdRemote(inv.words, inv.passphrase, out); }},
      {"order", [](const Invocation& inv, const SecureFiles&,
                   std::ostream& out) { return CmdOrder(inv.words, inv.passphrase, out); }},
      {"sql", [](const Invocation& inv, const SecureFiles&,
                 std::ostream& out) { return CmdSql(inv.words, inv.passphrase, out); }},
      {"update", [](const Invocation& inv, const SecureFiles&,
                    std::ostream& out) { return CmdUpdate(inv.words, inv.passphrase, out); }},
  };
  return commands;
}

}  // namespace

int RunMirvoctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Help is recognised only as the first argument. No arguments prints the usage to err with exit
  // 1; a help request prints it to out with exit 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? err : out) << kUsage;
    return args.empty() ? 1 : 0;
  }
  std::string error;
  auto inv = ParseArgs(args, error);
  if (!inv) return Fail(err, error);
  // Only options were given, for example just "--zip".
  if (inv->words.empty())
    return Fail(err, "No command given (mirvoctl --help lists the commands).");
  auto it = Commands().find(inv->words[0]);
  if (it == Commands().end()) return Fail(err, "Unknown command: " + inv->words[0]);
  // Building the SecureFiles and running the command share one try, so an exception from either
  // becomes a one-line failure with exit 1.
  try {
    SecureFiles files(inv->passphrase);
    Status status = it->second(*inv, files, out);
    if (!status) return Fail(err, status.message());
    out.flush();
    return 0;
  } catch (const std::exception& e) {
    return Fail(err, std::string("Unexpected error: ") + e.what());
  }
}

}  // namespace mirvo::mirvoctl

#include "mirvoctl/commands.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "mirvoctl/demo.h"
#include "mirvoctl/remote.h"
#include "mirvoctl/table_json.h"
#include "securefile/securefile.h"
#include "tables/table_stream.h"
#include "text/files.h"
#include "text/numbers.h"

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;
using securefile::SecureFiles;

constexpr const char* kUsage =
    "Použití: mirvoctl [--passphrase HESLO] PŘÍKAZ ...\n"
    "Příkazy:\n"
    "  seal [--zip] VSTUP VÝSTUP       zapečetí soubor do kontejneru (--zip: komprimovaný)\n"
    "  open [--zip] VSTUP VÝSTUP       otevře kontejner a uloží jeho obsah\n"
    "  pack SLOŽKA VÝSTUP NÁZEV...     zabalí soubory ze složky do jednoho kontejneru\n"
    "  unpack BALÍK SLOŽKA             rozbalí kontejner se soubory do složky\n"
    "  seal-text TEXT                  zapečetí krátký text\n"
    "  unseal-text TEXT                rozpečetí krátký text (prázdný řádek, když nesouhlasí)\n"
    "  table dump SOUBOR               vypíše tabulkový soubor jako JSON\n"
    "  table build VSTUP.json VÝSTUP   sestaví tabulkový soubor z JSON\n"
    "  demo SLOŽKA [--items N] [--seed S] [--sources ZDROJE]\n"
    "                                  vytvoří ukázkovou složku programu (N položek ceníku,\n"
    "                                  výchozí 20000; stejné S dá stejné soubory)\n"
    "  remote [--folder SLOŽKA] upload|download|rename|delete|select|update ...\n"
    "                                  příkaz na server dodavatele podle nastavení složky\n"
    "Heslo kontejnerů: --passphrase, jinak proměnná MIRVO_PASSPHRASE, jinak vestavěné.\n";

struct Invocation {
  std::string passphrase;
  std::vector<std::string> words;  // the command and its arguments, options removed
  bool zip = false;
  std::map<std::string, std::string> values;  // --items, --seed, --sources of `demo`
};

std::optional<Invocation> ParseArgs(const std::vector<std::string>& args, std::string& error) {
  Invocation inv;
  std::optional<std::string> passphrase;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!inv.words.empty() && inv.words[0] == "remote") {
      inv.words.push_back(a);  // `remote` reads its own options
    } else if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && a == "--passphrase") {
      if (i + 1 >= args.size()) {
        error = "Chybí hodnota volby --passphrase.";
        return std::nullopt;
      }
      passphrase = args[++i];
    } else if (!options_done && a.rfind("--passphrase=", 0) == 0) {
      passphrase = a.substr(13);
    } else if (!options_done && !inv.words.empty() && inv.words[0] == "demo" &&
               (a == "--items" || a == "--seed" || a == "--sources")) {
      if (i + 1 >= args.size()) {
        error = "Chybí hodnota volby " + a + ".";
        return std::nullopt;
      }
      inv.values[a.substr(2)] = args[++i];
    } else if (!options_done && a == "--zip") {
      inv.zip = true;
    } else if (!options_done && a.size() > 1 && a[0] == '-' && a != "-") {
      error = "Neznámá volba: " + a;
      return std::nullopt;
    } else {
      inv.words.push_back(a);
    }
  }
  inv.passphrase = passphrase ? *passphrase : securefile::PassphraseFromEnvironment();
  if (inv.passphrase.empty()) {
    error = "Heslo kontejnerů nesmí být prázdné.";
    return std::nullopt;
  }
  return inv;
}

int Fail(std::ostream& err, const std::string& message) {
  std::string line = message;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  err << "mirvoctl: " << line << "\n";
  return 1;
}

Status NeedArgs(const Invocation& inv, size_t min, size_t max) {
  const size_t n = inv.words.size() - 1;
  if (n < min || n > max)
    return Status::Error("Špatný počet parametrů příkazu " + inv.words[0] +
                         " (mirvoctl --help vypíše nápovědu).");
  return Status::Ok();
}

Status NoZip(const Invocation& inv) {
  if (inv.zip) return Status::Error("Volbu --zip příkaz " + inv.words[0] + " nezná.");
  return Status::Ok();
}

Status CmdSeal(const Invocation& inv, const SecureFiles& files, std::ostream&) {
  if (auto s = NeedArgs(inv, 2, 2); !s) return s;
  auto content = text::ReadWholeFile(inv.words[1]);
  if (!content) return content.status();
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
  if (auto s = NeedArgs(inv, 3, SIZE_MAX); !s) return s;
  std::vector<std::string> names(inv.words.begin() + 3, inv.words.end());
  return files.PackFilesToSecureFile(inv.words[1], names, inv.words[2]);
}

Status CmdUnpack(const Invocation& inv, const SecureFiles& files, std::ostream&) {
  if (auto s = NoZip(inv); !s) return s;
  if (auto s = NeedArgs(inv, 2, 2); !s) return s;
  const fs::path dir = inv.words[2];
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return Status::Error("Cílová složka neexistuje: " + dir.string());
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
  out << files.UnsealText(inv.words[1]) << "\n";
  return Status::Ok();
}

Status CmdTable(const Invocation& inv, const SecureFiles& files, std::ostream& out) {
  if (auto s = NoZip(inv); !s) return s;
  if (inv.words.size() < 2) return Status::Error("Chybí podpříkaz table (dump nebo build).");
  const std::string& sub = inv.words[1];
  if (sub == "dump") {
    if (inv.words.size() != 3) return Status::Error("Použití: mirvoctl table dump SOUBOR");
    auto bytes = files.LoadStreamFromZipSecureFile(inv.words[2]);
    if (!bytes) return bytes.status();
    auto stream = tables::ReadTableStream(*bytes);
    if (!stream) return stream.status();
    out << TableStreamToJson(*stream) << "\n";
    return Status::Ok();
  }
  if (sub == "build") {
    if (inv.words.size() != 4) return Status::Error("Použití: mirvoctl table build VSTUP.json VÝSTUP");
    auto json = text::ReadWholeFile(inv.words[2]);
    if (!json) return json.status();
    auto stream = TableStreamFromJson(*json);
    if (!stream) return stream.status();
    return files.SaveStreamToZipSecureFile(tables::WriteTableStream(*stream), inv.words[3]);
  }
  return Status::Error("Neznámý podpříkaz table: " + sub);
}

Status CmdDemo(const Invocation& inv, const SecureFiles& files, std::ostream& out) {
  if (auto s = NoZip(inv); !s) return s;
  if (auto s = NeedArgs(inv, 1, 1); !s) return s;
  DemoOptions options;
  options.target = inv.words[1];
  options.sources = DefaultDemoSources();
  if (auto it = inv.values.find("sources"); it != inv.values.end()) options.sources = it->second;
  if (auto it = inv.values.find("items"); it != inv.values.end()) {
    auto n = text::ParseInteger(it->second);
    if (!n) return Status::Error("Počet položek není celé číslo: " + it->second);
    options.items = *n;
  }
  if (auto it = inv.values.find("seed"); it != inv.values.end()) {
    auto n = text::ParseInteger(it->second);
    if (!n || *n < 0) return Status::Error("Semínko není nezáporné celé číslo: " + it->second);
    options.seed = static_cast<uint64_t>(*n);
  }
  if (Status s = WriteDemoFolder(options, files); !s) return s;
  out << "Ukázková složka programu: " << options.target.string() << "\n";
  return Status::Ok();
}

using Command = std::function<Status(const Invocation&, const SecureFiles&, std::ostream&)>;

const std::map<std::string, Command>& Commands() {
  static const std::map<std::string, Command> commands = {
      {"seal", CmdSeal},           {"open", CmdOpen},
      {"pack", CmdPack},           {"unpack", CmdUnpack},
      {"seal-text", CmdSealText},  {"unseal-text", CmdUnsealText},
      {"table", CmdTable},         {"demo", CmdDemo},
      {"remote", [](const Invocation& inv, const SecureFiles&,
                    std::ostream& out) { return CmdRemote(inv.words, inv.passphrase, out); }},
  };
  return commands;
}

}  // namespace

int RunMirvoctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? err : out) << kUsage;
    return args.empty() ? 1 : 0;
  }
  std::string error;
  auto inv = ParseArgs(args, error);
  if (!inv) return Fail(err, error);
  if (inv->words.empty()) return Fail(err, "Chybí příkaz (mirvoctl --help vypíše nápovědu).");
  auto it = Commands().find(inv->words[0]);
  if (it == Commands().end()) return Fail(err, "Neznámý příkaz: " + inv->words[0]);
  try {
    SecureFiles files(inv->passphrase);
    Status status = it->second(*inv, files, out);
    if (!status) return Fail(err, status.message());
    out.flush();
    return 0;
  } catch (const std::exception& e) {
    return Fail(err, std::string("Neočekávaná chyba: ") + e.what());
  }
}

}  // namespace mirvo::mirvoctl

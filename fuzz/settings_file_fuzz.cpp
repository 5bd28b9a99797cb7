// Fuzz target for the local settings files (`mirvo.ini`, `letaky.ini`, the per-user file): any
// bytes are the file on disk. Reading must agree with itself (every key that ReadSection lists
// reads back through ReadString with the value listed), and a write must change only what it
// writes: the written value reads back, and every value read before still reads the same.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_file.h"
#include "fuzz_support.h"
#include "tables/text_lookups.h"
#include "text/files.h"

namespace {

namespace fs = std::filesystem;
using mirvo::config::SettingsFile;
using mirvo::fuzz::Require;

const fs::path& WorkFile() {
  static const fs::path file = [] {
    const fs::path dir =
        fs::temp_directory_path() / ("mirvo-fuzz-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / "mirvo.ini";
  }();
  return file;
}

void WriteFile(std::string_view bytes) {
  std::ofstream out(WorkFile(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Entry {
  std::string section, key, value;
};

// The first occurrence of every key of every section, as ReadSection lists them.
std::vector<Entry> ReadAll(const SettingsFile& file) {
  std::vector<Entry> entries;
  for (const std::string& section : file.ReadSectionNames()) {
    std::vector<std::string> seen;
    for (const std::string& line : file.ReadSection(section)) {
      const std::string key(mirvo::tables::NameOfLine(line));
      bool again = false;
      for (const std::string& k : seen) again = again || mirvo::tables::EqualsIgnoringCase(k, key);
      if (again) continue;
      seen.push_back(key);
      entries.push_back({section, key, std::string(mirvo::tables::ValueOfLine(line))});
    }
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  WriteFile(bytes);
  SettingsFile file(WorkFile());
  const std::vector<Entry> before = ReadAll(file);
  // ReadSection and ReadString both read the first header of a name and the first line of a key.
  for (const Entry& e : before) Require(file.ReadString(e.section, e.key) == e.value);
  (void)file.ReadInteger("Setup", "Prodleva", 5);

  // Overwrite a key that exists (with another key's value), or add one to the first section.
  std::string section = "Setup", key = "FuzzKey", value = " hodnota s mezerou ";
  if (!before.empty()) {
    section = before.front().section;
    key = before.back().section == section ? before.back().key : before.front().key;
    value = before[before.size() / 2].value + " ";
  }
  if (!file.WriteString(section, key, value).ok()) return 0;
  Require(file.ReadString(section, key) == value);
  SettingsFile reread(WorkFile());
  Require(reread.ReadString(section, key) == value);
  for (const Entry& e : before) {
    if (mirvo::tables::EqualsIgnoringCase(e.section, section) &&
        mirvo::tables::EqualsIgnoringCase(e.key, key))
      continue;
    Require(reread.ReadString(e.section, e.key) == e.value);
  }
  return 0;
}

std::vector<std::string> MirvoFuzzSeeds() {
  // Written with the program's own writer into a scratch file, then taken as bytes.
  const fs::path scratch = WorkFile().parent_path() / "seed.ini";
  std::vector<std::string> seeds;
  auto take = [&] {
    auto bytes = mirvo::text::ReadWholeFile(scratch);
    Require(bytes.ok());
    seeds.push_back(std::move(*bytes));
  };
  {
    std::error_code ec;
    fs::remove(scratch, ec);
    SettingsFile file(scratch);
    (void)file.WriteString("Setup", "Server", "https://127.0.0.1:8443/mirvo");
    (void)file.WriteString("Setup", "Prodleva", "300");
    (void)file.WriteString("Setup", "Poznámka", " s mezerami ");
    (void)file.WriteString("Layout", "Sirka", "\"uvozovky\"");
    (void)file.WriteValues("Letáky", {{"Jaro", "1"}, {"Léto", "0"}});
    take();
    (void)file.DeleteKey("Setup", "Prodleva");
    (void)file.EraseSection("Layout");
    take();
    fs::remove(scratch, ec);
  }
  seeds.emplace_back(
      "; komentář\n[Setup]\n  Server = \"x\" \r\n[setup]\rServer=y\n[Bez konce\nk=v");
  return seeds;
}

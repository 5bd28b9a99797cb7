// Fuzz target for everything that reads container bytes from outside: opening and decompressing
// a container, parsing (and unpacking) a multi-file pack, and unsealing a short text; and, with
// the bytes as content, the writers against the readers (what is sealed, compressed or packed
// reads back the same).
// Unpacking goes into a fresh folder under /tmp and must never write beside or above it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "securefile/pack.h"
#include "securefile/securefile.h"
#include "text/files.h"

namespace {

namespace fs = std::filesystem;
using mirvo::securefile::BuiltInPassphrase;
using mirvo::securefile::PackMember;
using mirvo::securefile::SecureFiles;

const SecureFiles& Files() {
  static const SecureFiles files{std::string(BuiltInPassphrase())};
  return files;
}

// A crash is what the fuzzer reports; a broken invariant must look like one.
void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckParsed(const std::vector<PackMember>& members, std::string_view payload) {
  size_t total = 0;
  for (const auto& m : members) {
    Require(mirvo::text::IsPlainName(m.name));
    // Every member's bytes lie inside the payload.
    Require(m.bytes.empty() ||
            (m.bytes.data() >= payload.data() &&
             m.bytes.data() + m.bytes.size() <= payload.data() + payload.size()));
    total += m.bytes.size();
  }
  Require(total <= payload.size());
}

// Unpacks into /tmp/mirvo-fuzz-XXXXXX/inner and checks that the outer folder holds nothing else
// and the inner one only plain files.
void UnpackConfined(const std::vector<PackMember>& members) {
  if (members.empty()) return;
  char pattern[] = "/tmp/mirvo-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return;
  const fs::path outer = pattern;
  const fs::path inner = outer / "inner";
  std::error_code ec;
  fs::create_directory(inner, ec);
  (void)mirvo::securefile::WritePackMembers(members, inner);
  for (const auto& entry : fs::directory_iterator(outer, ec)) Require(entry.path() == inner);
  for (const auto& entry : fs::directory_iterator(inner, ec))
    Require(entry.symlink_status().type() == fs::file_type::regular);
  fs::remove_all(outer, ec);
}

// The writers against the readers, with the bytes as content: sealing and opening, compressing
// and decompressing, and a pack written again from what was parsed.
void CheckRoundTrips(std::string_view bytes) {
  const SecureFiles& files = Files();
  // A few KiB reach every path of the cipher and of zlib; more only slows the fuzzer down.
  const std::string_view head = bytes.substr(0, 4096);
  const auto opened = files.Open(files.Seal(head, "Obj"), "Obj");
  Require(opened.ok() && *opened == head);
  const auto compressed = SecureFiles::Compress(head);
  Require(compressed.ok());
  const auto content = SecureFiles::Decompress(*compressed);
  Require(content.ok() && *content == head);
  auto members = mirvo::securefile::ParsePackPayload(bytes);
  if (!members.ok()) return;
  std::vector<mirvo::securefile::PackSource> sources;
  for (const auto& m : *members)
    sources.push_back({m.name, std::string(m.bytes), m.dos_time.value_or(0)});
  const auto rebuilt = mirvo::securefile::BuildPackPayload(sources);
  Require(rebuilt.ok());
  const auto again = mirvo::securefile::ParsePackPayload(*rebuilt);
  Require(again.ok() && again->size() == members->size());
  for (size_t i = 0; i < members->size(); ++i) {
    Require((*again)[i].name == (*members)[i].name);
    Require((*again)[i].bytes == (*members)[i].bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const SecureFiles& files = Files();

  if (auto payload = files.Open(bytes); payload.ok()) {
    (void)SecureFiles::Decompress(*payload);
    if (auto members = mirvo::securefile::ParsePackPayload(*payload); members.ok()) {
      CheckParsed(*members, *payload);
      UnpackConfined(*members);
    }
  }
  // The digest keeps random bytes out of the layers below, so feed them the bytes directly too.
  if (auto content = SecureFiles::Decompress(bytes); content.ok())
    Require(content->size() < (size_t{1} << 32));
  if (auto members = mirvo::securefile::ParsePackPayload(bytes); members.ok()) {
    CheckParsed(*members, bytes);
    UnpackConfined(*members);
  }
  (void)files.UnsealText(bytes);
  CheckRoundTrips(bytes);
  return 0;
}

// Seeds built from readable values: sealed payloads of both variants, packs (sealed and bare),
// a sealed text, and cut-off copies of each.
std::vector<std::string> MirvoFuzzSeeds() {
  using mirvo::securefile::BuildPackPayload;
  using mirvo::securefile::PackSource;
  const SecureFiles& files = Files();
  std::vector<std::string> seeds;
  const std::string list =
      "[Ceník]\r\nEAN\xB6N\xE1zev\xB6"
      "Cena\r\n8590000000001\xB6Šroub\xB6"
      "1,50\r\n";
  seeds.push_back(files.Seal(""));
  seeds.push_back(files.Seal("abc"));
  seeds.push_back(files.Seal(list));
  seeds.push_back(files.Seal(*SecureFiles::Compress("")));
  seeds.push_back(files.Seal(*SecureFiles::Compress(list)));
  seeds.push_back(*SecureFiles::Compress(list));
  const std::vector<PackSource> sources = {{"cenik.csv", list, 0x58A16000u},
                                           {"prazdny.txt", "", 0},
                                           {"b.bin", std::string("\0\xB6", 2), 1}};
  const std::string pack = *BuildPackPayload(sources);
  seeds.push_back(pack);
  seeds.push_back(files.Seal(pack));
  seeds.push_back(files.SealText("Příliš žluťoučký kůň"));
  const size_t whole = seeds.size();
  for (size_t i = 0; i < whole; ++i) {
    const std::string& s = seeds[i];
    if (s.size() > 1) seeds.push_back(s.substr(0, s.size() - 1));
    if (s.size() > 8) seeds.push_back(s.substr(0, s.size() / 2));
  }
  return seeds;
}

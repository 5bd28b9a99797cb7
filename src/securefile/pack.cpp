#include "securefile/pack.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <random>
#include <system_error>
#include <unordered_map>

#include "securefile/lines.h"
#include "text/cp1250.h"
#include "text/fields.h"
#include "text/files.h"
#include "text/numbers.h"

namespace mirvo::securefile {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSeparator = "\xB6";  // "¶" in Windows-1250

void PutInt32LE(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

int32_t GetInt32LE(std::string_view bytes) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

}  // namespace

Result<std::string> BuildPackPayload(const std::vector<PackSource>& sources, size_t spare) {
  std::string directory;
  size_t members_size = 0;
  for (const auto& source : sources) {
    // The directory line cannot carry a separator or a line ending inside a name, and the
    // receiving side must be able to write the name back as it was.
    if (!text::IsPlainName(source.name) || source.name.find_first_of("\r\n") != std::string::npos ||
        source.name.find(text::kPilcrow) != std::string::npos ||
        !text::IsCp1250Encodable(source.name))
      return Result<std::string>::Error("Soubor " + Quoted(source.name) +
                                        " nelze vložit do balíku: neplatný název.");
    directory += text::Utf8ToCp1250(source.name);
    if (!source.bytes.empty()) {
      directory += kSeparator;
      directory += std::to_string(source.bytes.size());
      directory += kSeparator;
      // The date goes out as the signed 32-bit integer that the other side reads.
      directory += std::to_string(static_cast<int32_t>(source.dos_time));
    }
    directory += "\r\n";
    members_size += source.bytes.size();
  }
  if (directory.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return Result<std::string>::Error("Balík má příliš mnoho souborů.");

  std::string payload;
  payload.reserve(4 + directory.size() + members_size + spare);
  payload.resize(4);
  PutInt32LE(payload, 0, static_cast<uint32_t>(directory.size()));
  payload += directory;
  for (const auto& source : sources) payload += source.bytes;
  return payload;
}

Result<std::vector<PackMember>> ParsePackPayload(std::string_view payload) {
  using R = Result<std::vector<PackMember>>;
  if (payload.size() < 4) return R::Error("Balík je poškozen: chybí délka adresáře.");
  const int32_t d = GetInt32LE(payload);
  if (d < 0 || static_cast<size_t>(d) > payload.size() - 4)
    return R::Error("Balík je poškozen: délka adresáře neodpovídá velikosti balíku.");
  const std::string_view directory = payload.substr(4, static_cast<size_t>(d));
  std::string_view data = payload.substr(4 + static_cast<size_t>(d));

  std::vector<PackMember> members;
  for (std::string_view line : detail::SplitLines(directory)) {
    PackMember member;
    member.name = text::Cp1250ToUtf8(text::FieldOf(line, 1, kSeparator));
    if (!text::IsPlainName(member.name))
      return R::Error("Balík obsahuje neplatný název souboru " + Quoted(member.name) + ".");

    const std::string size_field = text::FieldOf(line, 2, kSeparator);
    uint64_t size = 0;
    if (!size_field.empty()) {
      const auto parsed = text::ParseInteger(size_field);
      if (!parsed || *parsed < 0)
        return R::Error("Balík je poškozen: neplatná délka souboru " + Quoted(member.name) + ".");
      size = static_cast<uint64_t>(*parsed);
    }
    if (size > data.size())
      return R::Error("Balík je poškozen: soubor " + Quoted(member.name) +
                      " je delší než data v balíku.");
    member.bytes = data.substr(0, static_cast<size_t>(size));
    data.remove_prefix(static_cast<size_t>(size));

    // Empty members keep the time they are created with. Dates after 2043 have the top bit set
    // and may come written as negative numbers; both forms mean the same 32 bits.
    if (size > 0) {
      const auto time = text::ParseInteger(text::FieldOf(line, 3, kSeparator));
      if (time && *time >= std::numeric_limits<int32_t>::min() &&
          *time <= std::numeric_limits<uint32_t>::max())
        member.dos_time = static_cast<uint32_t>(*time);
    }
    members.push_back(std::move(member));
  }
  return members;
}

namespace {

// One file this unpack has touched: how to undo it.
struct Undo {
  fs::path target;
  fs::path backup;  // empty when the target did not exist before
  bool backup_by_rename = false;
};

std::string UniqueSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return std::to_string(rng() % 1000000000);
}

// Keeps the current file at `target` under a hidden name beside it. A hard link leaves the target
// in place until the new file is renamed over it; where links are not possible the file is moved
// aside instead.
Status KeepAside(const fs::path& target, Undo& undo) {
  const fs::path dir = target.parent_path();
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path backup = dir / ("." + target.filename().string() + ".old" + UniqueSuffix());
    if (::link(target.c_str(), backup.c_str()) == 0) {
      undo.backup = backup;
      return Status::Ok();
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != ENOTSUP && errno != EMLINK) break;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(backup, ec))) continue;
    if (::rename(target.c_str(), backup.c_str()) == 0) {
      undo.backup = backup;
      undo.backup_by_rename = true;
      return Status::Ok();
    }
    break;
  }
  return Status::Error("Soubor " + Quoted(target.string()) + " nelze zálohovat před přepsáním (" +
                       std::strerror(errno) + ").");
}

void RollBack(std::vector<Undo>& journal) {
  for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
    if (it->backup.empty()) {
      ::unlink(it->target.c_str());
    } else {
      ::rename(it->backup.c_str(), it->target.c_str());
    }
  }
  journal.clear();
}

}  // namespace

Status WritePackMembers(const std::vector<PackMember>& members, const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return Status::Error("Cílová složka " + Quoted(folder.string()) + " neexistuje.");

  // The last member of a name wins; write each name once.
  std::unordered_map<std::string_view, size_t> last;
  for (size_t i = 0; i < members.size(); ++i) last[members[i].name] = i;

  // Checks that need no writing come first, so that most failures leave the folder untouched.
  for (size_t i = 0; i < members.size(); ++i) {
    if (last[members[i].name] != i) continue;
    auto path = text::PlainNameInside(folder, members[i].name);
    if (!path) return path.status();
    if (fs::is_directory(fs::symlink_status(*path, ec)))
      return Status::Error("Soubor " + Quoted(path->string()) + " nelze zapsat: je to složka.");
  }

  std::vector<Undo> journal;
  for (size_t i = 0; i < members.size(); ++i) {
    const PackMember& member = members[i];
    if (last[member.name] != i) continue;
    Undo undo;
    undo.target = folder / fs::path(member.name);
    // A member must not land on a file this call has just put aside.
    for (const auto& done : journal)
      if (done.backup == undo.target) {
        RollBack(journal);
        return Status::Error("Soubor " + Quoted(undo.target.string()) + " nelze zapsat.");
      }
    if (fs::exists(fs::symlink_status(undo.target, ec))) {
      if (auto kept = KeepAside(undo.target, undo); !kept) {
        RollBack(journal);
        return kept;
      }
    }
    journal.push_back(undo);
    if (auto written = text::WriteFileAtomic(undo.target, member.bytes); !written) {
      // A new target was never created, so there is nothing of it to remove.
      if (undo.backup.empty()) journal.pop_back();
      RollBack(journal);
      return written;
    }
    fs::file_time_type time;
    if (member.dos_time && text::FromDosDateTime(*member.dos_time, time))
      fs::last_write_time(undo.target, time, ec);  // a date that cannot be set is not a failure
  }
  for (const auto& undo : journal)
    if (!undo.backup.empty()) ::unlink(undo.backup.c_str());
  return Status::Ok();
}

}  // namespace mirvo::securefile

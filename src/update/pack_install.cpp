#include "update/pack_install.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "securefile/pack.h"
#include "securefile/securefile.h"
#include "text/ascii.h"
#include "text/files.h"

namespace mirvo::update {

namespace {

// Members that are containers themselves carry their own seal.
bool IsSealedMember(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = name.substr(dot);
  return text::EqualsIgnoringAsciiCase(ext, ".dez") || text::EqualsIgnoringAsciiCase(ext, ".des");
}

fs::path Beside(const fs::path& data, std::string_view suffix) {
  return data.parent_path() / (data.filename().string() + std::string(suffix));
}

// The staging folder starts as the current `Data`: each file a hard link (a copy where the file
// system has no links), so the files the pack does not carry survive the swap untouched.
Status LinkCurrentFiles(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directory(to, ec);
  if (ec) return Status::Error("Složku " + to.string() + " nelze vytvořit: " + ec.message());
  if (!fs::is_directory(from, ec)) return Status::Ok();
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    const fs::path target = to / entry.path().filename();
    const auto status = entry.symlink_status(ec);
    if (fs::is_directory(status)) {
      if (Status s = LinkCurrentFiles(entry.path(), target); !s) return s;
    } else if (fs::is_regular_file(status)) {
      fs::create_hard_link(entry.path(), target, ec);
      if (ec) {
        ec.clear();
        fs::copy_file(entry.path(), target, ec);
      }
      if (ec)
        return Status::Error("Soubor " + target.string() + " nelze připravit: " + ec.message());
    }
  }
  if (ec) return Status::Error("Složku " + from.string() + " nelze přečíst: " + ec.message());
  return Status::Ok();
}

// A member spelt differently from the file it replaces ("Z.dez" over "z.dez") must not leave
// both behind: the loader finds names without regard to case.
void RemoveOtherSpellings(const fs::path& staging,
                          const std::vector<securefile::PackMember>& members) {
  std::error_code ec;
  std::vector<fs::path> doomed;
  for (const auto& entry : fs::directory_iterator(staging, ec)) {
    const std::string name = entry.path().filename().string();
    for (const auto& m : members)
      if (m.name != name && text::EqualsIgnoringAsciiCase(m.name, name))
        doomed.push_back(entry.path());
  }
  for (const fs::path& p : doomed) fs::remove(p, ec);
}

// One step: `staging` becomes `data` and `data` the staging name. The old folder is then removed.
Status Swap(const fs::path& staging, const fs::path& data) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(data, ec))) {
    if (::rename(staging.c_str(), data.c_str()) != 0)
      return Status::Error("Složku " + data.string() + " nelze zapsat: " + std::strerror(errno));
    return Status::Ok();
  }
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, data.c_str(), RENAME_EXCHANGE) == 0) {
    fs::remove_all(staging, ec);  // now the old files; a leftover is removed next time
    return Status::Ok();
  }
  if (errno != EINVAL && errno != ENOSYS)
    return Status::Error("Složku " + data.string() + " nelze vyměnit: " + std::strerror(errno));
  // A file system without the exchange: two renames, the second undone by the first on failure.
  const fs::path retired = Beside(data, kRetiredSuffix);
  if (::rename(data.c_str(), retired.c_str()) != 0)
    return Status::Error("Složku " + data.string() + " nelze vyměnit: " + std::strerror(errno));
  if (::rename(staging.c_str(), data.c_str()) != 0) {
    const int error = errno;
    (void)::rename(retired.c_str(), data.c_str());
    return Status::Error("Složku " + data.string() + " nelze vyměnit: " + std::strerror(error));
  }
  fs::remove_all(retired, ec);
  return Status::Ok();
}

Result<std::string> OpenPack(const securefile::SecureFiles& files, const fs::path& pack) {
  auto bytes = text::ReadWholeFile(pack);
  if (!bytes) return bytes.status();
  return files.Open(*bytes);
}

Status CheckMembers(const securefile::SecureFiles& files,
                    const std::vector<securefile::PackMember>& members) {
  bool price_list = false;
  for (const auto& m : members) {
    if (!text::IsPlainName(m.name)) return Status::Error("Neplatný název souboru: " + m.name);
    if (text::EqualsIgnoringAsciiCase(m.name, kPriceListMember)) price_list = true;
    if (IsSealedMember(m.name) && !m.bytes.empty()) {
      if (auto opened = files.Open(m.bytes); !opened)
        return Status::Error("Soubor " + m.name + " je poškozen: " + opened.message());
    }
  }
  if (!price_list)
    return Status::Error("V souboru chybí ceník " + std::string(kPriceListMember) + ".");
  return Status::Ok();
}

}  // namespace

Result<std::vector<std::string>> CheckPricePack(const securefile::SecureFiles& files,
                                                const fs::path& pack) {
  auto payload = OpenPack(files, pack);
  if (!payload) return payload.status();
  auto members = securefile::ParsePackPayload(*payload);
  if (!members) return members.status();
  if (Status s = CheckMembers(files, *members); !s) return s;
  std::vector<std::string> names;
  for (const auto& m : *members) names.push_back(m.name);
  return names;
}

void RemoveInstallLeftovers(const fs::path& data) {
  std::error_code ec;
  fs::remove_all(Beside(data, kStagingSuffix), ec);
  fs::remove_all(Beside(data, kRetiredSuffix), ec);
}

Status InstallPricePack(const securefile::SecureFiles& files, const fs::path& pack,
                        const fs::path& data) {
  auto payload = OpenPack(files, pack);
  if (!payload) return payload.status();
  auto members = securefile::ParsePackPayload(*payload);
  if (!members) return members.status();
  if (Status s = CheckMembers(files, *members); !s) return s;

  RemoveInstallLeftovers(data);
  const fs::path staging = Beside(data, kStagingSuffix);
  Status done = LinkCurrentFiles(data, staging);
  if (done) {
    RemoveOtherSpellings(staging, *members);
    // Members are written as new files renamed into place, never through a link.
    done = securefile::WritePackMembers(*members, staging);
  }
  if (done) done = Swap(staging, data);
  if (!done) RemoveInstallLeftovers(data);
  return done;
}

}  // namespace mirvo::update

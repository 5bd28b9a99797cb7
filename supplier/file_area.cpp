// File commands on the area, with the name guard in one place.
#include "supplier/file_area.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "text/files.h"

namespace mirvo::supplier {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

AreaResult Fail(AreaError e, std::string message) {
  return AreaResult{e, std::move(message)};
}

}  // namespace

FileArea::FileArea(fs::path root) : root_(std::move(root)) {}

Result<fs::path> FileArea::Resolve(std::string_view name) const {
  using R = Result<fs::path>;
  std::string n(name);
  std::replace(n.begin(), n.end(), '\\', '/');
  // "//host/share" (a network name) and "C:..." (a drive) are names of other machines' disks.
  if (n.starts_with("//")) return R::Error("Síťová cesta není dovolena.");
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= n.size()) {
    size_t slash = n.find('/', pos);
    if (slash == std::string::npos) slash = n.size();
    std::string part = n.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    if (part == "." || part == ".." || part.find('\0') != std::string::npos ||
        part.find(':') != std::string::npos)
      return R::Error("Neplatné jméno souboru: " + std::string(name));
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return R::Error("Chybí jméno souboru.");

  // Walk down from the root: an existing entry is taken in the spelling found on disk (matched
  // without regard to case); no component may be a symbolic link.
  fs::path path = root_;
  bool exists = true;
  for (const std::string& part : parts) {
    std::error_code ec;
    fs::path next = path / part;
    if (exists && !fs::exists(fs::symlink_status(next, ec))) {
      // Look for another spelling of the same name.
      for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (EqualNoCase(it->path().filename().string(), part)) {
          next = it->path();
          break;
        }
      }
    }
    const fs::file_status st = fs::symlink_status(next, ec);
    if (fs::is_symlink(st))
      return R::Error("Jméno vede přes symbolický odkaz: " + std::string(name));
    exists = fs::exists(st);
    path = std::move(next);
  }
  return path;
}

AreaResult FileArea::Upload(std::string_view name, std::string_view bytes, int64_t dos_time) {
  auto path = Resolve(name);
  if (!path) return Fail(AreaError::BadName, path.message());
  std::error_code ec;
  if (fs::is_directory(*path, ec)) return Fail(AreaError::BadName, "Jméno patří složce.");
  // Every folder on the way is inside the area (checked above); make the missing ones.
  fs::create_directories(path->parent_path(), ec);
  if (ec) return Fail(AreaError::Io, "Složku nelze vytvořit: " + ec.message());
  // The folders just made might have been replaced by links in the meantime: check again.
  auto again = Resolve(name);
  if (!again || *again != *path) return Fail(AreaError::BadName, "Jméno se změnilo během zápisu.");
  if (auto s = text::WriteFileAtomic(*path, bytes, 0644); !s)
    return Fail(AreaError::Io, s.message());
  if (dos_time > 0 && dos_time <= 0xFFFFFFFFLL) {
    fs::file_time_type t;
    if (text::FromDosDateTime(static_cast<uint32_t>(dos_time), t))
      fs::last_write_time(*path, t, ec);
  }
  return {};
}

AreaResult FileArea::Download(std::string_view name, DownloadedFile& out) {
  auto path = Resolve(name);
  if (!path) return Fail(AreaError::BadName, path.message());
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(*path, ec)))
    return Fail(AreaError::NotFound, "Soubor neexistuje.");
  auto bytes = text::ReadWholeFile(*path);
  if (!bytes) return Fail(AreaError::Io, bytes.message());
  const auto time = fs::last_write_time(*path, ec);
  out.bytes = std::move(*bytes);
  out.dos_time = ec ? 0 : text::ToDosDateTime(time);
  return {};
}

AreaResult FileArea::Rename(std::string_view from, std::string_view to) {
  auto source = Resolve(from);
  if (!source) return Fail(AreaError::BadName, source.message());
  auto target = Resolve(to);
  if (!target) return Fail(AreaError::BadName, target.message());
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(*source, ec)))
    return Fail(AreaError::NotFound, "Soubor neexistuje.");
  if (fs::is_directory(*target, ec)) return Fail(AreaError::BadName, "Jméno patří složce.");
  fs::create_directories(target->parent_path(), ec);
  if (ec) return Fail(AreaError::Io, "Složku nelze vytvořit: " + ec.message());
  fs::rename(*source, *target, ec);
  if (ec) return Fail(AreaError::Io, "Soubor nelze přejmenovat: " + ec.message());
  return {};
}

AreaResult FileArea::Delete(std::string_view name) {
  auto path = Resolve(name);
  if (!path) return Fail(AreaError::BadName, path.message());
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(*path, ec)))
    return Fail(AreaError::NotFound, "Soubor neexistuje.");
  if (!fs::remove(*path, ec) || ec) return Fail(AreaError::Io, "Soubor nelze smazat.");
  return {};
}

}  // namespace mirvo::supplier

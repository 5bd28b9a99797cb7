// File commands on the area, with the name guard in one place.
#include "supplier/file_area.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include "text/ascii.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

AreaResult Fail(AreaError e, std::string message) {
  return AreaResult{e, std::move(message)};
}

// The `date` values are DOS date-times of the file time as stored (UTC), never local time: the
// client writes and reads them that way, so the server must too or every file time it keeps and
// reports is off by the zone's offset (and by an hour around the daylight-saving switches).
bool FileTimeOfDos(uint32_t dos, fs::file_time_type& out) {
  using namespace std::chrono;
  const uint32_t date = dos >> 16, clock = dos & 0xFFFF;
  const year_month_day ymd{year{static_cast<int>(1980 + (date >> 9))}, month{(date >> 5) & 0x0F},
                           day{date & 0x1F}};
  const unsigned h = clock >> 11, m = (clock >> 5) & 0x3F, sec = (clock & 0x1F) * 2;
  if (!ymd.ok() || h > 23 || m > 59 || sec > 59) return false;
  out = file_clock::from_sys(sys_days(ymd) + hours(h) + minutes(m) + seconds(sec));
  return true;
}

uint32_t DosOfFileTime(fs::file_time_type time) {
  using namespace std::chrono;
  const auto when = time_point_cast<seconds>(file_clock::to_sys(time));
  const auto day = floor<days>(when);
  const year_month_day ymd(day);
  const hh_mm_ss hms(when - day);
  const int y = static_cast<int>(ymd.year());
  if (y < 1980) return (1u << 5) | 1u;  // 1.1.1980 00:00, the earliest DOS date
  if (y > 2107) return (((127u << 9) | (12u << 5) | 31u) << 16) | (23u << 11) | (59u << 5) | 29u;
  const uint32_t d = (static_cast<uint32_t>(y - 1980) << 9) |
                     (static_cast<uint32_t>(unsigned(ymd.month())) << 5) |
                     static_cast<uint32_t>(unsigned(ymd.day()));
  const uint32_t t = (static_cast<uint32_t>(hms.hours().count()) << 11) |
                     (static_cast<uint32_t>(hms.minutes().count()) << 5) |
                     static_cast<uint32_t>(hms.seconds().count() / 2);
  return (d << 16) | t;
}

}  // namespace

FileArea::FileArea(fs::path root) : root_(std::move(root)) {}

Result<fs::path> FileArea::Resolve(std::string_view name) const {
  using R = Result<fs::path>;
  std::string n(name);
  std::replace(n.begin(), n.end(), '\\', '/');
  // "//host/share" (a network name) and "C:..." (a drive) are names of other machines' disks.
  if (n.starts_with("//")) return R::Error("A network path is not allowed.");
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
      return R::Error("Invalid file name: " + std::string(name));
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return R::Error("No file name.");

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
        if (text::EqualsIgnoringAsciiCase(it->path().filename().string(), part)) {
          next = it->path();
          break;
        }
      }
    }
    const fs::file_status st = fs::symlink_status(next, ec);
    if (fs::is_symlink(st))
      return R::Error("The name leads through a symbolic link: " + std::string(name));
    exists = fs::exists(st);
    path = std::move(next);
  }
  return path;
}

AreaResult FileArea::Upload(std::string_view name, std::string_view bytes, int64_t dos_time,
                            bool may_replace) {
  auto path = Resolve(name);
  if (!path) return Fail(AreaError::BadName, path.message());
  std::error_code ec;
  if (fs::is_directory(*path, ec)) return Fail(AreaError::BadName, "The name is a folder.");
  if (!may_replace && fs::exists(fs::symlink_status(*path, ec)))
    return Fail(AreaError::Exists, "The name exists already.");
  // Every folder on the way is inside the area (checked above); make the missing ones.
  fs::create_directories(path->parent_path(), ec);
  if (ec) return Fail(AreaError::Io, "Cannot create the folder: " + ec.message());
  // The folders just made might have been replaced by links in the meantime: check again.
  auto again = Resolve(name);
  if (!again || *again != *path)
    return Fail(AreaError::BadName, "The name changed while its folders were made.");
  if (auto s = text::WriteFileAtomic(*path, bytes, 0644); !s)
    return Fail(AreaError::Io, s.message());
  if (dos_time > 0 && dos_time <= 0xFFFFFFFFLL) {
    fs::file_time_type t;
    if (FileTimeOfDos(static_cast<uint32_t>(dos_time), t)) fs::last_write_time(*path, t, ec);
  }
  return {};
}

AreaResult FileArea::Download(std::string_view name, DownloadedFile& out) {
  auto path = Resolve(name);
  if (!path) return Fail(AreaError::BadName, path.message());
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(*path, ec)))
    return Fail(AreaError::NotFound, "No such file.");
  auto bytes = text::ReadWholeFile(*path);
  if (!bytes) return Fail(AreaError::Io, bytes.message());
  const auto time = fs::last_write_time(*path, ec);
  out.bytes = std::move(*bytes);
  out.dos_time = ec ? 0 : DosOfFileTime(time);
  return {};
}

AreaResult FileArea::Rename(std::string_view from, std::string_view to, bool may_replace) {
  auto source = Resolve(from);
  if (!source) return Fail(AreaError::BadName, source.message());
  auto target = Resolve(to);
  if (!target) return Fail(AreaError::BadName, target.message());
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(*source, ec)))
    return Fail(AreaError::NotFound, "No such file.");
  if (fs::is_directory(*target, ec)) return Fail(AreaError::BadName, "The name is a folder.");
  fs::create_directories(target->parent_path(), ec);
  if (ec) return Fail(AreaError::Io, "Cannot create the folder: " + ec.message());
  if (!may_replace) {
    // Checked and renamed in one step, so that a file arriving in between is not replaced.
    if (renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) == 0)
      return {};
    if (errno == EEXIST) return Fail(AreaError::Exists, "The target name exists already.");
    return Fail(AreaError::Io, std::string("Cannot rename the file: ") + std::strerror(errno));
  }
  fs::rename(*source, *target, ec);
  if (ec) return Fail(AreaError::Io, "Cannot rename the file: " + ec.message());
  return {};
}

AreaResult FileArea::Delete(std::string_view name) {
  auto path = Resolve(name);
  if (!path) return Fail(AreaError::BadName, path.message());
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(*path, ec)))
    return Fail(AreaError::NotFound, "No such file.");
  if (!fs::remove(*path, ec) || ec) return Fail(AreaError::Io, "Cannot delete the file.");
  return {};
}

}  // namespace mirvo::supplier

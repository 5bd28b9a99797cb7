// File commands on the area, with the name guard in one place.
#include "supplier/file_area.h"

#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

uint32_t DosOfFileTime(std::chrono::sys_seconds when) {
  using namespace std::chrono;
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

bool IsUploadTempName(std::string_view name) {
  return text::StartsWithIgnoringAsciiCase(name, kUploadTempPrefix);
}

// A byte below 0x20 ends a header line or a C string somewhere on its way: a name holding one
// would stand for different files to different readers.
bool HasControlByte(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Whether two files hold the same bytes (read in pieces: an upload may be large).
bool SameContent(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const auto size_a = fs::file_size(a, ec);
  if (ec) return false;
  const auto size_b = fs::file_size(b, ec);
  if (ec || size_a != size_b) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (!std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
  }
  return fa.eof() && fb.eof();
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The result of a rename that did not happen: the target was there (and had to stay), or the
// disk said no.
AreaResult RenameFailed(const Status& status, const fs::path& target, IfTargetExists if_exists) {
  if (if_exists == IfTargetExists::Fail && Exists(target))
    return Fail(AreaError::Exists, "The target exists already.");
  return Fail(AreaError::Io, status.message());
}

}  // namespace

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

AreaResult AreaUpload::Commit(int64_t dos_time, IfTargetExists if_exists) {
  fs::file_time_type t;
  // A refused upload leaves nothing behind, and is gone before its answer goes out.
  if (dos_time > 0 && dos_time <= 0xFFFFFFFFLL && FileTimeOfDos(static_cast<uint32_t>(dos_time), t))
    if (auto s = file_.SetModificationTime(t); !s) {
      file_.Discard();
      return Fail(AreaError::Io, s.message());
    }
  // Checked here for a clear answer; the rename itself never replaces either, should another
  // upload of the same name finish in between.
  if (if_exists == IfTargetExists::Fail && Exists(file_.Target())) {
    // A repeated upload of the same bytes (its first answer was lost) answers as the first did.
    const bool same = SameContent(file_.Target(), file_.Temporary());
    file_.Discard();
    if (same) {
      AreaResult done;
      done.same_as_before = true;
      return done;
    }
    return Fail(AreaError::Exists, "The target exists already: " + name_);
  }
  if (auto s = file_.Commit(text::Durability::Flushed, if_exists); !s)
    return RenameFailed(s, file_.Target(), if_exists);
  return {};
}

FileArea::FileArea(fs::path root) : root_(std::move(root)) {}

size_t FileArea::RemoveLeftovers() {
  size_t removed = 0;
  std::error_code ec;
  const auto options = fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(root_, options, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code ignored;
    if (!it->is_regular_file(ignored) || !IsUploadTempName(it->path().filename().string()))
      continue;
    if (fs::remove(it->path(), ignored)) ++removed;
  }
  return removed;
}

Result<fs::path> FileArea::Resolve(std::string_view name) const {
  using R = Result<fs::path>;
  if (HasControlByte(name)) return R::Error("A control character in the file name.");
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
    if (part == "." || part == ".." || part.find(':') != std::string::npos ||
        IsUploadTempName(part))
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

AreaResult FileArea::BeginUpload(std::string_view name, std::optional<AreaUpload>& out) {
  auto path = Resolve(name);
  if (!path) return Fail(AreaError::BadName, path.message());
  std::error_code ec;
  if (fs::is_directory(*path, ec)) return Fail(AreaError::BadName, "The name is a folder.");
  // Every folder on the way is inside the area (checked above); make the missing ones.
  fs::create_directories(path->parent_path(), ec);
  if (ec) return Fail(AreaError::Io, "Cannot create the folder: " + ec.message());
  // The folders just made might have been replaced by links in the meantime: check again.
  auto again = Resolve(name);
  if (!again || *again != *path)
    return Fail(AreaError::BadName, "The name changed while its folders were made.");
  auto file = text::AtomicFile::Begin(*path, 0644, kUploadTempPrefix);
  if (!file) return Fail(AreaError::Io, file.message());
  out.emplace(std::move(*file), std::string(name));
  return {};
}

AreaResult FileArea::Upload(std::string_view name, std::string_view bytes, int64_t dos_time,
                            IfTargetExists if_exists) {
  std::optional<AreaUpload> upload;
  if (AreaResult begun = BeginUpload(name, upload); !begun.ok()) return begun;
  if (auto s = upload->Write(bytes); !s) return Fail(AreaError::Io, s.message());
  return upload->Commit(dos_time, if_exists);
}

AreaResult FileArea::Download(std::string_view name, DownloadedFile& out) {
  auto path = Resolve(name);
  if (!path) return Fail(AreaError::BadName, path.message());
  // Not blocking on a pipe that someone put into the area (a regular file reads the same either
  // way); no link is followed.
  OpenFile file(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file.is_open()) {
    if (errno == ENOENT || errno == ENOTDIR) return Fail(AreaError::NotFound, "No such file.");
    if (errno == ELOOP) return Fail(AreaError::BadName, "The name is a symbolic link.");
    return Fail(AreaError::Io, std::string("Cannot open the file: ") + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode))
    return Fail(AreaError::NotFound, "No such file.");
  out.file = std::move(file);
  out.size = static_cast<uint64_t>(st.st_size);
  out.dos_time = DosOfFileTime(std::chrono::sys_seconds(std::chrono::seconds(st.st_mtim.tv_sec)));
  return {};
}

AreaResult FileArea::Rename(std::string_view from, std::string_view to, IfTargetExists if_exists) {
  auto source = Resolve(from);
  if (!source) return Fail(AreaError::BadName, source.message());
  auto target = Resolve(to);
  if (!target) return Fail(AreaError::BadName, target.message());
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(*source, ec)))
    return Fail(AreaError::NotFound, "No such file.");
  if (fs::is_directory(*target, ec)) return Fail(AreaError::BadName, "The name is a folder.");
  // Two spellings of one name: the file is where it was asked to be.
  if (*source == *target) return {};
  if (if_exists == IfTargetExists::Fail && Exists(*target))
    return Fail(AreaError::Exists, "The target exists already.");
  fs::create_directories(target->parent_path(), ec);
  if (ec) return Fail(AreaError::Io, "Cannot create the folder: " + ec.message());
  if (auto s = text::RenameFile(*source, *target, if_exists); !s)
    return RenameFailed(s, *target, if_exists);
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

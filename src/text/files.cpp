/*
 * Reads whole files, and writes files so that readers see either the old content or the complete
 * new content. AtomicFile creates a temporary file beside the target and takes writes into it.
 * Commit optionally flushes it, closes it, and renames it over or next to the target. Any failure,
 * or destruction before a successful commit, unlinks the temporary. RenameFile does the rename and
 * syncs the folders involved when flushed durability is asked for. The file also checks plain file
 * names and converts file times to and from the packed DOS date-time format.
 */
#include "text/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <utility>

namespace mirvo::text {
namespace {

// Reads errno at the moment of the call, which is why Commit saves the fsync error text before
// close can overwrite errno.
std::string ErrnoText() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  // write may store fewer bytes than asked; the loop continues from where it stopped and retries
  // calls interrupted by a signal.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

Result<std::string> ReadWholeFile(const fs::path& file) {
  // A folder opens as a stream on this platform and reports a nonsense size: refuse it first.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    return Result<std::string>::Error("Soubor nelze otevřít: " + file.string());
  std::ifstream in(file, std::ios::binary);
  if (!in) return Result<std::string>::Error("Soubor nelze otevřít: " + file.string());
  std::string bytes;
  // Seeking to the end gives the size, so the string is allocated once; a negative position means
  // the size could not be determined.
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (size < 0) return Result<std::string>::Error("Soubor nelze číst: " + file.string());
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0, std::ios::beg);
  // An empty file skips the read and yields an empty string.
  if (!bytes.empty() && !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    return Result<std::string>::Error("Soubor nelze číst: " + file.string());
  return bytes;
}

namespace {

// Writing a large file starts its write-back every few megabytes, so that the flush before the
// rename is short.
constexpr uint64_t kWriteBackStep = 4u << 20;

std::string WithReason(std::string text, const fs::path& file, const std::string& reason) {
  return text + file.string() + " (" + reason + ")";
}

fs::path FolderOf(const fs::path& file) {
  // A bare file name lives in the current folder, so its folder is ".".
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// A rename reaches the disk with its folder.
void SyncFolder(const fs::path& dir) {
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

// Renames without ever replacing the target: renameat2 where the file system knows it, else a
// hard link (which never replaces either) and the removal of the old name.
bool RenameNoReplace(const char* from, const char* to) {
  // These three errno values mean the call or flag is not supported here; any other error, such as
  // an existing target, is final.
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (::link(from, to) != 0) return false;
  ::unlink(from);
  return true;
}

}  // namespace

Result<AtomicFile> AtomicFile::Begin(const fs::path& target, std::optional<unsigned> mode,
                                     std::string_view temporary_prefix) {
  // mkostemp replaces the six trailing X's with a unique suffix. Target "a.txt" gives
  // ".a.txt.tmp-" plus six characters in the target's folder, so the later rename stays within one
  // folder.
  const std::string name = temporary_prefix.empty()
                               ? "." + target.filename().string() + ".tmp-XXXXXX"
                               : std::string(temporary_prefix) + "XXXXXX";
  std::string pattern = (FolderOf(target) / name).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Status::Error(WithReason("Soubor nelze vytvořit: ", target, ErrnoText()));
  if (!mode) {
    struct stat st {};
    // Without a given mode, the temporary takes the existing target's permission bits, or 0644 for
    // a new target, since mkostemp creates files as 0600.
    mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
  }
  ::fchmod(fd, static_cast<mode_t>(*mode));
  return AtomicFile(target, fs::path(pattern), fd);
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)),
      written_(other.written_),
      write_back_started_(other.write_back_started_) {
  // Clearing the moved-from path, together with its fd of -1, stops its destructor from unlinking
  // the file now owned here.
  other.temporary_.clear();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
  if (this != &other) {
    // The file held before is discarded first, so its temporary is not left behind.
    Discard();
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    other.temporary_.clear();
    fd_ = std::exchange(other.fd_, -1);
    written_ = other.written_;
    write_back_started_ = other.write_back_started_;
  }
  return *this;
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // A committed file has temporary_ cleared, so discarding it afterwards removes nothing.
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

Status AtomicFile::Write(std::string_view bytes) {
  if (fd_ < 0 || !WriteAll(fd_, bytes))
    return Status::Error(WithReason("Soubor nelze zapsat: ", target_, ErrnoText()));
  written_ += bytes.size();
  // Every 4 MiB of new data starts write-back of just that range without waiting. With 1 MiB
  // writes, it is started at 4 and 8 MiB, and 9 MiB leaves 1 MiB pending.
  if (written_ - write_back_started_ >= kWriteBackStep) {
    ::sync_file_range(fd_, static_cast<off_t>(write_back_started_),
                      static_cast<off_t>(written_ - write_back_started_), SYNC_FILE_RANGE_WRITE);
    write_back_started_ = written_;
  }
  return Status::Ok();
}

Status AtomicFile::Restart() {
  // Truncating and seeking back lets the same temporary be rewritten from the start, and the
  // counters restart with it.
  if (fd_ < 0 || ::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
    return Status::Error(WithReason("Soubor nelze zapsat: ", target_, ErrnoText()));
  written_ = 0;
  write_back_started_ = 0;
  return Status::Ok();
}

Status AtomicFile::SetModificationTime(fs::file_time_type time) {
  using namespace std::chrono;
  const auto since_epoch = file_clock::to_sys(time).time_since_epoch();
  const auto secs = floor<seconds>(since_epoch);
  // UTIME_OMIT leaves the access time as it is; only the modification time is set.
  timespec times[2] = {{0, UTIME_OMIT}, {}};
  times[1].tv_sec = static_cast<time_t>(secs.count());
  // Flooring to seconds keeps the nanoseconds between 0 and 999999999, also for times before 1970.
  times[1].tv_nsec = static_cast<long>(duration_cast<nanoseconds>(since_epoch - secs).count());
  if (fd_ < 0 || ::futimens(fd_, times) != 0)
    return Status::Error(WithReason("Čas souboru nelze nastavit: ", target_, ErrnoText()));
  return Status::Ok();
}

Status AtomicFile::Commit(Durability durability, IfTargetExists if_exists) {
  if (fd_ < 0) return Status::Error("Soubor nelze uložit: " + target_.string());
  // Unflushed skips fsync. The descriptor is closed either way and marked closed before any error
  // path, so Discard does not close it again.
  const bool flushed = durability == Durability::Unflushed || ::fsync(fd_) == 0;
  const std::string flush_error = flushed ? std::string() : ErrnoText();
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!flushed || !closed) {
    // When fsync failed, its saved reason is reported; otherwise the close error is.
    const std::string reason = flushed ? ErrnoText() : flush_error;
    Discard();
    return Status::Error(WithReason("Soubor nelze zapsat: ", target_, reason));
  }
  if (Status renamed = RenameFile(temporary_, target_, if_exists, durability); !renamed) {
    Discard();
    return renamed;
  }
  // After the rename the temporary name is the target's, so the destructor must not unlink it.
  temporary_.clear();
  return Status::Ok();
}

Status RenameFile(const fs::path& from, const fs::path& to, IfTargetExists if_exists,
                  Durability durability) {
  // Replace uses rename, which swaps in the new file in one step; the other mode fails when the
  // target exists.
  const bool renamed = if_exists == IfTargetExists::Replace
                           ? ::rename(from.c_str(), to.c_str()) == 0
                           : RenameNoReplace(from.c_str(), to.c_str());
  if (!renamed) return Status::Error(WithReason("Soubor nelze uložit: ", to, ErrnoText()));
  if (durability == Durability::Flushed) {
    SyncFolder(FolderOf(to));
    // When the file moved between folders, the folder that lost the name is synced too.
    if (FolderOf(from) != FolderOf(to)) SyncFolder(FolderOf(from));
  }
  return Status::Ok();
}

Status WriteFileAtomic(const fs::path& file, std::string_view bytes, unsigned mode) {
  auto out = AtomicFile::Begin(file, mode);
  if (!out) return out.status();
  // If writing fails, out's destructor removes the temporary.
  if (Status written = out->Write(bytes); !written) return written;
  return out->Commit();
}

bool IsPlainName(std::string_view name) {
  // Rejects names that are empty, "." or "..", or that contain either platform's separator or NUL.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  // A drive letter ("C:x") would be absolute on the supplier's side.
  if (name.size() >= 2 && name[1] == ':') return false;
  return true;
}

Result<fs::path> PlainNameInside(const fs::path& dir, std::string_view name) {
  if (!IsPlainName(name))
    return Result<fs::path>::Error("Neplatný název souboru: \"" + std::string(name) + "\"");
  // Only the name is checked; the folder is used as given.
  return dir / fs::path(std::string(name));
}

uint32_t ToDosDateTime(fs::file_time_type time) {
  const auto sys = std::chrono::file_clock::to_sys(time);
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) return (1u << 5) | 1u;  // 1.1.1980 00:00, the earliest DOS date
  // Seven bits above 1980 reach 2107, so later years are capped there.
  if (year > 2107) year = 2107;
  // The date goes in the high 16 bits (year-1980 in bits 9-15, month in 5-8, day in 0-4). The time
  // goes in the low 16 bits (hour in 11-15, minute in 5-10, halved seconds in 0-4), so odd seconds
  // round down: 14:30:45 gives (14<<11)|(30<<5)|22.
  const uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) |
                        (static_cast<uint32_t>(tm.tm_mon + 1) << 5) | static_cast<uint32_t>(tm.tm_mday);
  const uint32_t tod = (static_cast<uint32_t>(tm.tm_hour) << 11) |
                       (static_cast<uint32_t>(tm.tm_min) << 5) | static_cast<uint32_t>(tm.tm_sec / 2);
  return (date << 16) | tod;
}

bool FromDosDateTime(uint32_t dos, fs::file_time_type& time) {
  const uint32_t date = dos >> 16, tod = dos & 0xFFFF;
  std::tm tm{};
  tm.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
  tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  tm.tm_mday = static_cast<int>(date & 0x1F);
  tm.tm_hour = static_cast<int>((tod >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((tod >> 5) & 0x3F);
  // Seconds are stored halved, so the field is doubled; the raw values 30 and 31 give 60 and 62
  // and are rejected below.
  tm.tm_sec = static_cast<int>(tod & 0x1F) * 2;
  // tm_isdst of -1 lets mktime decide daylight saving, since the stored value is local time.
  tm.tm_isdst = -1;
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 59)
    return false;
  const std::time_t t = std::mktime(&tm);
  // mktime returns -1 for a time it cannot represent.
  if (t == static_cast<std::time_t>(-1)) return false;
  time = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t));
  return true;
}

}  // namespace mirvo::text

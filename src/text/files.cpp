#include "text/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>

namespace mirvo::text {
namespace {

std::string ErrnoText() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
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
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (size < 0) return Result<std::string>::Error("Soubor nelze číst: " + file.string());
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0, std::ios::beg);
  if (!bytes.empty() && !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    return Result<std::string>::Error("Soubor nelze číst: " + file.string());
  return bytes;
}

Status WriteFileAtomic(const fs::path& file, std::string_view bytes, unsigned mode) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  fs::path tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = dir / ("." + file.filename().string() + ".tmp" + std::to_string(rng() % 1000000000));
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Status::Error("Soubor nelze vytvořit: " + file.string() + " (" + ErrnoText() + ")");
  // Keep the mode asked for even under a restrictive umask only where it is stricter.
  ::fchmod(fd, static_cast<mode_t>(mode));
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const std::string why = written ? "" : ErrnoText();
  ::close(fd);
  if (!written) {
    ::unlink(tmp.c_str());
    return Status::Error("Soubor nelze zapsat: " + file.string() + " (" + why + ")");
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    const std::string err = ErrnoText();
    ::unlink(tmp.c_str());
    return Status::Error("Soubor nelze uložit: " + file.string() + " (" + err + ")");
  }
  return Status::Ok();
}

bool IsPlainName(std::string_view name) {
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
  if (year > 2107) year = 2107;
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
  tm.tm_sec = static_cast<int>(tod & 0x1F) * 2;
  tm.tm_isdst = -1;
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 59)
    return false;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  time = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t));
  return true;
}

}  // namespace mirvo::text

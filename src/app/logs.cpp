/*
 * Writes the program's diagnostic logs into files of the program folder. The Logs writers check
 * their switches and put a stamp line before the entry text. They resolve the target path and pass
 * the lines to WriteLines, which applies the NotLogWrite gate, picks the file mode by name and
 * calls AppendWithLimit. On the way, DiskBytes masks secrets, turns line ends into CR LF and
 * converts the text to Windows-1250. AppendWithLimit appends below a size limit and otherwise
 * truncates, so a log starts over once it reaches its limit. The switches and the HTTPS-log
 * callback are shared by all writers and read at every call.
 */
#include "app/logs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "app/masking.h"
#include "text/ascii.h"
#include "text/cp1250.h"

namespace mirvo::app {
namespace {

// Bare LF line ends of texts built inside the program become CR LF on disk; CR LF and a lone CR
// (the old message texts' break) are written as they are.
std::string ToDiskLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR is added only before an LF without one: "a\nb" becomes "a\r\nb", while "a\r\nb" and
    // "a\rb" pass unchanged.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The bytes of a run of lines on disk: masked, Windows-1250, every line ended by CR LF.
std::string DiskBytes(const std::vector<std::string>& lines) {
  // Each line is masked first, then its inner breaks are normalised and CR LF appended; the whole
  // run is converted to Windows-1250 once at the end.
  std::string utf8;
  for (const std::string& line : lines) {
    utf8 += ToDiskLineEnds(MaskSecrets(line));
    utf8 += "\r\n";
  }
  return text::Utf8ToCp1250(utf8);
}

std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

// The text lines of a command text: CR LF, CR and LF all end a line; a final break does not make
// an empty last line.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // Each break closes the current line even when it is empty, so "a\n\nb" gives "a", "" and
      // "b"; CR followed by LF counts as one break.
      lines.push_back(std::move(current));
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  // Text after the last break is kept only when not empty: "a\r\n" gives just "a", and an empty
  // text gives no lines.
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

Status WriteAll(int fd, std::string_view bytes) {
  // write may take fewer bytes than asked; the loop drops what was written and sends the rest, and
  // a call interrupted by a signal (EINTR) is repeated.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Status::Error(ErrnoText(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return Status::Ok();
}

}  // namespace

std::string ProgramLogNameFor(const fs::path& executable) {
  // Only the last component's stem is used: "/opt/mirvo/Mirvo.exe" gives "Mirvo.log"; a path
  // without a file name falls back to "mirvo.log".
  std::string stem = executable.filename().stem().string();
  if (stem.empty()) stem = "mirvo";
  return stem + ".log";
}

std::string ExceptionStamp(const LocalDateTime& moment) {
  return FormatDateTimeText(moment);
}

bool LogHoldsSecrets(const fs::path& file, std::string_view program_log_name) {
  const std::string name = file.filename().string();
  // Only the bare file name is compared, ignoring ASCII case, against both HTTPS log names
  // (whichever is set at the moment) and the program log name.
  return text::EqualsIgnoringAsciiCase(name, kHttpsCommandLogName) ||
         text::EqualsIgnoringAsciiCase(name, kEarlyHttpsCommandLogName) ||
         text::EqualsIgnoringAsciiCase(name, program_log_name);
}

Status AppendWithLimit(const fs::path& file, std::string_view bytes, std::uintmax_t limit,
                       unsigned mode) {
  struct stat st {};
  // A failed stat counts as a missing file, which is then created. With limit 0 no size is below
  // it, so the file is always truncated; the picture lists and decrypted dumps rely on that to
  // replace the file on every write.
  const bool exists = ::stat(file.c_str(), &st) == 0;
  const bool append = exists && static_cast<std::uintmax_t>(st.st_size) < limit;
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC);
  // The mode given to open only applies when the file is created, narrowed further by the process
  // umask; an existing file keeps its mode, hence the fchmod below.
  const int fd = ::open(file.c_str(), flags, static_cast<mode_t>(mode));
  if (fd < 0)
    return Status::Error("Do souboru " + file.string() + " nelze zapisovat: " + ErrnoText(errno));
  // A secret-bearing log made earlier with a looser mode is narrowed on its next write.
  if (exists && (mode & 077) == 0 && (st.st_mode & 077) != 0) {
    if (::fchmod(fd, mode & 0777) != 0) {
      // The entry is still written; the mode is narrowed on a later write.
    }
  }
  Status written = WriteAll(fd, bytes);
  // A close failure is reported only when the write itself succeeded, so the first error is the
  // one returned.
  if (::close(fd) != 0 && written.ok()) written = Status::Error(ErrnoText(errno));
  if (!written.ok())
    return Status::Error("Do souboru " + file.string() + " nelze zapisovat: " + written.message());
  return Status::Ok();
}

Logs::Logs(fs::path program_folder, std::string program_log_name, Clock clock)
    : folder_(std::move(program_folder)),
      program_log_name_(std::move(program_log_name)),
      clock_(std::move(clock)) {}

bool Logs::HttpsLogSwitch() const {
  try {
    // No callback, or one that throws, reads as off; the callback is asked anew on every call.
    return https_log_switch_ && https_log_switch_();
  } catch (...) {
    return false;
  }
}

LocalDateTime Logs::Now() const {
  return clock_ ? clock_() : LocalNow();
}

fs::path Logs::Resolve(const fs::path& file, std::string_view default_name) const {
  // With sql_err.log as default: an empty path gives folder/sql_err.log, "x.log" gives
  // folder/x.log, and an absolute path is used as it is.
  if (file.empty()) return folder_ / default_name;
  if (file.is_relative()) return folder_ / file;
  return file;
}

void Logs::ApplicationEvents1Exception(std::string_view message) noexcept {
  try {
    // Written whatever the diagnostic and NotLogWrite switches say, with mode 0644; the Status is
    // dropped as there is nowhere left to report it.
    const std::string line = ExceptionStamp(Now()) + "\t" + std::string(message);
    (void)AppendWithLimit(ExceptionLogPath(), DiskBytes({line}), kExceptionLogLimit, 0644);
  } catch (...) {
    // The exception handler is the last stop: a failure here is dropped.
  }
}

void Logs::ApplicationEvents1Exception(const std::exception& error) noexcept {
  ApplicationEvents1Exception(std::string_view(error.what()));
}

Status Logs::WriteLines(const std::vector<std::string>& lines, const fs::path& file) {
  if (!WritesAllowed()) return Status::Ok();
  const unsigned mode = LogHoldsSecrets(file, program_log_name_) ? 0600 : 0644;
  return AppendWithLimit(file, DiskBytes(lines), kLogLimit, mode);
}

Status Logs::WriteLogEntry(std::string_view text, const fs::path& file, std::string_view pattern) {
  // Returns before reading the clock or touching any file.
  if (text.empty()) return Status::Ok();
  try {
    return WriteLines({FormatDateTime(pattern, Now()), std::string(), std::string(text)},
                      Resolve(file, kErrorLogName));
  } catch (const std::exception& e) {
    return Status::Error(e.what());
  }
}

Status Logs::WriteLogBlock(std::vector<std::string>& lines, const fs::path& file,
                           std::string_view pattern) {
  try {
    // The caller's vector gains the stamp line and the trailing empty line before the gate in
    // WriteLines is checked, so it changes even when nothing is written.
    lines.insert(lines.begin(), FormatDateTime(pattern, Now()));
    lines.emplace_back();
    return WriteLines(lines, Resolve(file, kErrorLogName));
  } catch (const std::exception& e) {
    return Status::Error(e.what());
  }
}

Status Logs::LogNote(const fs::path& file, std::string_view text) {
  try {
    const fs::path target = file.empty() ? ProgramLogPath() : file;
    if (text.empty()) return Status::Ok();
    // The text carries its own entry stamp and WriteLogEntry adds a stamp line above it, so a note
    // appears as the stamp, an empty line, then the stamp and the text.
    const std::string stamped = FormatDateTime(kEntryStamp, Now()) + " " + std::string(text);
    return WriteLogEntry(stamped, target, kEntryStamp);
  } catch (const std::exception& e) {
    return Status::Error(e.what());
  }
}

Status Logs::LogDiagnosticNote(std::string_view text) {
  if (!diagnostic_) return Status::Ok();
  return LogNote({}, text);
}

Status Logs::TraceStep(std::string_view text) {
  if (!time_measurement_) return Status::Ok();
  return LogNote(TimeLogPath(), text);
}

Status Logs::LogCommandList(std::vector<std::string>& lines, const fs::path& file) {
  if (!CommandLogOn()) return Status::Ok();
  return WriteLogBlock(lines, file.empty() ? HttpsLogPath() : file, kEntryStamp);
}

Status Logs::LogCommandText(std::string_view text) {
  if (!CommandLogOn()) return Status::Ok();
  try {
    // An empty text gives no lines and reaches LogNote, which writes nothing; one line, with or
    // without a final break, becomes a note; two or more become a stamped block.
    std::vector<std::string> lines = SplitLines(text);
    if (lines.size() < 2) return LogNote(HttpsLogPath(), text);
    return LogCommandList(lines);
  } catch (const std::exception& e) {
    return Status::Error(e.what());
  }
}

Status Logs::LogError(std::string_view text) {
  return WriteLogEntry(text, {}, kErrorLogStamp);
}

bool Logs::RequestLogEnabled() const {
  // Unlike CommandLogOn, this gate also honours NotLogWrite outside diagnostic mode;
  // WriteRequestLog then still passes CommandLogOn and the WriteLines gate.
  return diagnostic_ || (HttpsLogSwitch() && !not_log_write_);
}

std::string Logs::RequestLogLine(std::string_view text) const {
  if (text.empty()) return std::string();
  return FormatDateTime(kRequestLogStamp, Now()) + " " + std::string(text);
}

Status Logs::WriteRequestLog(std::vector<std::string>& lines) {
  if (!RequestLogEnabled()) return Status::Ok();
  return LogCommandList(lines, ProgramLogPath());
}

Status Logs::WritePictureList(std::string_view name, const std::vector<std::string>& lines) {
  if (!diagnostic_) return Status::Ok();
  try {
    // A slash, "." and ".." are refused, so the list always lies directly in the program folder.
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
      return Status::Error("Neplatný název souboru: " + std::string(name));
    // Limit 0: every write starts the file anew.
    return AppendWithLimit(folder_ / std::string(name), DiskBytes(lines), 0, 0644);
  } catch (const std::exception& e) {
    return Status::Error(e.what());
  }
}

void Logs::DeleteStartupLogs() {
  std::error_code ec;
  // An iteration error ends the loop and removal errors are ignored, so a missing folder or a file
  // that cannot be removed passes without a report.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    bool match = false;
    for (std::string_view w : kStartupDeletedLogs) {
      match = match || text::EqualsIgnoringAsciiCase(name, w);
    }
    std::error_code kind_ec;
    // Only regular files are removed; a folder bearing one of these names stays.
    if (match && it->is_regular_file(kind_ec)) {
      std::error_code remove_ec;
      fs::remove(it->path(), remove_ec);
    }
  }
}

fs::path Logs::DumpFolder() const {
  // The folder in whatever spelling it already has ("Tmp", "tmp"), else created as "Tmp".
  std::error_code ec;
  // An existing directory of this name in any ASCII case is reused, so an existing "tmp" is not
  // joined by a second "Tmp".
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    if (text::EqualsIgnoringAsciiCase(it->path().filename().string(), kDumpFolderName) &&
        it->is_directory(kind_ec))
      return it->path();
  }
  const fs::path dump = folder_ / kDumpFolderName;
  // Permissions become owner-only only when this call created the folder; the path is returned
  // even when creation failed, and the later write reports the error.
  if (fs::create_directory(dump, ec)) fs::permissions(dump, fs::perms::owner_all, ec);
  return dump;
}

Status Logs::DumpDecryptedList(const fs::path& source, const std::vector<std::string>& lines) {
  if (!diagnostic_) return Status::Ok();
  try {
    const std::string name = "_tmpT_" + source.filename().string();
    // A source without a file name is refused; otherwise "list.dat" becomes Tmp/_tmpT_list.dat,
    // replaced on every write with mode 0600.
    if (source.filename().empty()) return Status::Error("Chybí název souboru.");
    return AppendWithLimit(DumpFolder() / name, DiskBytes(lines), 0, 0600);
  } catch (const std::exception& e) {
    return Status::Error(e.what());
  }
}

}  // namespace mirvo::app

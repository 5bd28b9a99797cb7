// The diagnostic logs: the exception log, the error log, step traces, diagnostic notes, the
// HTTPS command and request logs and the picture lists, with their size limits, switches and
// entry layouts. One instance per program, owned by the application and passed by reference.
//
// A log write never disturbs the operation it records: every writer catches its own failures and
// returns a Status that callers are free to ignore. Every text passes MaskSecrets on its way to
// disk, and the logs that can hold request parameters are created readable by the owner only.
// Files are Windows-1250 text with CR LF line ends; each write opens the file, writes one entry
// and closes it again, so that a crash loses at most the entry being written.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/regional.h"
#include "text/result.h"

namespace mirvo::app {

namespace fs = std::filesystem;

// --- Names, stamps and limits ----------------------------------------------------------------
inline constexpr std::string_view kExceptionLogName = "MirvoError.log";
// The exception log's text for a failure that carries no message of its own.
inline constexpr std::string_view kUnknownException = "neznámá výjimka";
inline constexpr std::string_view kErrorLogName = "sql_err.log";
inline constexpr std::string_view kTimeLogName = "MereniCasu.log";
inline constexpr std::string_view kHttpsCommandLogName = "Mirvo_https.log";
// The command log's name until start-up sets the one above.
inline constexpr std::string_view kEarlyHttpsCommandLogName = "Https.log";
inline constexpr std::string_view kPictureListLogName = "ImgDown.log";
inline constexpr std::string_view kPictureBothListLogName = "seznam_oboji.log";
// Deleted at start when the supplier sets `StartMazatLog`.
inline constexpr std::array<std::string_view, 7> kStartupDeletedLogs = {
    "https.log", "Mirvo_https.log", "sql_err.log",   "mirvo.log",
    "chyby.log", "last_err.log",    "MereniCasu.log"};
// Diagnostic dumps of decrypted files go into this folder of the program folder, nowhere else.
inline constexpr std::string_view kDumpFolderName = "Tmp";

inline constexpr std::string_view kEntryStamp = "dd.mm. hh:nn:ss:zzzz";
inline constexpr std::string_view kErrorLogStamp = "dddd, d. mmmm yyyy, hh:mm";
inline constexpr std::string_view kRequestLogStamp = "dd.mm. hh:nn:ss";

inline constexpr std::uintmax_t kExceptionLogLimit = 1'000'000;
inline constexpr std::uintmax_t kLogLimit = 500'000;

// The moment a stamp shows; tests give a fixed one.
using Clock = std::function<LocalDateTime()>;

// The program log of an executable: its file name without the extension, then ".log".
std::string ProgramLogNameFor(const fs::path& executable);

// The exception-log stamp: short date, a space and the long time; the time is left out at
// exactly midnight ("3.2.2020 14:05:09", "3.2.2020").
std::string ExceptionStamp(const LocalDateTime& moment);

class Logs {
 public:
  // `program_log_name` is the bare file name of the program log (ProgramLogNameFor). Without a
  // clock, the local wall-clock time is used.
  Logs(fs::path program_folder, std::string program_log_name, Clock clock = {});

  // --- Switches ------------------------------------------------------------------------------
  // `Vyvoj`: diagnostic mode; every log is written whatever `NotLogWrite` says.
  void SetDiagnostic(bool on) { diagnostic_ = on; }
  bool Diagnostic() const { return diagnostic_; }
  // `MereniCasu`: step traces.
  void SetTimeMeasurement(bool on) { time_measurement_ = on; }
  bool TimeMeasurement() const { return time_measurement_; }
  // `NotLogWrite`: off until the first price-list load, then as the last load's configuration.
  void SetNotLogWrite(bool on) { not_log_write_ = on; }
  bool NotLogWrite() const { return not_log_write_; }
  // `VypisHttpsLog` is read at every write, from the configuration in force at that moment.
  void SetHttpsLogSwitch(std::function<bool()> read) { https_log_switch_ = std::move(read); }
  bool HttpsLogSwitch() const;
  // The HTTPS command log's file name ("Https.log" until start-up sets "Mirvo_https.log").
  void SetHttpsLogName(std::string name) { https_log_name_ = std::move(name); }

  const fs::path& ProgramFolder() const { return folder_; }
  fs::path ProgramLogPath() const { return folder_ / program_log_name_; }
  fs::path HttpsLogPath() const { return folder_ / https_log_name_; }
  fs::path ErrorLogPath() const { return folder_ / kErrorLogName; }
  fs::path ExceptionLogPath() const { return folder_ / kExceptionLogName; }
  fs::path TimeLogPath() const { return folder_ / kTimeLogName; }
  LocalDateTime Now() const;

  // --- Writers -------------------------------------------------------------------------------
  // The application-wide exception handler: one line "stamp TAB message" in MirvoError.log
  // (limit 1,000,000 bytes), written whatever the switches say. Shows nothing, never fails.
  void ApplicationEvents1Exception(std::string_view message) noexcept;
  void ApplicationEvents1Exception(const std::exception& error) noexcept;

  // Three lines: the moment in `pattern`, an empty line, the text (its own line breaks kept).
  // An empty text writes nothing and touches no file. An empty `file` means sql_err.log; a
  // relative one lies in the program folder. Written unless `NotLogWrite` is on outside
  // diagnostic mode; limit 500,000 bytes.
  Status WriteLogEntry(std::string_view text, const fs::path& file, std::string_view pattern);
  // The moment in `pattern` is inserted as the list's first line and an empty line appended;
  // the caller's list keeps both. Then written as WriteLogEntry writes its lines.
  Status WriteLogBlock(std::vector<std::string>& lines, const fs::path& file,
                       std::string_view pattern);
  // A text that is not empty is prefixed with the entry stamp and a space, then written with
  // WriteLogEntry in the entry stamp. An empty `file` means the program log.
  Status LogNote(const fs::path& file, std::string_view text);
  // The program log's note, written only in diagnostic mode (the notes of the configuration
  // and the request channel).
  Status LogDiagnosticNote(std::string_view text);
  // A step trace in MereniCasu.log when time measurement is on.
  Status TraceStep(std::string_view text);
  // In diagnostic mode or with `VypisHttpsLog`: WriteLogBlock in the entry stamp. An empty `file`
  // means the HTTPS command log.
  Status LogCommandList(std::vector<std::string>& lines, const fs::path& file = {});
  // In diagnostic mode or with `VypisHttpsLog`: a text of fewer than two lines as a note in the
  // HTTPS command log, a longer one as a command list.
  Status LogCommandText(std::string_view text);
  // An error-log entry: WriteLogEntry(text, sql_err.log, "dddd, d. mmmm yyyy, hh:mm").
  Status LogError(std::string_view text);

  // The request log of the HTTPS channel: whether it is written (diagnostic mode, or
  // `VypisHttpsLog` with `NotLogWrite` off), how one of its lines looks ("dd.mm. hh:nn:ss" + " " +
  // text; an empty text gives an empty line), and writing the collected lines to the program log.
  bool RequestLogEnabled() const;
  std::string RequestLogLine(std::string_view text) const;
  Status WriteRequestLog(std::vector<std::string>& lines);

  // The picture lists of the picture download: diagnostic mode only; every write replaces the
  // file. `name` is a plain file name in the program folder.
  Status WritePictureList(std::string_view name, const std::vector<std::string>& lines);

  // --- Start-up and dumps --------------------------------------------------------------------
  // `StartMazatLog`: deletes the seven log names from the program folder (any spelling).
  void DeleteStartupLogs();
  // Tmp/ of the program folder, created when missing (owner-only).
  fs::path DumpFolder() const;
  // A diagnostic copy of a decrypted list, masked, in the dump folder, owner-only. Nothing
  // outside diagnostic mode. `source` gives the copy's name ("_tmpT_" + its file name).
  Status DumpDecryptedList(const fs::path& source, const std::vector<std::string>& lines);

 private:
  bool WritesAllowed() const { return !not_log_write_ || diagnostic_; }
  bool CommandLogOn() const { return diagnostic_ || HttpsLogSwitch(); }
  fs::path Resolve(const fs::path& file, std::string_view default_name) const;
  // Step 3 of WriteLogEntry: the gate, the size limit and the write.
  Status WriteLines(const std::vector<std::string>& lines, const fs::path& file);

  fs::path folder_;
  std::string program_log_name_;
  std::string https_log_name_{kEarlyHttpsCommandLogName};
  Clock clock_;
  bool diagnostic_ = false;
  bool time_measurement_ = false;
  bool not_log_write_ = false;
  std::function<bool()> https_log_switch_;
};

// Whether a log of this name can hold secrets (the HTTPS logs and the program log): such files
// are created, and kept, with mode 0600.
bool LogHoldsSecrets(const fs::path& file, std::string_view program_log_name);

// Appends `bytes` to `file` when it exists and is smaller than `limit`, else creates it anew with
// only `bytes`. The size comes from the directory entry, without opening the file.
Status AppendWithLimit(const fs::path& file, std::string_view bytes, std::uintmax_t limit,
                       unsigned mode);

}  // namespace mirvo::app

// Whole-file reading, safe replacement of files and the guard that every name coming from data,
// a pack, the configuration or the server passes before it touches the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.h"

namespace mirvo::text {

namespace fs = std::filesystem;

// The whole file as bytes.
Result<std::string> ReadWholeFile(const fs::path& file);

// How a finished file reaches the disk before it replaces the old one.
enum class Durability {
  Flushed,  // the file's bytes and the rename are on the disk when Commit returns
  Unflushed,  // left to the system: for files that can always be made again (demo pictures)
};

// What Commit does when the target exists by then.
enum class IfTargetExists {
  Replace,  // the new file takes its place
  Fail,     // the target stays as it is and Commit fails (also against a writer racing this one)
};

// The one way a file is replaced: the new content goes into a temporary file beside the target
// (same folder, so the rename is atomic), which is renamed over the target only by Commit. Until
// then the old file stays as it was; a writer dropped without Commit removes its temporary file,
// so a half-written file never replaces a good one and none is left behind.
class AtomicFile {
 public:
  // `mode` for the new file; nullopt: the mode of the file it replaces, or 0644 for a new one.
  // The temporary file is named "." + the target's name + ".tmp-XXXXXX", or `temporary_prefix` +
  // "XXXXXX" when one is given (a short name that the caller's own name guard can recognise).
  static Result<AtomicFile> Begin(const fs::path& target, std::optional<unsigned> mode = {},
                                  std::string_view temporary_prefix = {});
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&& other) noexcept;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  Status Write(std::string_view bytes);
  // Discards what was written so far (a new attempt starts from nothing).
  Status Restart();
  uint64_t Written() const { return written_; }
  const fs::path& Target() const { return target_; }
  // Where the content is written until Commit.
  const fs::path& Temporary() const { return temporary_; }
  // The modification time the file will have (set on the temporary file, before the rename).
  Status SetModificationTime(fs::file_time_type time);
  // Flushes (as asked), closes and renames the temporary file over the target.
  Status Commit(Durability durability = Durability::Flushed,
                IfTargetExists if_exists = IfTargetExists::Replace);
  // Closes and removes the temporary file now, leaving the target as it was (the destructor
  // does the same for a file never committed).
  void Discard() noexcept;

 private:
  AtomicFile(fs::path target, fs::path temporary, int fd)
      : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

  fs::path target_;
  fs::path temporary_;
  int fd_ = -1;
  uint64_t written_ = 0;
  uint64_t write_back_started_ = 0;  // the part whose write-back to the disk has begun
};

// Renames a file inside the same file system; with IfTargetExists::Fail an existing target is
// never replaced (the check and the rename are one step). Flushed: the folders of both names are
// synced, so the rename is on the disk when this returns.
Status RenameFile(const fs::path& from, const fs::path& to, IfTargetExists if_exists,
                  Durability durability = Durability::Flushed);

// The whole file at once through AtomicFile; `mode` applies to the new file (0600 for files that
// hold secrets).
Status WriteFileAtomic(const fs::path& file, std::string_view bytes, unsigned mode = 0644);

// A plain file name: not empty, no '/' or '\', not "." or "..", no NUL, not absolute.
bool IsPlainName(std::string_view name);

// dir / name when name is plain; an error otherwise.
Result<fs::path> PlainNameInside(const fs::path& dir, std::string_view name);

// Modification time as a DOS packed date-time (date in the high word, time in the low word,
// two-second resolution), in local time; and back.
uint32_t ToDosDateTime(fs::file_time_type time);
bool FromDosDateTime(uint32_t dos, fs::file_time_type& time);

}  // namespace mirvo::text

// The server's file area: the folder tree that upload, download, rename and delete act on.
// Remote names use "/" (a "\" is read as "/"); a leading "/" means the area's root. Every name is
// confined to the area: no "..", no drive or network names, no control characters, no way out
// through a symbolic link. Folders are matched without regard to case, as the supplier's names are
// spelled either way. Uploads arrive in a temporary file beside their target whose name no command
// can reach, and become visible only complete and on the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/files.h"
#include "text/result.h"

namespace mirvo::supplier {

namespace fs = std::filesystem;

// Why a file command failed; the HTTP layer turns these into status values.
enum class AreaError { None, BadName, NotFound, Exists, Io };

struct AreaResult {
  AreaError error = AreaError::None;
  std::string message;
  // An upload that found the very same bytes under its name: nothing changed (a retry whose
  // first answer was lost).
  bool same_as_before = false;
  bool ok() const { return error == AreaError::None; }
};

// Whether an upload or a rename may take the place of a file that is there already; the folder's
// rights decide it.
using text::IfTargetExists;

// Temporary upload files start with this (compared without regard to case, like every name); the
// name guard refuses it, so no command sees a file before it is complete.
inline constexpr std::string_view kUploadTempPrefix = ".mirvo~";

// An open file of the area, closed with the object.
class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(OpenFile&& other) noexcept : fd_(other.Release()) {}
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

struct DownloadedFile {
  OpenFile file;  // read from its start
  uint64_t size = 0;
  uint32_t dos_time = 0;
};

// One upload on its way in: bytes go to the temporary file, Commit puts it in place.
class AreaUpload {
 public:
  AreaUpload(text::AtomicFile file, std::string name)
      : file_(std::move(file)), name_(std::move(name)) {}
  Status Write(std::string_view bytes) { return file_.Write(bytes); }
  uint64_t Written() const { return file_.Written(); }
  // `dos_time` <= 0 keeps the time of writing, a value that is not a valid DOS date-time is
  // ignored likewise. The file and its folder are flushed before this returns.
  AreaResult Commit(int64_t dos_time, IfTargetExists if_exists);

 private:
  text::AtomicFile file_;
  std::string name_;  // the remote name, for messages
};

class FileArea {
 public:
  explicit FileArea(fs::path root);

  const fs::path& root() const { return root_; }

  // Removes the temporary files that an interrupted run left behind (the whole area is walked
  // once); the number removed.
  size_t RemoveLeftovers();

  // Makes the folders of the name and the temporary file of its upload (into `out`).
  AreaResult BeginUpload(std::string_view name, std::optional<AreaUpload>& out);
  // An upload whose bytes are at hand (tests and small files).
  AreaResult Upload(std::string_view name, std::string_view bytes, int64_t dos_time,
                    IfTargetExists if_exists);
  AreaResult Download(std::string_view name, DownloadedFile& out);
  AreaResult Rename(std::string_view from, std::string_view to, IfTargetExists if_exists);
  AreaResult Delete(std::string_view name);

  // The path a remote name stands for, when it is a valid name inside the area (the file need
  // not exist). Exposed for tests.
  Result<fs::path> Resolve(std::string_view name) const;

 private:
  fs::path root_;
};

}  // namespace mirvo::supplier

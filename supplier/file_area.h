// The server's file area: the folder tree that upload, download, rename and delete act on.
// Remote names use "/" (a "\" is read as "/"); a leading "/" means the area's root. Every name is
// confined to the area: no "..", no drive or network names, no way out through a symbolic link.
// Folders are matched without regard to case, as the supplier's names are spelled either way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "text/result.h"

namespace mirvo::supplier {

namespace fs = std::filesystem;

// Why a file command failed; the HTTP layer turns these into status values.
enum class AreaError { None, BadName, NotFound, Exists, Io };

struct AreaResult {
  AreaError error = AreaError::None;
  std::string message;
  bool ok() const { return error == AreaError::None; }
};

struct DownloadedFile {
  std::string bytes;
  uint32_t dos_time = 0;
};

class FileArea {
 public:
  explicit FileArea(fs::path root);

  const fs::path& root() const { return root_; }

  // Stores the bytes through a temporary file and a rename; `dos_time` <= 0 keeps the time of
  // writing, a value that is not a valid DOS date-time is ignored likewise. Without
  // `may_replace`, an existing name is refused (Exists) and left as it is; so is Rename's target.
  AreaResult Upload(std::string_view name, std::string_view bytes, int64_t dos_time,
                    bool may_replace = true);
  AreaResult Download(std::string_view name, DownloadedFile& out);
  AreaResult Rename(std::string_view from, std::string_view to, bool may_replace = true);
  AreaResult Delete(std::string_view name);

  // The path a remote name stands for, when it is a valid name inside the area (the file need
  // not exist). Exposed for tests.
  Result<fs::path> Resolve(std::string_view name) const;

 private:
  fs::path root_;
};

}  // namespace mirvo::supplier

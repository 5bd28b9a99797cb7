// Whole-file reading, safe replacement of files and the guard that every name coming from data,
// a pack, the configuration or the server passes before it touches the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "text/result.h"

namespace mirvo::text {

namespace fs = std::filesystem;

// The whole file as bytes.
Result<std::string> ReadWholeFile(const fs::path& file);

// Writes the bytes to a temporary file beside the target, flushes it to disk and renames it over
// the target, so that a half-written file never replaces a good one. `mode` applies to a newly
// created file (0600 for files that hold secrets).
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

// Multi-file packs: the payload of a plain-variant container holding several files.
//   4 bytes   directory length D, signed 32-bit little-endian
//   D bytes   directory, one Windows-1250 line per member ending in CR LF:
//             name 0xB6 size 0xB6 DOS-date-time, or the bare name for an empty member
//   ...       the members' bytes in directory order
// Parsing works on bytes alone so that it can be checked (and fuzzed) without touching files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace mirvo::securefile {

// A file going into a pack.
struct PackSource {
  std::string name;  // plain file name, UTF-8
  std::string bytes;
  uint32_t dos_time = 0;
};

// A member read from a pack; `bytes` points into the parsed payload.
struct PackMember {
  std::string name;  // UTF-8 form of the Windows-1250 name
  std::string_view bytes;
  std::optional<uint32_t> dos_time;  // absent for empty members and unreadable dates
};

// The pack payload (not yet sealed). An error for a name that is not a plain name or cannot be
// written in Windows-1250 or in a directory line. `spare` bytes of capacity are left for the
// trailer.
Result<std::string> BuildPackPayload(const std::vector<PackSource>& sources, size_t spare = 0);

// Checks the whole directory before anything is used: D inside the payload, every name a plain
// name, every size a non-negative number, and all sizes together within the bytes present.
Result<std::vector<PackMember>> ParsePackPayload(std::string_view payload);

// Writes the members into `folder` (which must exist), all or nothing: files that get replaced
// are kept aside until every member is written; on a failure the new files are removed and the
// old ones put back. A name that occurs twice is written once, with the last member's bytes.
Status WritePackMembers(const std::vector<PackMember>& members,
                        const std::filesystem::path& folder);

}  // namespace mirvo::securefile

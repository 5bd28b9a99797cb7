// The compressed variant's payload: one zlib stream (level 6, window 15, memory level 8, default
// strategy) of the 4-byte little-endian content length followed by the content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/result.h"

namespace mirvo::securefile::detail {

// `spare` bytes of capacity are kept free after the stream, so that the digest trailer can be
// appended without moving the payload.
Result<std::string> CompressPayload(std::string_view content, size_t spare = 0);

// Reads the length first and checks it against what the stream could possibly hold; the output
// grows as data really arrives, so a lying length costs nothing. Errors are short lowercase
// reasons for the caller to put into its message.
Result<std::string> DecompressPayload(std::string_view payload);

}  // namespace mirvo::securefile::detail

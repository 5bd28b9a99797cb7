#include "securefile/zlib_payload.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace mirvo::securefile::detail {
namespace {

// zlib counts in uInt; larger buffers go through in slices of this size.
constexpr size_t kSlice = size_t{1} << 30;

// Deflate cannot expand data by more than about 1032:1, so no honest stream of n bytes inflates
// to more than this.
constexpr uint64_t kMaxInflateRatio = 1032;

// The first allocation for the content; beyond it the buffer doubles as data arrives.
constexpr size_t kFirstGuessRatio = 16;
constexpr size_t kFirstGuessMinimum = 64 * 1024;

const char* const kDamaged = "komprimovaná data jsou poškozena";

struct DeflateStream {
  z_stream z{};
  bool ready = false;
  ~DeflateStream() {
    if (ready) deflateEnd(&z);
  }
};

struct InflateStream {
  z_stream z{};
  bool ready = false;
  ~InflateStream() {
    if (ready) inflateEnd(&z);
  }
};

uInt SliceOf(size_t n) {
  return static_cast<uInt>(std::min(n, kSlice));
}

// Feeds all of `input` to deflate; with Z_FINISH runs until the stream end.
bool DeflateAll(z_stream& z, std::string& out, size_t& used, std::string_view input, int flush) {
  size_t in_pos = 0;
  for (;;) {
    if (used == out.size()) out.resize(out.size() + out.size() / 2 + 64);
    const uInt in_slice = SliceOf(input.size() - in_pos);
    const bool last_slice = in_pos + in_slice == input.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + in_pos));
    z.avail_in = in_slice;
    z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    z.avail_out = SliceOf(out.size() - used);
    const uInt out_before = z.avail_out;
    const int rc = deflate(&z, last_slice ? flush : Z_NO_FLUSH);
    in_pos += in_slice - z.avail_in;
    used += out_before - z.avail_out;
    if (rc == Z_STREAM_END) return true;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
    if (flush != Z_FINISH && in_pos == input.size() && z.avail_out != 0) return true;
  }
}

}  // namespace

Result<std::string> CompressPayload(std::string_view content, size_t spare) {
  if (content.size() > std::numeric_limits<uint32_t>::max())
    return Result<std::string>::Error("Obsah je příliš velký pro komprimovaný soubor.");
  const auto length = static_cast<uint32_t>(content.size());
  const char header[4] = {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                          static_cast<char>((length >> 16) & 0xFF),
                          static_cast<char>((length >> 24) & 0xFF)};

  DeflateStream s;
  if (deflateInit2(&s.z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return Result<std::string>::Error("Nelze spustit kompresi dat.");
  s.ready = true;

  // deflateBound is a true upper bound for one finished stream, so the buffer is allocated once.
  std::string out;
  out.resize(static_cast<size_t>(deflateBound(&s.z, static_cast<uLong>(content.size()) + 4)) +
             spare);
  size_t used = 0;
  // Two inputs to one stream give the same bytes as compressing the joined buffer in one call,
  // without copying the content behind the length.
  if (!DeflateAll(s.z, out, used, std::string_view(header, 4), Z_NO_FLUSH) ||
      !DeflateAll(s.z, out, used, content, Z_FINISH))
    return Result<std::string>::Error("Komprese dat selhala.");
  out.resize(used);
  return out;
}

Result<std::string> DecompressPayload(std::string_view payload) {
  auto damaged = [] { return Result<std::string>::Error(kDamaged); };
  InflateStream s;
  if (inflateInit2(&s.z, 15) != Z_OK) return Result<std::string>::Error("nelze spustit dekompresi");
  s.ready = true;

  size_t in_pos = 0;
  // Inflates into out[used..want) and stops when `want` bytes are there; false when the stream
  // is damaged or ends first.
  auto inflate_to = [&](char* out, size_t want) -> bool {
    size_t got = 0;
    while (got < want) {
      const uInt in_slice = SliceOf(payload.size() - in_pos);
      s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data() + in_pos));
      s.z.avail_in = in_slice;
      s.z.next_out = reinterpret_cast<Bytef*>(out + got);
      s.z.avail_out = SliceOf(want - got);
      const uInt out_before = s.z.avail_out;
      const int rc = inflate(&s.z, Z_NO_FLUSH);
      in_pos += in_slice - s.z.avail_in;
      got += out_before - s.z.avail_out;
      if (got == want) return true;
      if (rc == Z_STREAM_END) return false;  // ended short of the length it announced
      if (rc == Z_BUF_ERROR && in_pos == payload.size()) return false;  // truncated
      if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
    }
    return true;
  };

  unsigned char header[4];
  if (!inflate_to(reinterpret_cast<char*>(header), 4)) return damaged();
  const uint32_t length =
      static_cast<uint32_t>(header[0]) | (static_cast<uint32_t>(header[1]) << 8) |
      (static_cast<uint32_t>(header[2]) << 16) | (static_cast<uint32_t>(header[3]) << 24);
  if (length == 0) return std::string();
  if (uint64_t{length} + 4 > kMaxInflateRatio * payload.size())
    return Result<std::string>::Error("komprimovaná data udávají nemožnou délku obsahu");

  // Trust the length only as far as the input could honestly carry it; beyond the first guess
  // the buffer grows when the data is really there.
  std::string out;
  size_t capacity =
      std::min<size_t>(length, std::max(kFirstGuessMinimum, payload.size() * kFirstGuessRatio));
  out.resize(capacity);
  size_t used = 0;
  for (;;) {
    if (!inflate_to(out.data() + used, capacity - used)) return damaged();
    used = capacity;
    if (used == length) break;
    capacity = std::min<size_t>(length, capacity * 2);
    out.resize(capacity);
  }
  return out;
}

}  // namespace mirvo::securefile::detail

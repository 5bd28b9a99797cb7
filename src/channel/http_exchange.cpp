/*
 * Implements the two request bodies: StringBody copies out of a held string from a read position,
 * and FileBody reads a file through a binary stdio stream, sized once at open and closed by its
 * destructor.
 */
#include "channel/http_exchange.h"

#include <algorithm>
#include <cstring>

namespace mirvo::channel {

std::optional<size_t> StringBody::Read(char* buffer, size_t n) {
  const size_t take = std::min(n, bytes_.size() - pos_);
  std::memcpy(buffer, bytes_.data() + pos_, take);
  pos_ += take;
  return take;
}

Result<std::unique_ptr<FileBody>> FileBody::Open(const fs::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr)
    return Result<std::unique_ptr<FileBody>>::Error("Soubor nelze otevřít: " + file.string());
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  if (ec) {
    std::fclose(f);
    return Result<std::unique_ptr<FileBody>>::Error("Soubor nelze číst: " + file.string());
  }
  return std::unique_ptr<FileBody>(new FileBody(f, size));
}

FileBody::~FileBody() {
  std::fclose(file_);
}

std::optional<size_t> FileBody::Read(char* buffer, size_t n) {
  const size_t got = std::fread(buffer, 1, n, file_);
  // A short read at end of file is a normal end; only a short read with the stream's error flag
  // set gives nullopt.
  if (got < n && std::ferror(file_) != 0) return std::nullopt;
  return got;
}

bool FileBody::Rewind() {
  std::clearerr(file_);
  return std::fseek(file_, 0, SEEK_SET) == 0;
}

}  // namespace mirvo::channel

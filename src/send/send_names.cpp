/*
 * Builds the names an order file takes locally, on the server during upload, and in the archive.
 */
#include "send/send_names.h"

#include <cstdio>

#include "config/customer_profile.h"
#include "text/files.h"

namespace mirvo::send {

std::string SendFileName(const SendStamp& at, std::string_view letters,
                         std::string_view customer_id) {
  // Six zero-padded two-digit fields, year modulo 100 first, then the letters, the customer ID
  // made safe for a file name, and ".obj".
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", at.year % 100, at.month, at.day,
                at.hour, at.minute, at.second);
  return std::string(stamp) + std::string(letters) + config::SafeFileNamePart(customer_id) +
         ".obj";
}

std::string TemporaryRemoteName(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  // "x.obj" uploads as "x.$$$".
  const std::string_view stem = dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
  return std::string(stem) + ".$$$";
}

fs::path ArchivePath(const fs::path& folder, std::string_view order_code,
                     std::string_view own_name) {
  const std::string code = config::SafeFileNamePart(order_code);
  if (!code.empty()) {
    std::error_code ec;
    // Tries the code, then the code with A to Z appended, and takes the first free name; a
    // dangling link counts as taken. Otherwise the order keeps its own name.
    for (int suffix = -1; suffix < 26; ++suffix) {
      std::string name = code;
      if (suffix >= 0) name.push_back(static_cast<char>('A' + suffix));
      name += ".obj";
      if (!text::IsPlainName(name)) break;
      const fs::path path = folder / name;
      if (!fs::exists(fs::symlink_status(path, ec))) return path;
    }
  }
  return folder / std::string(own_name);
}

}  // namespace mirvo::send

// The names of a sent order: the file the order travels in, its temporary name on the server,
// and the name it is archived under in the local orders folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mirvo::send {

namespace fs = std::filesystem;

// The moment the user pressed send, as the file name shows it.
struct SendStamp {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// "yymmddhhmmss" + three letters + the customer's ID made safe for a file name + ".obj".
// `letters` are RandomUpperLetters(3) in the program; tests give their own.
std::string SendFileName(const SendStamp& at, std::string_view letters,
                         std::string_view customer_id);

// The server's temporary name of an upload: the same name with the extension ".$$$".
std::string TemporaryRemoteName(std::string_view file_name);

// Where a sent order is archived in `folder`: the customer's order code made safe + ".obj",
// with "A", "B", … "Z" put before ".obj" until the name is free; without a usable code (or when
// all 27 names are taken) the file's own name. A code is never used as a path.
fs::path ArchivePath(const fs::path& folder, std::string_view order_code,
                     std::string_view own_name);

}  // namespace mirvo::send

// The program's command line. Besides `--folder DIR` (the program folder), the program takes one
// optional argument:
//   "/DES…" (any case)  report design: reports open in the designer instead of the preview;
//   an existing file     an order file: it is copied over `mirvo.ord` and opened as the order;
//   anything else        when the executable is called "mirvo", the address of the HTTPS server
//                        (replacing the supplier's `HTTPSServer`, see config::CommandLineServer).
// An argument that names an existing file is always an order file and never a server address,
// even when it also begins with "/DES" (report design is switched on as well then). An existing
// folder is neither an order file nor a server address.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace mirvo::config {
class ProgramFolder;
}

namespace mirvo::app {

namespace fs = std::filesystem;

inline constexpr std::string_view kOpenOrderFileName = "mirvo.ord";

struct CommandLine {
  std::optional<fs::path> folder;             // `--folder DIR` or `--folder=DIR`
  std::optional<std::string> first_argument;  // the first other argument
};

// `arguments` without the program name. An empty `--folder=` or a `--folder` without a value is
// ignored.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Whether the argument names an existing regular file (an order file handed to the program).
bool NamesExistingFile(const std::optional<std::string>& argument);

// Copies the order file over `mirvo.ord` in the program folder (replacing it atomically). Copying
// a file onto itself does nothing.
Status CopyOrderFileArgument(const fs::path& order_file, const config::ProgramFolder& folder);

}  // namespace mirvo::app

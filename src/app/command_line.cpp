/*
 * Splits the arguments into the program folder and the first other argument, tells whether that
 * argument names a regular file, and copies such a file over the open order file in the program
 * folder.
 */
#include "app/command_line.h"

#include "config/program_folder.h"
#include "text/files.h"

namespace mirvo::app {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--folder") {
      if (i + 1 < arguments.size()) {
        if (!arguments[i + 1].empty()) line.folder = fs::path(arguments[i + 1]);
        ++i;
      }
      continue;
    }
    if (arg.rfind("--folder=", 0) == 0) {
      // Nine is the length of "--folder=", so "--folder=/x" keeps "/x" and a bare "--folder=" sets
      // nothing.
      if (arg.size() > 9) line.folder = fs::path(arg.substr(9));
      continue;
    }
    if (!line.first_argument) line.first_argument = arg;
  }
  return line;
}

bool NamesExistingFile(const std::optional<std::string>& argument) {
  if (!argument || argument->empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(fs::path(*argument), ec);
}

Status CopyOrderFileArgument(const fs::path& order_file, const config::ProgramFolder& folder) {
  auto target = folder.Resolve(kOpenOrderFileName);
  if (!target) return target.status();
  std::error_code ec;
  // When the target exists and is the same file as the argument, nothing is read or written.
  if (fs::exists(*target, ec) && fs::equivalent(order_file, *target, ec)) return Status::Ok();
  auto bytes = text::ReadWholeFile(order_file);
  if (!bytes) return bytes.status();
  return text::WriteFileAtomic(*target, *bytes);
}

}  // namespace mirvo::app

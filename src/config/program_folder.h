// The program folder: where the settings, the supplier's data, pictures and orders live. Every
// relative name the program or its data uses ("Data\z.dez", "data\cenyl.dez") is resolved here,
// case-insensitively against what exists, and never outside the folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "text/result.h"

namespace mirvo::config {

namespace fs = std::filesystem;

class ProgramFolder {
 public:
  // `--folder DIR` when given, else the environment's MIRVO_HOME when set and not empty, else
  // the executable's folder when it is writable, else $XDG_DATA_HOME/mirvo (~/.local/share/mirvo
  // without XDG_DATA_HOME). A folder named by the argument or MIRVO_HOME, and the XDG folder,
  // are created when missing. The result is absolute.
  static Result<ProgramFolder> Locate(const std::optional<fs::path>& folder_arg,
                                      const fs::path& executable_dir);
  // A folder chosen by the caller (tests, tools); made absolute, not created.
  explicit ProgramFolder(fs::path root);

  const fs::path& Root() const { return root_; }

  // The path of a relative name: "\" and "/" both separate components; each component is matched
  // against the existing entries without regard to case (an exact match first), and a component
  // that does not exist yet takes the canonical spelling `Data`, `Pic`, `Obj` or `Tmp` when it is
  // one of those, else the spelling given. An empty name gives the root. Absolute names, drive
  // letters and ".." components are refused with an error; "." components are skipped.
  Result<fs::path> Resolve(std::string_view relative) const;
  // Resolve, or an empty path when the name is refused (for callers that only test existence).
  fs::path ResolveOrEmpty(std::string_view relative) const;

  // Creates `Data`, `Pic` and `Obj` (single level) when no folder of that name exists in any
  // spelling. On the first failure returns "Nelze vytvořit adresář " + the full path and creates
  // no further folders.
  Status CreateStandardFolders() const;

 private:
  fs::path root_;
};

}  // namespace mirvo::config

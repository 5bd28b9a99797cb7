// The attachment menu of an item (`PrilohyBtn`): the files `SouboryData` lists for it, whether
// the local copy in the program folder's `Prilohy/` is current, and what choosing one does —
// open the local copy, or fetch the server's `Prilohy/` + name first (asking when a local copy
// exists but is older).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/price_list_loader.h"
#include "catalog/price_tables.h"
#include "config/program_folder.h"
#include "text/messages.h"
#include "text/user_prompts.h"

namespace mirvo::catalog {

namespace fs = std::filesystem;

struct AttachedFile {
  std::string caption;       // `nazev`
  std::string file;          // `ObrName`, a plain name
  uint32_t server_time = 0;  // `FILEAGE`
  fs::path local;            // the copy in `Prilohy/`
  int icon = 2;              // AttachmentIcon: 0 current, 1 older, 2 missing
};

// The files of item `ean` with the state of their local copies in `folder`. Entries whose file
// name is not a plain name are left out.
std::vector<AttachedFile> AttachedFilesOf(const PriceTables& tables, const PriceListState& state,
                                          std::string_view ean, const fs::path& folder);

// The program folder's `Prilohy/`, created when missing; nullopt after the error "Adresar " +
// the folder's path + " neexistuje a nejde vytvořit." (the path written with this system's
// separator).
std::optional<fs::path> AttachmentFolder(const config::ProgramFolder& program,
                                         const text::MessageCatalogue& messages,
                                         text::UserPrompts& prompts);

// How the menu reaches the server and the desktop.
struct AttachmentActions {
  // Fetches the server file `remote` into `local`, replacing it only when complete.
  std::function<bool(const std::string& remote, const fs::path& local)> download;
  // Opens a file with the program the desktop associates with it.
  std::function<bool(const fs::path& local)> open;
};

enum class AttachmentOutcome { Opened, Downloaded, Cancelled, Failed };

// Choosing an entry of the menu.
AttachmentOutcome OpenAttachment(const AttachedFile& file, const text::MessageCatalogue& messages,
                                 text::UserPrompts& prompts, const AttachmentActions& actions);

}  // namespace mirvo::catalog

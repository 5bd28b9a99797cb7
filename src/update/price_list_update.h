// The price-list update dialog's logic (`TAktualF`): the download button's steps (profile
// refresh, connection and customer checks, the password, the fetch of the pack and its install),
// loading a price list from a chosen ".cen" file through the same check-stage-swap install, and
// the texts of the progress panel. The dialog itself (src/ui) shows what the steps report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "text/result.h"
#include "update/profile_refresh.h"

namespace mirvo::channel {
struct TransferProgress;
}
namespace mirvo::text {
class MessageCatalogue;
class UserPrompts;
}  // namespace mirvo::text

namespace mirvo::update {

namespace fs = std::filesystem;

// The pack's download target in the program folder.
inline constexpr std::string_view kPackDownloadName = "d.rar";
// The file choice of `LoadBClick`.
inline constexpr std::string_view kPriceListFileFilter =
    "Soubory s ceníky (*.cen)|*.cen|Všechny soubory (*.*)|*.*";
// `PendingAction` 2: the downloaded pack did not install.
inline constexpr int kPendingCorruptedFile = 2;

struct UpdateParts {
  channel::HttpsChannel& channel;
  const securefile::SecureFiles& files;
  const config::ProgramFolder& folder;
  const config::SupplierConfig& supplier;
  const config::SettingsFile& settings;
  config::CustomerProfile& profile;
  const text::MessageCatalogue& messages;
  text::UserPrompts& prompts;
  double program_version = 0;  // the usage log's `Verze`
};

// What the dialog shows while the download button's steps run.
class UpdateView {
 public:
  virtual ~UpdateView() = default;
  // The progress panel's caption ("Zjišťuji informace o souboru...", "Stahuji ceník").
  virtual void ShowStatus(std::string_view text) = 0;
  // Step 4 of the fetch: the 300 ms progress timer runs from here until the download ends.
  virtual void DownloadStarting() {}
  virtual void DownloadEnded() {}
  // Step 7: the dialog hides while the pack is installed.
  virtual void Installing() {}
};

enum class DownloadOutcome {
  Installed,
  ConnectionError,   // the profile refresh never reached the server
  CustomerNotFound,  // no profile for this customer
  WrongPassword,
  Declined,     // no newer price list and the user did not want it anyway
  NotPrepared,  // the pack could not be downloaded ("Váš ceník dosud nebyl vytvořen.")
  Cancelled,
  Corrupted,  // downloaded but did not install: `PendingAction` 2
};

struct DownloadResult {
  DownloadOutcome outcome = DownloadOutcome::NotPrepared;
  bool update_result = false;  // `UpdateResult`
  int pending_action = 0;      // `PendingAction` the steps leave (2 for a corrupted pack)
  ProfileRefresh profile;
  std::string error;  // for the error log
};

// `StahnoutBClick` without the stock option: steps 1 to 7 and the fetch. `batch`: the dialog runs
// inside the batch (no question when nothing newer is there). Every message goes through the
// prompts; a successful install is the caller's to reload.
DownloadResult DownloadPriceList(const UpdateParts& parts, UpdateView& view, bool batch);

// `LoadBClick` after the file was chosen: the same check and install; "Chyba při načítání souboru
// s ceníkem." on failure. True when installed.
bool LoadPriceListFile(const UpdateParts& parts, const fs::path& file,
                       std::string* error = nullptr);

// Installs the pack at `pack` into the folder's `Data` (check, stage, swap).
Status InstallPriceListPack(const UpdateParts& parts, const fs::path& pack);

// The progress panel on the 300 ms timer: nothing while no byte has arrived.
struct ProgressTexts {
  bool shown = false;
  std::string time_text;   // "Čas stahování %s, zbývá %s"
  int percent = 0;         // the bar, rounded, 0 … 100
  std::string bytes_text;  // "Staženo %d %%  (%d bytů z %d)"
};
ProgressTexts DownloadProgressTexts(const text::MessageCatalogue& messages,
                                    const channel::TransferProgress& progress);

// Fills "%d" places with the numbers in order and turns "%%" into "%"; other text stays.
std::string FillPercentD(std::string_view text, std::initializer_list<uint64_t> numbers);

}  // namespace mirvo::update

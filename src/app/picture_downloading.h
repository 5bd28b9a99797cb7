// The picture download of the session (`ObrazkyA`, the batch update's picture step and
// `mirvoctl update --pictures`): the choice lists that the main window's radio group and the
// picture viewer write, what the dialog shows when it opens, the download itself, and the reload
// of the price list and the open order afterwards. Nothing here knows a widget.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pictures/candidates.h"
#include "pictures/download_choices.h"
#include "pictures/picture_download.h"

namespace mirvo::app {

namespace fs = std::filesystem;

class Session;

// What `TObrazkyF` shows when it opens (`FormCreate`).
struct PictureDialogSetup {
  bool quality_hidden = false;    // `SkrytCDKvalitu`: the quality panel is never shown
  int new_count = 0;              // `VsechnyR` " (%d)", enabled when > 0
  int selected_count = 0;         // `VybraneR` " (%d)", enabled when > 0
  bool selected_checked = false;  // `VsechnyR` disabled: `VybraneR` is checked
  // Both disabled: the warning (`NoNewPics1` CR `NoNewPics2`) shown outside the batch.
  std::string nothing_text;
};

// One download as the dialog, the batch or mirvoctl asks for it.
struct PictureRequest {
  bool selected = false;    // "Vybrané obrázky"; otherwise all new pictures
  bool low_quality = true;  // `LowQ`; forced with `SkrytCDKvalitu`
};

// What a headless download of all new pictures came to.
struct PictureDownloadResult {
  bool ok = false;
  int candidates = 0;
  int downloaded = 0;
  int not_delivered = 0;
  int refused = 0;
  std::string failure;  // Czech, for the user; empty when ok
};

// Progress of a headless download: "Stahuji obrázek %d/%d" and the item's name.
using PictureProgress =
    std::function<void(int count, int total, std::string_view caption, std::string_view name)>;

class PictureDownloading {
 public:
  explicit PictureDownloading(Session& session);
  PictureDownloading(const PictureDownloading&) = delete;
  PictureDownloading& operator=(const PictureDownloading&) = delete;

  // --- The choice lists -----------------------------------------------------------------------
  // Attachments present: the lists and the candidates are those of `ObrazkyData`.
  bool AttachmentMode() const;
  // The list of the current mode, read from its file the first time it is needed.
  pictures::DownloadChoices& Choices();
  // Start-up: a list left by an earlier run (`mirvo.dlp` or `mirvo.dld`).
  void LoadPictureDownloadList(const fs::path& list);

  // `StahnoutGB` for a price-list record (physical row of `Data`): 0 "Nestahovat", 1 low, 2 high.
  int ChoiceOfDataRow(uint32_t row);
  Status SetChoiceOfDataRow(uint32_t row, int choice);
  // The same for an item known by its code (an order line): its picture name by the naming rule.
  int ChoiceOfItem(std::string_view code);
  Status SetChoiceOfItem(std::string_view code, bool reward, std::string_view obr_name, int choice);
  // `StahnoutGB` for an `ObrazkyData` record, by its `ObrName`.
  int ChoiceOfAttachment(std::string_view obr_name);
  Status SetChoiceOfAttachment(std::string_view obr_name, int choice);

  // `StahnoutGB` of the picture panel and the viewer: the item `code` showing `picture` (its own
  // picture file, or in attachment mode the `ObrName` of an `ObrazkyData` record).
  int ChoiceOfPicture(std::string_view code, std::string_view picture);
  Status SetChoiceOfPicture(std::string_view code, std::string_view picture, int choice);

  // --- The dialog -----------------------------------------------------------------------------
  // `FormCreate`: the candidates (errors to the error log with "Err1"/"Err2"/"Err3"), the counts,
  // and in diagnostic mode the candidate list shown and "seznam_oboji.log".
  PictureDialogSetup Prepare();
  const pictures::CandidateList& candidates() const { return candidates_; }
  // `StahnoutBClick` → `DownloadPictures`. `started` and `process_events` may be empty.
  pictures::DownloadOutcome Download(const PictureRequest& request,
                                     const PictureProgress& started = {},
                                     std::function<void()> process_events = {});
  // "Zrušit" during the download.
  void CancelDownload();
  bool Downloading() const { return downloader_ != nullptr; }
  // `CasTimerTimer`: the channel's times recomputed and the texts of the labels.
  pictures::ProgressTexts ProgressTick();
  // After the dialog: the side tables and the price list reloaded and the open order checked
  // against them; then `after_reload` (the batch update goes on).
  void ReloadAfterDownload();
  void SetAfterReload(std::function<void()> after) { after_reload_ = std::move(after); }
  // Called with each picture that arrived (the catalogue view makes its thumbnail).
  void SetThumbnailHook(std::function<void(const fs::path&)> hook) { thumbnail_ = std::move(hook); }

  // --- Headless -------------------------------------------------------------------------------
  // All new pictures at once (mirvoctl), with the reload afterwards.
  PictureDownloadResult DownloadAllNew(bool low_quality, const PictureProgress& progress = {});

 private:
  pictures::DownloadChoices& ListOf(pictures::ListMode mode);
  void AddVariantEntries(pictures::DownloadChoices& list);
  std::unordered_map<std::string, std::string> ItemNames();
  std::string Text(std::string_view key, std::string_view czech) const;

  Session& session_;
  std::unique_ptr<pictures::DownloadChoices> item_list_;
  std::unique_ptr<pictures::DownloadChoices> attachment_list_;
  pictures::CandidateList candidates_;
  bool prepared_ = false;
  std::unique_ptr<pictures::PictureDownloader> downloader_;
  std::chrono::steady_clock::time_point started_at_{};
  std::function<void()> after_reload_;
  std::function<void(const fs::path&)> thumbnail_;
};

}  // namespace mirvo::app

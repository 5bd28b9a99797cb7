/*
 * Keeps one choice list per mode, items and attachments, read from its file on first use, and
 * sends every row, item or picture choice to the list of the current mode, which is attachments
 * whenever the price list carries them. Prepare builds the candidate new pictures and the dialog's
 * counts; Download uses those candidates (preparing first if that has not happened), builds a
 * downloader environment from the session and runs it; ReloadAfterDownload then reloads the price
 * list and revalidates the open order. DownloadAllNew chains the three for the headless path. The
 * prepared_ flag tells Download whether candidates_ is fresh, and Download clears it again.
 */
#include "app/picture_downloading.h"

#include <exception>
#include <memory>
#include <unordered_map>

#include "app/session.h"
#include "app/version.h"
#include "catalog/price_list_loader.h"
#include "catalog/price_tables.h"
#include "requests/sql_statement.h"
#include "text/ascii.h"

namespace mirvo::app {

namespace {

constexpr std::string_view kOdberatel = "Odberatel";

}  // namespace

PictureDownloading::PictureDownloading(Session& session) : session_(session) {}

std::string PictureDownloading::Text(std::string_view key, std::string_view czech) const {
  return session_.messages().LookupText(key, czech);
}

bool PictureDownloading::AttachmentMode() const {
  return session_.catalog().price_list().attachments_present;
}

pictures::DownloadChoices& PictureDownloading::ListOf(pictures::ListMode mode) {
  auto& slot = mode == pictures::ListMode::Items ? item_list_ : attachment_list_;
  // Each slot is created once; LoadPictureDownloadList resets a slot to force a reread.
  if (!slot) {
    const std::string_view name =
        mode == pictures::ListMode::Items ? pictures::kItemListName : pictures::kAttachmentListName;
    fs::path file = session_.folder().ResolveOrEmpty(name);
    // A name the folder cannot resolve falls back to the root folder, so the list always has a
    // path even when its file does not exist yet.
    if (file.empty()) file = session_.folder().Root() / std::string(name);
    slot = std::make_unique<pictures::DownloadChoices>(file, mode);
    // A failed load is only logged: the list object is kept and returned, so callers never get a
    // null list.
    if (Status s = slot->Load(); !s) (void)session_.logs().LogError(s.message());
  }
  return *slot;
}

pictures::DownloadChoices& PictureDownloading::Choices() {
  return ListOf(AttachmentMode() ? pictures::ListMode::Attachments : pictures::ListMode::Items);
}

void PictureDownloading::LoadPictureDownloadList(const fs::path& list) {
  const std::string name = list.filename().string();
  // The file name is compared ignoring ASCII case; a file with any other name is ignored.
  if (text::EqualsIgnoringAsciiCase(name, pictures::kItemListName)) {
    // Resetting and then asking for the list again rereads the file at once.
    item_list_.reset();
    (void)ListOf(pictures::ListMode::Items);
  } else if (text::EqualsIgnoringAsciiCase(name, pictures::kAttachmentListName)) {
    attachment_list_.reset();
    (void)ListOf(pictures::ListMode::Attachments);
  }
}

int PictureDownloading::ChoiceOfDataRow(uint32_t row) {
  const tables::MemTable& data = session_.catalog().data();
  // A row past the end reads as not to be downloaded, while the setter below reports an error for
  // the same row.
  if (row >= data.TotalRowCount()) return pictures::kDontDownload;
  if (AttachmentMode()) return ChoiceOfAttachment(data.RawTextAt(row, catalog::kObrName));
  return ChoiceOfItem(data.RawTextAt(row, catalog::kEAN));
}

Status PictureDownloading::SetChoiceOfDataRow(uint32_t row, int choice) {
  const tables::MemTable& data = session_.catalog().data();
  if (row >= data.TotalRowCount()) return Status::Error("Položka ceníku neexistuje.");
  if (AttachmentMode())
    return SetChoiceOfAttachment(std::string(data.RawTextAt(row, catalog::kObrName)), choice);
  return SetChoiceOfItem(std::string(data.RawTextAt(row, catalog::kEAN)),
                         data.NumberAt(row, catalog::kOdmena) == 1,
                         std::string(data.RawTextAt(row, catalog::kObrName)), choice);
}

int PictureDownloading::ChoiceOfItem(std::string_view code) {
  return ListOf(pictures::ListMode::Items).ChoiceOf(code);
}

Status PictureDownloading::SetChoiceOfItem(std::string_view code, bool reward,
                                           std::string_view obr_name, int choice) {
  const catalog::PriceListSettings s = session_.catalog().CurrentSettings();
  const std::string file =
      catalog::PictureFileName(s.parovani_obrazku, s.picture_extension, code, reward, obr_name);
  return ListOf(pictures::ListMode::Items).SetItem(code, file, choice);
}

int PictureDownloading::ChoiceOfAttachment(std::string_view obr_name) {
  // Attachment names are looked up lower-cased, whatever case the caller passes.
  return ListOf(pictures::ListMode::Attachments).ChoiceOf(text::AsciiLower(obr_name));
}

Status PictureDownloading::SetChoiceOfAttachment(std::string_view obr_name, int choice) {
  return ListOf(pictures::ListMode::Attachments).SetAttachment(obr_name, choice);
}

int PictureDownloading::ChoiceOfPicture(std::string_view code, std::string_view picture) {
  return AttachmentMode() ? ChoiceOfAttachment(picture) : ChoiceOfItem(code);
}

Status PictureDownloading::SetChoiceOfPicture(std::string_view code, std::string_view picture,
                                              int choice) {
  if (AttachmentMode()) return SetChoiceOfAttachment(picture, choice);
  // Unlike SetChoiceOfItem, the picture name given here is stored as it is instead of being
  // derived from the naming rule.
  return ListOf(pictures::ListMode::Items).SetItem(code, picture, choice);
}

PictureDialogSetup PictureDownloading::Prepare() {
  PictureDialogSetup setup;
  setup.quality_hidden = session_.KlientFlag("SkrytCDKvalitu");
  // Cleared first, so an exception below leaves empty candidates rather than those of an earlier
  // call.
  candidates_ = {};
  catalog::CatalogSession& catalog = session_.catalog();
  const catalog::PriceListSettings s = catalog.CurrentSettings();
  const bool attachments = AttachmentMode();
  const bool variants = s.varianty;
  try {
    pictures::CandidateInputs in;
    in.data = &catalog.data();
    in.picture_states = &catalog.price_list().picture_states;
    in.parovani_obrazku = s.parovani_obrazku;
    in.extension = s.picture_extension;
    in.picture_folder = catalog.PictureFolder();
    if (attachments) in.attachments = &catalog.tables().prilohy_data;
    if (variants) in.variants = &catalog.tables().var_data;
    candidates_ = pictures::BuildCandidates(in);
  } catch (const std::exception& e) {
    // The prefix tells which build failed, attachments first, then variants, then plain items:
    // with attachments present it is always "Err1", whatever the variant setting.
    const std::string prefix = attachments ? "Err1 " : variants ? "Err2 " : "Err3 ";
    (void)session_.logs().LogError(prefix + e.what());
    session_.prompts().ShowInfo(prefix + e.what());
  }
  for (const std::string& name : candidates_.refused)
    (void)session_.logs().LogError("Obrázek s neplatným názvem nebude stažen: " + name);
  if (session_.modes().diagnostic) {
    std::string shown;
    for (const pictures::Candidate& c : candidates_.entries) shown += c.name + "\r\n";
    session_.prompts().ShowInfo(shown);
    (void)session_.logs().WritePictureList("seznam_oboji.log", candidates_.comparison);
  }
  setup.new_count = static_cast<int>(candidates_.entries.size());
  setup.selected_count = static_cast<int>(Choices().size());
  // With no new pictures the selected option is preselected; for example a new count of 0 and a
  // selected count of 3 opens on the three chosen pictures.
  setup.selected_checked = setup.new_count == 0;
  // The warning text is set only when both counts are zero.
  if (setup.new_count == 0 && setup.selected_count == 0) {
    setup.nothing_text =
        Text("NoNewPics1",
             "Žádné nové obrázky nejsou k dispozici ani jste si žádný obrázek nevybrali ke "
             "stažení.") +
        "\r" +
        Text("NoNewPics2",
             "Pokud jste si delší dobu neaktualizovali ceník, udělejte tak prosím nyní. Možná se "
             "na serveru objevily nové obrázky.");
  }
  // Marks the candidates as fresh, so the next Download uses them instead of calling Prepare
  // again.
  prepared_ = true;
  return setup;
}

// With attachments and variants, the variant pictures of each selected item come along in low
// quality (an entry already in the list stays as it is).
void PictureDownloading::AddVariantEntries(pictures::DownloadChoices& list) {
  catalog::CatalogSession& catalog = session_.catalog();
  const tables::MemTable& data = catalog.data();
  const tables::MemTable& var = catalog.tables().var_data;
  const int var_ean = var.FieldIndex("EAN");
  const int var_obr = var.FieldIndex("Obrazek");
  // Without both EAN and Obrazek columns in the variant table nothing is added.
  if (var_ean < 0 || var_obr < 0) return;
  // The count is taken before the loop, so entries appended here are not themselves scanned for
  // variants.
  const size_t selected = list.size();
  for (size_t i = 0; i < selected; ++i) {
    const std::string name = text::AsciiLower(list.EntryAt(i).file);
    for (uint32_t row = 0; row < data.TotalRowCount(); ++row) {
      // Finds the first price-list row whose picture name matches the entry ignoring case; the
      // break after the variant scan stops at that row.
      if (text::AsciiLower(data.RawTextAt(row, catalog::kObrName)) != name) continue;
      const std::string_view ean = data.RawTextAt(row, catalog::kEAN);
      for (uint32_t v = 0; v < var.TotalRowCount(); ++v) {
        const std::string picture = text::AsciiLower(var.TextAt(v, var_obr));
        if (picture.empty() || var.TextAt(v, var_ean) != ean) continue;
        // A variant picture is appended with choice 1 (low quality) only when the list holds no
        // choice for it yet.
        if (list.ChoiceOf(picture) == pictures::kDontDownload) list.Append(picture + "=1");
      }
      break;
    }
  }
}

// The item names shown beside the pictures (`NazevL`), by picture file name: the price list's
// own pictures, and with attachments the attachment pictures of each item. Built once per
// download, since a price list may hold 100,000 items.
std::unordered_map<std::string, std::string> PictureDownloading::ItemNames() {
  catalog::CatalogSession& catalog = session_.catalog();
  const tables::MemTable& data = catalog.data();
  const catalog::PriceListSettings s = catalog.CurrentSettings();
  std::unordered_map<std::string, std::string> names;
  std::unordered_map<std::string, std::string> by_code;
  for (uint32_t row = 0; row < data.TotalRowCount(); ++row) {
    const std::string name(data.RawTextAt(row, catalog::kNazev));
    // emplace keeps the first name when a file name or a code repeats.
    names.emplace(catalog::PictureFileNameOf(s, data, row), name);
    by_code.emplace(std::string(data.RawTextAt(row, catalog::kEAN)), name);
  }
  if (AttachmentMode()) {
    const tables::MemTable& t = catalog.tables().prilohy_data;
    const int ean = t.FieldIndex("EAN");
    const int obr = t.FieldIndex("ObrName");
    if (ean >= 0 && obr >= 0) {
      for (uint32_t row = 0; row < t.TotalRowCount(); ++row) {
        const auto item = by_code.find(t.TextAt(row, ean));
        if (item != by_code.end())
          names.emplace(text::AsciiLower(t.TextAt(row, obr)), item->second);
      }
    }
  }
  // Rows without a picture file name all share the empty key; it is removed so that no item name
  // is attached to an empty name.
  names.erase(std::string());
  return names;
}

pictures::DownloadOutcome PictureDownloading::Download(const PictureRequest& request,
                                                       const PictureProgress& started,
                                                       std::function<void()> process_events) {
  // Prepares first when the dialog did not, so candidates_ is never stale for an all-new download.
  if (!prepared_) (void)Prepare();
  const requests::RequestParts parts{session_.channel(), session_.files(), session_.folder(),
                                     session_.supplier(), session_.messages()};
  (void)requests::LogUsage(parts, session_.settings().ReadString(kOdberatel, "ID"),
                           ProgramVersion(), requests::UsageAction::Pictures);
  pictures::DownloadChoices& list = Choices();
  // Variant pictures are added only to a download of selected pictures with both attachments and
  // variants; they are appended to the kept list itself.
  if (request.selected && AttachmentMode() && session_.catalog().CurrentSettings().varianty)
    AddVariantEntries(list);
  if (session_.modes().diagnostic) {
    std::vector<std::string> lines = list.lines();
    // In diagnostic mode the log lists the choice list for a selected download and the candidates'
    // names otherwise.
    if (!request.selected) {
      lines.clear();
      for (const pictures::Candidate& c : candidates_.entries) lines.push_back(c.name);
    }
    (void)session_.logs().WritePictureList("ImgDown.log", lines);
  }

  pictures::DownloadEnvironment env(session_.channel(), session_.prompts(), session_.messages());
  env.picture_folder = session_.catalog().PictureFolder();
  // With no picture folder configured, pictures go to "Pic" under the root folder.
  if (env.picture_folder.empty()) env.picture_folder = session_.folder().Root() / "Pic";
  env.low_folder = session_.supplier().Value("FTP", "PicIDir");
  env.high_folder = session_.supplier().Value("FTP", "PicCDDir");
  // The name map is built once per download and shared by the callback; a file that is not in it
  // gives an empty name.
  env.item_name = [names = std::make_shared<const std::unordered_map<std::string, std::string>>(
                       ItemNames())](std::string_view file) {
    const auto found = names->find(std::string(file));
    return found == names->end() ? std::string() : found->second;
  };
  env.error_log = [this](std::string_view line) { (void)session_.logs().LogError(line); };
  env.process_events = std::move(process_events);
  env.picture_started = [this, started](int count, int total, std::string_view caption,
                                        std::string_view name) {
    // The cancel flag is cleared before each picture as well as before the whole run.
    session_.channel().ClearTransferCancelled();
    if (started) started(count, total, caption, name);
  };
  env.picture_downloaded = thumbnail_;
  session_.channel().ClearTransferCancelled();
  started_at_ = session_.run().Monotonic();
  downloader_ = std::make_unique<pictures::PictureDownloader>(std::move(env));
  // Low quality is forced when SkrytCDKvalitu is set; only the all-new path uses it.
  const bool low = request.low_quality || session_.KlientFlag("SkrytCDKvalitu");
  pictures::DownloadOutcome outcome = request.selected
                                          ? downloader_->DownloadSelected(list)
                                          : downloader_->DownloadAllNew(candidates_, low, list);
  // Dropping the downloader makes Downloading() false and CancelDownload do nothing; clearing
  // prepared_ makes the next Download build fresh candidates.
  downloader_.reset();
  prepared_ = false;
  return outcome;
}

void PictureDownloading::CancelDownload() {
  if (downloader_) downloader_->RequestCancel();
}

pictures::ProgressTexts PictureDownloading::ProgressTick() {
  channel::HttpsChannel& channel = session_.channel();
  channel.Tick();
  const channel::TransferProgress& p = channel.Progress();
  pictures::ProgressInputs in;
  in.bytes_done = p.BytesDone;
  in.bytes_total = p.BytesTotal;
  in.elapsed_text = p.ElapsedText;
  in.remaining_text = p.RemainingText;
  // Outside a download the picture counts keep their defaults and only the channel's figures are
  // filled in.
  if (downloader_) {
    in.count = downloader_->count();
    in.total = downloader_->total();
  }
  // Measured from the moment Download started the run.
  in.since_start = std::chrono::duration_cast<std::chrono::milliseconds>(
      session_.run().Monotonic() - started_at_);
  return pictures::ComputeProgress(in, session_.messages());
}

void PictureDownloading::ReloadAfterDownload() {
  (void)session_.catalog().LoadPriceList();
  const order::RevalidationFlags flags = session_.OpenOrderRevalidationFlags();
  (void)session_.RevalidateOpenOrder(flags.reprice, flags.removing);
  if (after_reload_) after_reload_();
}

PictureDownloadResult PictureDownloading::DownloadAllNew(bool low_quality,
                                                         const PictureProgress& progress) {
  PictureDownloadResult result;
  (void)Prepare();
  result.candidates = static_cast<int>(candidates_.entries.size());
  const pictures::DownloadOutcome outcome =
      Download(PictureRequest{.selected = false, .low_quality = low_quality}, progress);
  result.downloaded = outcome.downloaded;
  result.not_delivered = outcome.not_delivered;
  result.refused = outcome.refused;
  result.failure = outcome.failure;
  // Not ok when the connection failed or the run was cancelled; the generic connection text fills
  // in only when the outcome gave no failure of its own.
  result.ok = !outcome.connection_failed && !outcome.cancelled;
  if (!result.ok && result.failure.empty())
    result.failure = Text("ConnectionError1", "Chyba při připojení k serveru.");
  // The reload runs even after a failed or cancelled download.
  ReloadAfterDownload();
  return result;
}

}  // namespace mirvo::app

/*
 * Lists an item's attached files, finds or creates the attachment folder, and opens an attachment.
 * AttachedFilesOf gives each file a local path and an icon that AttachmentIcon derives from the
 * local copy's write time and the server's time. OpenAttachment then reads that icon to open the
 * local copy, download first, or ask. Downloading and opening go through the optional callbacks in
 * AttachmentActions, and failures are reported through the prompts.
 */
#include "catalog/attachments.h"

#include <system_error>

#include "catalog/item_pictures.h"
#include "text/files.h"

namespace mirvo::catalog {

std::vector<AttachedFile> AttachedFilesOf(const PriceTables& tables, const PriceListState& state,
                                          std::string_view ean, const fs::path& folder) {
  std::vector<AttachedFile> out;
  const tables::MemTable& t = tables.prilohy_data;
  const int f_name = t.FieldIndex("ObrName");
  const int f_caption = t.FieldIndex("nazev");
  const int f_age = t.FieldIndex("FILEAGE");
  // Without the ObrName field there is no file name to build from, so the list is empty; missing
  // nazev or FILEAGE fields fall back below.
  if (f_name < 0) return out;
  for (uint32_t row : AttachmentRows(tables, state, ean, AttachmentKind::Files)) {
    AttachedFile file;
    file.file = t.TextAt(row, f_name);
    auto local = text::PlainNameInside(folder, file.file);
    // Rows whose name PlainNameInside rejects for this folder are left out of the list.
    if (!local.ok()) continue;
    file.local = std::move(local).value();
    file.caption = f_caption >= 0 ? t.TextAt(row, f_caption) : file.file;
    file.server_time = f_age >= 0 ? static_cast<uint32_t>(t.NumberAt(row, f_age)) : 0;
    std::error_code ec;
    std::optional<uint32_t> local_time;
    if (fs::is_regular_file(file.local, ec)) {
      const auto written = fs::last_write_time(file.local, ec);
      // The local time stays empty when the file is absent, is not a regular file, or its write
      // time cannot be read; AttachmentIcon gets it as is.
      if (!ec) local_time = text::ToDosDateTime(written);
    }
    file.icon = AttachmentIcon(local_time, file.server_time);
    out.push_back(std::move(file));
  }
  return out;
}

std::optional<fs::path> AttachmentFolder(const config::ProgramFolder& program,
                                         const text::MessageCatalogue& messages,
                                         text::UserPrompts& prompts) {
  const fs::path folder = program.ResolveOrEmpty("Prilohy");
  std::error_code ec;
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    // An empty resolution and a failed creation both end in the error prompt below.
    if (!ec && fs::is_directory(folder, ec)) return folder;
  }
  // The folder is named with this system's separator.
  (void)messages;
  prompts.ShowTyped("Adresar " + (program.Root() / "Prilohy").string() +
                        " neexistuje a nejde vytvořit.",
                    text::MessageType::Error);
  return std::nullopt;
}

namespace {

AttachmentOutcome DownloadAndOpen(const AttachedFile& file, const text::MessageCatalogue& messages,
                                  text::UserPrompts& prompts, const AttachmentActions& actions) {
  // Without a download callback the attachment counts as failed, just as a failed download does.
  if (!actions.download || !actions.download("Prilohy/" + file.file, file.local)) {
    std::string message = messages.LookupWord("Nastala chyba při stahování souboru \"%s\".");
    const size_t at = message.find("%s");
    // Only the first %s is replaced; a translation without it is shown unchanged.
    if (at != std::string::npos) message.replace(at, 2, file.file);
    prompts.ShowTyped(message, text::MessageType::Error);
    return AttachmentOutcome::Failed;
  }
  if (actions.open) actions.open(file.local);
  return AttachmentOutcome::Downloaded;
}

}  // namespace

AttachmentOutcome OpenAttachment(const AttachedFile& file, const text::MessageCatalogue& messages,
                                 text::UserPrompts& prompts, const AttachmentActions& actions) {
  if (file.icon == 1) {
    const text::Answer answer = prompts.AskYesNoCancel(messages.LookupWord(
        "Na serveru je novější verze souboru.\r\rPokud si přejete stáhnout aktualizovaný "
        "soubor, zvolte ANO.\rPokud si přejete zobrazit soubor z Vašeho počítače, zvolte "
        "NE.\rPokud nechcete pokračovat, zvolte ZRUŠIT.\r"));
    if (answer == text::Answer::Cancel) return AttachmentOutcome::Cancelled;
    // Answering No falls through to open the local copy without downloading.
    if (answer == text::Answer::Yes) return DownloadAndOpen(file, messages, prompts, actions);
  } else if (file.icon == 2) {
    return DownloadAndOpen(file, messages, prompts, actions);
  }
  if (actions.open) actions.open(file.local);
  return AttachmentOutcome::Opened;
}

}  // namespace mirvo::catalog

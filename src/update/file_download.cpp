/*
 * Downloads one remote file into a local path through the channel. It reports success only when
 * the transfer finished and was not cancelled, and it shows an error box for any other failure.
 */
#include "update/file_download.h"

#include "channel/https_channel.h"
#include "config/values.h"
#include "text/messages.h"
#include "text/user_prompts.h"

namespace mirvo::update {

bool DownloadOneFile(channel::HttpsChannel& channel, const text::MessageCatalogue& messages,
                     text::UserPrompts& prompts, std::string_view remote,
                     const std::filesystem::path& local) {
  // Clears the cancel flag first, so that a cancel from an earlier transfer does not mark this one
  // as cancelled.
  channel.ClearTransferCancelled();
  const bool downloaded = channel.DownloadFile(remote, local);
  // A flagged cancel or a positive AbortTransfer counts as a cancel, and a cancel shows no error
  // box.
  const bool cancelled = channel.TransferCancelled() || channel.AbortTransfer();
  if (!downloaded && !cancelled)
    prompts.ShowTyped(config::FillPercentS(
                          messages.LookupWord("Nastala chyba při stahování souboru %s."), {remote}),
                      text::MessageType::Error);
  return downloaded && !cancelled;
}

}  // namespace mirvo::update

// `TFileDownloadF`'s logic: one remote file downloaded to a local file, with the result the
// caller reads (`UpdateResult`) and the error box of a failure that was not a cancel.
#pragma once

#include <filesystem>
#include <string_view>

namespace mirvo::channel {
class HttpsChannel;
}
namespace mirvo::text {
class MessageCatalogue;
class UserPrompts;
}  // namespace mirvo::text

namespace mirvo::update {

// True when the file arrived whole; `local` is replaced only then. A failure that was not a
// cancel shows "Nastala chyba při stahování souboru %s." with the remote name.
bool DownloadOneFile(channel::HttpsChannel& channel, const text::MessageCatalogue& messages,
                     text::UserPrompts& prompts, std::string_view remote,
                     const std::filesystem::path& local);

}  // namespace mirvo::update

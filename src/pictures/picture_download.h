// `DownloadPictures`: fetches the selected pictures (two passes, low quality first, each from the
// last entry to the first) or all new pictures into the picture folder through the request
// channel, and the texts of the download dialog's progress timer. Each picture is written to a
// temporary file that replaces the local picture only when it arrived whole, so a failed refresh
// keeps the older picture. Every name is a plain file name kept inside the picture folder, in
// lower case; others are refused and logged.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "pictures/candidates.h"
#include "pictures/download_choices.h"
#include "text/messages.h"
#include "text/user_prompts.h"

namespace mirvo::channel {
class HttpsChannel;
}

namespace mirvo::pictures {

namespace fs = std::filesystem;

struct DownloadEnvironment {
  DownloadEnvironment(channel::HttpsChannel& channel_in, text::UserPrompts& prompts_in,
                      const text::MessageCatalogue& messages_in)
      : channel(channel_in), prompts(prompts_in), messages(messages_in) {}
  channel::HttpsChannel& channel;
  text::UserPrompts& prompts;
  const text::MessageCatalogue& messages;
  fs::path picture_folder;  // the local folder (created when missing)
  std::string low_folder;   // `PicIDir`
  std::string high_folder;  // `PicCDDir`
  // The item's name shown with a picture file (`NazevL`); may be empty.
  std::function<std::string(std::string_view file)> item_name;
  // A line for the error log; may be empty.
  std::function<void(std::string_view)> error_log;
  // Lets the window process its events between pictures; may be empty.
  std::function<void()> process_events;
  // A picture starts: count, total, `StavL` and `NazevL`. May be empty.
  std::function<void(int count, int total, std::string_view caption, std::string_view name)>
      picture_started;
  // A picture arrived (the catalogue view makes its thumbnail). May be empty.
  std::function<void(const fs::path& picture)> picture_downloaded;
};

// How a download ended.
struct DownloadOutcome {
  int downloaded = 0;
  int not_delivered = 0;  // the server answered without the picture
  int refused = 0;        // names that were not plain file names
  bool connection_failed = false;
  bool cancelled = false;  // the user confirmed the cancel question
  std::string failure;     // the connection error text shown (Czech), empty when none
};

// What the progress timer reads.
struct ProgressInputs {
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;
  int count = 0;  // the picture being downloaded, from 1
  int total = 0;
  std::chrono::milliseconds since_start{0};  // the whole download
  std::string elapsed_text;                  // of the current picture
  std::string remaining_text;
};

// What the progress timer shows. While no byte moved only `estimate` is cleared and the rest
// stays (`bytes_moving` false).
struct ProgressTexts {
  bool bytes_moving = false;
  std::string estimate;  // `OdhadL`
  int bar = 0;           // `Bar`, 0 … 100
  std::string info;      // `Info`
  std::string total;     // `CelkemL`
  std::string caption;   // the window's caption
};
ProgressTexts ComputeProgress(const ProgressInputs& in, const text::MessageCatalogue& messages);

// Fills "%d" and "%s" of a catalogue text in order with the given values and turns "%%" into
// "%"; the values are never scanned again.
std::string FillPlaces(std::string_view pattern, std::initializer_list<std::string_view> values);

class PictureDownloader {
 public:
  explicit PictureDownloader(DownloadEnvironment env) : env_(std::move(env)) {}

  // The dialog's "Zrušit" during a download: stops the transfer; the question follows.
  void RequestCancel();
  bool CancelRequested() const { return cancel_; }
  int count() const { return count_; }
  int total() const { return total_; }

  // "Vybrané obrázky": the entries that arrived leave the list, which is saved at the end.
  DownloadOutcome DownloadSelected(DownloadChoices& list);
  // "Všechny nové obrázky" from the low- or high-quality folder. Unless cancelled or stopped by a
  // connection failure, the selection list is emptied (its file deleted) afterwards.
  DownloadOutcome DownloadAllNew(const CandidateList& candidates, bool low_quality,
                                 DownloadChoices& list);

 private:
  enum class Fetch { Done, NotDelivered, Refused, NoAnswer };
  // The cancel question when the flag is set; true when the user ends the download.
  bool CancelConfirmed();
  Fetch FetchOne(const std::string& folder, const std::string& file, DownloadOutcome& outcome);
  void ShowConnectionError(DownloadOutcome& outcome);
  std::string Text(std::string_view key, std::string_view czech) const {
    return env_.messages.LookupText(key, czech);
  }

  DownloadEnvironment env_;
  bool cancel_ = false;
  int count_ = 0;
  int total_ = 0;
};

}  // namespace mirvo::pictures

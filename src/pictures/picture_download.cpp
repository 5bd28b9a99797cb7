/*
 * ComputeProgress turns byte counts and timings into the dialog's texts through catalogue lookups
 * and FillPlaces. PictureDownloader runs the two kinds of download, sending each picture through
 * FetchOne, which adds its result to the shared DownloadOutcome. CancelConfirmed is polled before
 * every picture and reads the flag that RequestCancel sets. count_ and total_ are reset when a
 * download starts and feed the caption of each picture. A fetch without an answer from the server
 * ends the loop it runs in.
 */
#include "pictures/picture_download.h"

#include <cmath>
#include <system_error>

#include "channel/https_channel.h"
#include "channel/progress.h"
#include "text/ascii.h"
#include "text/files.h"
#include "text/float_format.h"

namespace mirvo::pictures {

// For example "Staženo %d %%  (%d bytů z %d)" with {"40", "400", "1000"} gives "Staženo 40 %  (400
// bytů z 1000)". A place left over once the values run out, a "%" before any other letter and a
// lone "%" at the end are copied unchanged.
std::string FillPlaces(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto next = values.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size()) {
      const char k = pattern[i + 1];
      if (k == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((k == 'd' || k == 's') && next != values.end()) {
        out += *next++;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

ProgressTexts ComputeProgress(const ProgressInputs& in, const text::MessageCatalogue& messages) {
  ProgressTexts out;
  // While no byte has arrived, only the default texts come back, with bytes_moving false.
  if (in.bytes_done == 0) return out;
  out.bytes_moving = true;
  if (!in.elapsed_text.empty()) {
    out.estimate = FillPlaces(messages.LookupText("TimeProcess", "Čas stahování %s, zbývá %s"),
                              {in.elapsed_text, in.remaining_text});
  }
  // A total of zero gives a fraction of 0 instead of a division by zero.
  const double fraction = in.bytes_total == 0 ? 0.0
                                              : static_cast<double>(in.bytes_done) /
                                                    static_cast<double>(in.bytes_total);
  // The percentage is rounded and clamped to 0…100; for example 400 of 1000 bytes gives 40.
  out.bar = std::clamp(static_cast<int>(std::lround(fraction * 100)), 0, 100);
  out.info = FillPlaces(
      messages.LookupText("Downloaded", "Staženo %d %%  (%d bytů z %d)"),
      {std::to_string(out.bar), std::to_string(in.bytes_done), std::to_string(in.bytes_total)});
  std::string remaining = in.remaining_text;
  if (in.count < in.total) {
    // Pictures finished so far plus the part of the current one; for example picture 3 of 5 at
    // half done gives 2.5, and 10000 ms elapsed then gives 10000 × 2.5 / 2.5 = 10000 ms left. On
    // the last picture the current picture's remaining text is kept.
    const double done = in.count - 1 + fraction;
    // Nothing finished yet gives no estimate of the rest: the current picture's is shown.
    if (done > 0) {
      const double ms = static_cast<double>(in.since_start.count()) * (in.total - done) / done;
      remaining = channel::FormatSpan(std::chrono::milliseconds(static_cast<int64_t>(ms)));
    }
  }
  out.total = FillPlaces(messages.LookupText("TimeProcessTotal", "Celkem %s, zbývá %s"),
                         {channel::FormatSpan(in.since_start), remaining});
  double percent = 0;
  if (in.total > 0) {
    // The earlier pictures' share plus the current bar's share of one picture; for example picture
    // 3 of 5 with bar 40 gives 40 + 8 = 48.00.
    percent = (in.count * 100.0 - 100.0) / in.total + 100.0 / in.total * out.bar / 100.0;
  }
  out.caption = FillPlaces(messages.LookupText("PercentPictures", "%s %% Stažení obrázků"),
                           {text::FormatFloatPattern(percent, "##0.00")});
  return out;
}

void PictureDownloader::RequestCancel() {
  // Only the flag and the stop of the transfer happen here; the question is asked in
  // CancelConfirmed before the next picture.
  cancel_ = true;
  env_.channel.CancelTransfer();
}

bool PictureDownloader::CancelConfirmed() {
  // Processing the window's events first lets a click on "Zrušit" set the flag before it is read.
  if (env_.process_events) env_.process_events();
  if (!cancel_) return false;
  if (env_.prompts.AskQuestion(Text("KatalogViewCancel", "Opravdu chcete zrušit tuto operaci ?"))) {
    return true;
  }
  // Declined: the flag and the channel's cancelled state are cleared so the download goes on.
  cancel_ = false;
  env_.channel.ClearTransferCancelled();
  return false;
}

void PictureDownloader::ShowConnectionError(DownloadOutcome& outcome) {
  outcome.connection_failed = true;
  // The failure is still recorded, but no message is shown when the user's cancel stopped the
  // transfer.
  if (cancel_) return;
  outcome.failure =
      Text("ConnectionError1", "Chyba při připojení k serveru.") + "\r" +
      Text("ConnectionError2", "Zkontrolujte prosím, zda jste připojeni k Internetu.");
  env_.prompts.ShowTyped(outcome.failure, text::MessageType::Error);
}

// One picture from "/" + folder + "/" + file into the picture folder. The channel writes a
// temporary file and renames it over the local picture only when the whole picture came, so the
// old picture survives every failure.
PictureDownloader::Fetch PictureDownloader::FetchOne(const std::string& folder,
                                                     const std::string& file,
                                                     DownloadOutcome& outcome) {
  // The name is put in lower case before the check, and the same lower-case name is used for the
  // remote path.
  const std::string name = text::AsciiLower(file);
  auto local = text::PlainNameInside(env_.picture_folder, name);
  if (name.empty() || !local) {
    ++outcome.refused;
    if (env_.error_log) env_.error_log("Obrázek s neplatným názvem nebyl stažen: " + file);
    return Fetch::Refused;
  }
  if (env_.picture_started) {
    const std::string caption = FillPlaces(Text("DownloadingPicture", "Stahuji obrázek %d/%d"),
                                           {std::to_string(count_), std::to_string(total_)});
    env_.picture_started(count_, total_, caption, env_.item_name ? env_.item_name(name) : "");
  }
  std::error_code ec;
  // A failure to create the folder is not reported here; the download then fails on its own.
  fs::create_directories(env_.picture_folder, ec);
  if (env_.channel.DownloadFile("/" + folder + "/" + name, local.value())) {
    ++outcome.downloaded;
    if (env_.picture_downloaded) env_.picture_downloaded(local.value());
    return Fetch::Done;
  }
  // A non-negative value is taken as an answer from the server, so the picture counts as not
  // delivered rather than as a lost connection.
  if (env_.channel.LastDownloadAnswered() >= 0) {
    ++outcome.not_delivered;
    return Fetch::NotDelivered;
  }
  return Fetch::NoAnswer;
}

DownloadOutcome PictureDownloader::DownloadSelected(DownloadChoices& list) {
  DownloadOutcome outcome;
  count_ = 0;
  // total_ counts every entry across both passes; entries of quality 0 are never counted, so
  // count_ can end below total_.
  total_ = static_cast<int>(list.size());
  for (int pass = kLowQuality; pass <= kHighQuality && !outcome.cancelled; ++pass) {
    const std::string& folder = pass == kLowQuality ? env_.low_folder : env_.high_folder;
    // Walking from the end means RemoveAt(i) never shifts an entry that is still to be visited.
    for (size_t i = list.size(); i-- > 0;) {
      if (CancelConfirmed()) {
        outcome.cancelled = true;
        break;
      }
      const SelectionEntry entry = list.EntryAt(i);
      if (entry.quality != pass) continue;
      ++count_;
      const Fetch fetched = FetchOne(folder, entry.file, outcome);
      // Only pictures that arrived leave the list; entries that were refused or not delivered stay
      // for the next download.
      if (fetched == Fetch::Done) list.RemoveAt(i);
      if (fetched == Fetch::NoAnswer) {
        ShowConnectionError(outcome);
        break;  // the next pass is still tried
      }
    }
  }
  // Saved even after a cancel or a lost connection, so the entries that already arrived stay
  // removed.
  if (Status s = list.Save(); !s && env_.error_log) env_.error_log(s.message());
  return outcome;
}

DownloadOutcome PictureDownloader::DownloadAllNew(const CandidateList& candidates, bool low_quality,
                                                  DownloadChoices& list) {
  DownloadOutcome outcome;
  const std::string& folder = low_quality ? env_.low_folder : env_.high_folder;
  count_ = 0;
  total_ = static_cast<int>(candidates.entries.size());
  for (const Candidate& candidate : candidates.entries) {
    if (CancelConfirmed()) {
      outcome.cancelled = true;
      break;
    }
    ++count_;
    // Refused and undelivered candidates go on to the next one; only a missing answer stops the
    // loop.
    if (FetchOne(folder, candidate.file, outcome) == Fetch::NoAnswer) {
      // A cancel during the transfer ends the download without the question.
      outcome.cancelled = cancel_;
      ShowConnectionError(outcome);
      break;
    }
  }
  // The new pictures include the selected ones; after a lost connection the selection stays for
  // the next attempt.
  if (!outcome.cancelled && !outcome.connection_failed) {
    // Clearing and saving deletes the selection file.
    list.Clear();
    if (Status s = list.Save(); !s && env_.error_log) env_.error_log(s.message());
  }
  return outcome;
}

}  // namespace mirvo::pictures

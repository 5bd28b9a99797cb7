/*
 * Runs the `update` subcommand: it reads the options, opens a writable session on the folder, then
 * either installs a price list from a given file or downloads one through the session's updating
 * object, printing each step as it goes. PrintedView turns the download's view callbacks into
 * printed lines. Pictures are fetched only with --pictures, and only after an install or a
 * declined download. A failure comes back as a Status, preferring the message the session has
 * shown.
 */
#include "mirvoctl/update_command.h"

#include <filesystem>

#include "app/session.h"
#include "mirvoctl/order_commands.h"
#include "update/price_list_update.h"

namespace mirvo::mirvoctl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: mirvoctl update DIR [--file FILE.cen] [--force] [--pictures]";

// Prints the dialog's captions as the steps reach them.
class PrintedView : public update::UpdateView {
 public:
  // Holds a reference to the stream, so the stream must outlive the view; here the view is a local
  // in CmdUpdate.
  explicit PrintedView(std::ostream& out) : out_(out) {}
  void ShowStatus(std::string_view text) override {
    out_ << "step: " << text << "\n" << std::flush;
  }
  void Installing() override {
    out_ << "step: installing the price list into Data\n" << std::flush;
  }

 private:
  std::ostream& out_;
};

void PrintRevalidation(const order::RevalidationResult& r, std::ostream& out) {
  out << "open order revalidated: " << r.changes.size() << " lines checked, "
      << r.price_changed.size() << " prices changed, " << r.removed.size()
      << " items no longer in the price list\n";
}

// All new pictures in the lower quality, as the picture download does after the price list.
Status DownloadPictures(app::Session& s, std::ostream& out) {
  out << "step: downloading all new pictures\n" << std::flush;
  // The progress callback ignores the counts and prints one line per picture, caption then name.
  const app::PictureDownloadResult r = s.pictures().DownloadAllNew(
      /*low_quality=*/true,
      [&out](int count, int total, std::string_view caption, std::string_view name) {
        (void)count;
        (void)total;
        out << "picture: " << caption << " " << name << "\n" << std::flush;
      });
  // The totals are printed before the ok check, so they appear even when the download fails.
  out << "pictures: " << r.candidates << " new on the price list, " << r.downloaded
      << " downloaded, " << r.not_delivered << " not on the server, " << r.refused
      << " refused names\n";
  if (!r.ok) return Status::Error(r.failure);
  return Status::Ok();
}

}  // namespace

Status CmdUpdate(const std::vector<std::string>& words, const std::string& passphrase,
                 std::ostream& out) {
  std::vector<std::string> args;
  std::string file;
  bool force = false;
  bool pictures = false;
  // Starts at 1 to skip "update"; options may come in any order, e.g. "update D --file x.cen"
  // gives args {D} and file x.cen.
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "--force") {
      force = true;
    } else if (words[i] == "--pictures") {
      pictures = true;
    } else if (words[i] == "--file") {
      if (i + 1 >= words.size()) return Status::Error(kUsage);
      file = words[++i];
    } else if (words[i].rfind("--", 0) == 0) {
      return Status::Error("unknown option: " + words[i] + " (" + kUsage + ")");
    } else {
      args.push_back(words[i]);
    }
  }
  // Exactly one positional word, the program folder, is required.
  if (args.size() != 1) return Status::Error(kUsage);
  auto session = StartSession(args[0], passphrase, /*order_read_only=*/false);
  if (!session) return session.status();
  app::Session& s = **session;
  app::PriceListUpdating& updating = s.updating();

  if (!file.empty()) {
    out << "step: loading the price list from " << file << "\n";
    // A relative path is made absolute against the current directory; on failure the error is the
    // session's shown message.
    if (!updating.LoadFromFile(fs::absolute(file))) return Status::Error(Shown(s));
    out << "price list installed\n";
    // The file path skips the profile report and the open order's revalidation report.
    return pictures ? DownloadPictures(s, out) : Status::Ok();
  }
  PrintedView view(out);
  // --force: no question whether to download a price list that is not newer (as in the batch).
  const app::InstallReport report = updating.Download(view, force);
  const update::ProfileRefresh& profile = report.download.profile;
  if (profile.outcome == update::ProfileRefresh::Outcome::Installed)
    out << "profile: price list " << profile.server_price_list_name << " version "
        << profile.server_price_list_version << (profile.new_price_list_available ? " (newer)" : "")
        << "\n";
  if (report.download.outcome == update::DownloadOutcome::Declined) {
    out << "no newer price list on the server (--force downloads it anyway)\n";
    // A declined download is not an error, so pictures can still be fetched.
    return pictures ? DownloadPictures(s, out) : Status::Ok();
  }
  if (report.download.outcome != update::DownloadOutcome::Installed) {
    // The deferred message of a corrupted pack is shown by the step machine, which ran already.
    const std::string shown = Shown(s);
    // Falls back to the download's own error when the session showed nothing.
    return Status::Error(shown.empty() ? report.download.error : shown);
  }
  out << "price list installed\n";
  // The revalidation report is printed only when the install produced one.
  if (report.revalidation) PrintRevalidation(*report.revalidation, out);
  return pictures ? DownloadPictures(s, out) : Status::Ok();
}

}  // namespace mirvo::mirvoctl

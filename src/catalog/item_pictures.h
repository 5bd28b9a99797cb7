// The rules of the item pictures that need no image library: what the picture panel shows for a
// picture state, how a picture is fitted into the panel and shrunk into a thumbnail, the
// thumbnail list `PicPrew.ini` and the icon of an attached file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/result.h"

namespace mirvo::catalog {

namespace fs = std::filesystem;

// The picture state of an item (`OBR` of `Data`).
inline constexpr int kPictureNone = 0;      // no picture published (or pictures switched off)
inline constexpr int kPictureMissing = -1;  // published, not here
inline constexpr int kPictureOlder = -2;    // here, older than the server's
inline constexpr int kPictureCurrent = -3;  // here and current

// The texts the picture panel and the picture viewer show instead of (or beside) a picture.
enum class PictureNotice {
  None,
  NotDownloaded,  // "NotDownPicture"
  NewOnServer,    // "NewPicture"
  PicturesOff,    // "FalsePicture"
  NoPicture,      // "NoPicture"
  Corrupted,      // "CorruptedPicture"
  Current,        // "OKPicture" (the picture viewer only)
};
struct NoticeText {
  std::string_view key;
  std::string_view czech;
};
NoticeText TextOfNotice(PictureNotice notice);
// Whether the download choice group goes with the notice.
bool NoticeOffersDownload(PictureNotice notice);

// What the panel does for the current record before any file is read.
struct PictureDecision {
  bool load = false;  // read the picture file; the notice applies once it has loaded
  PictureNotice notice = PictureNotice::None;
};
// `state` is the record's `OBR`; `file_present`: the picture folder and the file exist.
// `clicked`: the user has just clicked the picture, so the new-picture notice is not repeated.
PictureDecision DecidePicture(int state, bool pictures_off, bool file_present, bool clicked);

// The size a picture of `width` × `height` is shown at in a panel of `panel_width` ×
// `panel_height`: never enlarged; a larger one is shrunk keeping its proportions so that the
// relatively longer side fills the panel and the other side is truncated to whole pixels.
struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
PixelSize FitPicture(PixelSize picture, PixelSize panel);
// The thumbnail of a picture with the size limit `limit`: the same rule in a limit × limit box.
PixelSize ThumbnailSize(PixelSize picture, int limit);

// Whether the description pane beside the picture is shown.
bool DescriptionPaneVisible(bool long_descriptions_on, bool has_long_text, bool has_note,
                            bool always_shown);

// The thumbnail list `PicPrew.ini` of the program folder: per picture file "name=1" (thumbnail
// written) or "name=0" (generation failed), and "$MaxVelikost=N", the size limit it was made
// with. Names are the lower-case picture names.
class ThumbnailList {
 public:
  static constexpr std::string_view kFileName = "PicPrew.ini";
  static constexpr std::string_view kLimitKey = "$MaxVelikost";

  // Reads the list; a missing file is an empty list, an unreadable one an error.
  static Result<ThumbnailList> Read(const fs::path& file);
  static ThumbnailList Parse(std::string_view bytes);
  // The file's bytes (Windows-1250, CR LF), the limit last.
  std::string Serialize() const;
  Status Write(const fs::path& file) const;

  std::optional<int> limit() const { return limit_; }
  void set_limit(int limit) { limit_ = limit; }
  // Forgets every picture (every thumbnail is made again).
  void Clear() { entries_.clear(); }
  // Marks a picture's thumbnail as written or failed.
  void Mark(std::string_view name, bool written);
  // nullopt: the picture is not in the list.
  std::optional<bool> Written(std::string_view name) const;
  const std::vector<std::pair<std::string, bool>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, bool>> entries_;  // in the order they were marked
  std::optional<int> limit_;
};

// The first steps of `GenerateThumbnails` on the list: with `regenerate_all` (the user's Yes)
// or a limit other than the one the list was made with, the list is emptied; then the pictures
// (names of the picture folder's "*.jpg" files) whose line is not "1" are the work, in the
// order given.
std::vector<std::string> PlanThumbnails(ThumbnailList& list,
                                        const std::vector<std::string>& pictures,
                                        bool regenerate_all, int limit);

// The "*.jpg" files of a folder (compared without regard to case), lower-cased and sorted; an
// empty list when the folder does not exist.
std::vector<std::string> JpegFilesOf(const fs::path& folder);

// The icon of an attached file in the attachment menu: 0 the local copy is at least as new as
// the server's `FILEAGE` (both DOS date-times), 1 it is older, 2 there is none.
int AttachmentIcon(std::optional<uint32_t> local_dos_time, uint32_t server_dos_time);

}  // namespace mirvo::catalog

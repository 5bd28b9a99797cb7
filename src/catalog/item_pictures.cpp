/*
 * Maps an item's picture state to what the picture panel does and says, sizes pictures for the
 * panel and for thumbnails, keeps the thumbnail list, lists a folder's JPEG files and picks an
 * attachment's icon. DecidePicture yields a notice, which TextOfNotice turns into a message key
 * with its Czech text and NoticeOffersDownload pairs with the download choice. FitPicture and
 * ThumbnailSize both go through ShrinkInto. A ThumbnailList is parsed or read, queried and marked
 * by lower-cased name, trimmed by PlanThumbnails, then serialized and written back.
 */
#include "catalog/item_pictures.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/files.h"

namespace mirvo::catalog {

NoticeText TextOfNotice(PictureNotice notice) {
  switch (notice) {
    case PictureNotice::NotDownloaded:
      return {"NotDownPicture", "Obrázek není stažen."};
    case PictureNotice::NewOnServer:
      return {"NewPicture", "Na serveru je nový obrázek."};
    case PictureNotice::PicturesOff:
      return {"FalsePicture", "Obrázky jsou zakázány."};
    case PictureNotice::NoPicture:
      return {"NoPicture", "Obrázek není k dispozici"};
    case PictureNotice::Corrupted:
      return {"CorruptedPicture", "Obrázek je poškozen a proto byl smazán, stáhněte jej znovu."};
    case PictureNotice::Current:
      return {"OKPicture", "Na Vašem počítači je nejnovější obrázek."};
    case PictureNotice::None:
      break;
  }
  // PictureNotice::None, and any value the switch does not name, gives an empty key and text.
  return {};
}

bool NoticeOffersDownload(PictureNotice notice) {
  // Only these three states have a picture that can be fetched; PicturesOff, NoPicture, Current
  // and None offer nothing.
  return notice == PictureNotice::NotDownloaded || notice == PictureNotice::NewOnServer ||
         notice == PictureNotice::Corrupted;
}

PictureDecision DecidePicture(int state, bool pictures_off, bool file_present, bool clicked) {
  // The switch-off is checked first, so it wins over every picture state.
  if (pictures_off) return {false, PictureNotice::PicturesOff};
  if (state == kPictureOlder || state == kPictureCurrent) {
    // A picture the price list counts as here but the folder has lost (deleted by hand, or the
    // folder is gone) is offered for download like one never fetched.
    if (!file_present) return {false, PictureNotice::NotDownloaded};
    // Only an older picture not just clicked gets the notice; e.g. state -2 and clicked false
    // loads with NewOnServer, while clicked true loads with None.
    const bool notify = state == kPictureOlder && !clicked;
    return {true, notify ? PictureNotice::NewOnServer : PictureNotice::None};
  }
  if (state == kPictureMissing) return {false, PictureNotice::NotDownloaded};
  // Every other state, kPictureNone and unknown values included, ends here.
  return {false, PictureNotice::NoPicture};
}

namespace {

// Shrinks `picture` into `box` keeping its proportions; the side that exceeds the box by the
// larger ratio is fitted, the other one truncated (at least one pixel).
PixelSize ShrinkInto(PixelSize picture, PixelSize box) {
  // Any side that is zero or negative, in the picture or the box, gives 0 × 0.
  if (picture.width <= 0 || picture.height <= 0 || box.width <= 0 || box.height <= 0) return {};
  // A picture that already fits keeps its size and is never enlarged.
  if (picture.width <= box.width && picture.height <= box.height) return picture;
  // Widened to 64 bits so the cross products of two int sizes cannot overflow.
  const int64_t w = picture.width;
  const int64_t h = picture.height;
  // w / box.w >= h / box.h, in integers.
  if (w * box.height >= h * box.width) {
    // E.g. 800 × 600 into 400 × 400: 800·400 ≥ 600·400, so width 400 and height 600·400/800 = 300.
    return {box.width, static_cast<int>(std::max<int64_t>(1, h * box.width / w))};
  }
  // E.g. 300 × 900 into 400 × 400: 300·400 < 900·400, so height 400 and width 300·400/900 = 133,
  // truncated.
  return {static_cast<int>(std::max<int64_t>(1, w * box.height / h)), box.height};
}

}  // namespace

PixelSize FitPicture(PixelSize picture, PixelSize panel) { return ShrinkInto(picture, panel); }

PixelSize ThumbnailSize(PixelSize picture, int limit) {
  // A limit of 0 or below gives 0 × 0 through ShrinkInto.
  return ShrinkInto(picture, {limit, limit});
}

bool DescriptionPaneVisible(bool long_descriptions_on, bool has_long_text, bool has_note,
                            bool always_shown) {
  if (always_shown) return true;
  // Without the override, the pane needs the long text when long descriptions are on and the note
  // when they are off.
  return long_descriptions_on ? has_long_text : has_note;
}

// --- PicPrew.ini -----------------------------------------------------------------------------

ThumbnailList ThumbnailList::Parse(std::string_view bytes) {
  ThumbnailList list;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    // Strips the CR of a CR LF ending so that values such as "1" compare exactly.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t eq = line.find('=');
    // Lines without "=" or with an empty name are skipped.
    if (eq == std::string_view::npos || eq == 0) continue;
    const std::string name = text::Cp1250ToUtf8(line.substr(0, eq));
    const std::string_view value = line.substr(eq + 1);
    if (text::EqualsIgnoringAsciiCase(name, kLimitKey)) {
      int limit = 0;
      const auto [end_ptr, error] = std::from_chars(value.data(), value.data() + value.size(), limit);
      // The limit is taken only when the whole value is an integer: "120" sets it, "120px" or an
      // empty value leaves the one before.
      if (error == std::errc() && end_ptr == value.data() + value.size()) list.limit_ = limit;
      continue;
    }
    // Any value other than exactly "1" marks a failure; a repeated name overwrites the earlier
    // value but keeps the earlier position.
    list.Mark(name, value == "1");
  }
  return list;
}

Result<ThumbnailList> ThumbnailList::Read(const fs::path& file) {
  std::error_code ec;
  // fs::exists reports false on an error too, so that case also reads as an empty list.
  if (!fs::exists(file, ec)) return ThumbnailList{};
  auto bytes = text::ReadWholeFile(file);
  if (!bytes.ok()) return Status(bytes.status());
  return Parse(bytes.value());
}

std::string ThumbnailList::Serialize() const {
  std::string out;
  for (const auto& [name, written] : entries_) {
    out += text::Utf8ToCp1250(name);
    out += written ? "=1\r\n" : "=0\r\n";
  }
  // The limit line is written only when a limit is set, after every entry.
  if (limit_) {
    out += kLimitKey;
    out += '=' + std::to_string(*limit_) + "\r\n";
  }
  return out;
}

Status ThumbnailList::Write(const fs::path& file) const {
  return text::WriteFileAtomic(file, Serialize());
}

void ThumbnailList::Mark(std::string_view name, bool written) {
  // Lower-casing here and in Written makes names match regardless of ASCII case.
  const std::string key = text::AsciiLower(name);
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = written;
      return;
    }
  }
  entries_.emplace_back(key, written);
}

std::optional<bool> ThumbnailList::Written(std::string_view name) const {
  const std::string key = text::AsciiLower(name);
  for (const auto& [entry, written] : entries_) {
    if (entry == key) return written;
  }
  return std::nullopt;
}

std::vector<std::string> PlanThumbnails(ThumbnailList& list,
                                        const std::vector<std::string>& pictures,
                                        bool regenerate_all, int limit) {
  // A list without any limit also differs from `limit` and is cleared; the new limit is not stored
  // here.
  if (regenerate_all || list.limit() != limit) list.Clear();
  std::vector<std::string> work;
  for (const std::string& picture : pictures) {
    // Absent names and failed "0" entries are both work, so failed thumbnails are retried.
    if (list.Written(picture) != true) work.push_back(picture);
  }
  return work;
}

std::vector<std::string> JpegFilesOf(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // An error ends the walk quietly and keeps what was collected.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name = text::AsciiLower(it->path().filename().string());
    // The length check leaves out a file named just ".jpg".
    if (name.size() > 4 && name.ends_with(".jpg")) out.push_back(std::move(name));
  }
  std::sort(out.begin(), out.end());
  return out;
}

int AttachmentIcon(std::optional<uint32_t> local_dos_time, uint32_t server_dos_time) {
  if (!local_dos_time) return 2;
  // Equal times count as current and give 0.
  return *local_dos_time >= server_dos_time ? 0 : 1;
}

}  // namespace mirvo::catalog

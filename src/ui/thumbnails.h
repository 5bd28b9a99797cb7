// The thumbnails of the catalogue view: `GenerateThumbnails` makes a small copy of every picture
// of the picture folder in its `Prew/` subfolder (recorded in `PicPrew.ini`), with the progress
// window "Upravení náhledových obrázků"; MakeThumbnail does one picture (also for the picture
// download, once a picture has arrived).
#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "text/user_prompts.h"
#include "ui/picture_decoder.h"

class QWidget;

namespace mirvo::app {
class Session;
}

namespace mirvo::ui {

namespace fs = std::filesystem;

// The supplier's size limit of thumbnails (`KatalogViewMaxVelikostObr`, default 100 pixels).
int ThumbnailLimit(const app::Session& session);

// How making one thumbnail ended.
enum class ThumbnailResult {
  Written,
  Damaged,    // the picture holds no usable image (it is deleted by the callers)
  NotWritten  // the picture could not be read, or the thumbnail not saved: the picture stays
};

// Makes the thumbnail of `source` at `target` with the size limit: a picture larger than the
// limit is shrunk (ThumbnailSize), a smaller one keeps its size; saved as JPEG, replacing the old
// thumbnail only once it is written. A scrambled head is decoded with `decode_head` (PicPwd).
ThumbnailResult MakeThumbnail(const QString& source, const QString& target, int limit,
                              const HeadDecoder& decode_head = {});

struct ThumbnailOptions {
  bool silent = false;  // no questions and no notice (the picture download's run)
  // The answer to "KatalogViewNewGen" when given (Yes: all again, No: the missing ones,
  // Cancel: nothing); otherwise it is asked unless silent (silent without one: the missing ones).
  std::optional<text::Answer> preset;
  // Checked before each picture: the work goes on only while the catalogue view is on.
  std::function<bool()> keep_going;
};

// `GenerateThumbnails`: true when the list was brought up to date (also when there was nothing
// to do). `parent`: the progress window's owner (none in tests: no window is shown).
bool GenerateThumbnails(app::Session& session, text::UserPrompts& prompts,
                        const ThumbnailOptions& options, QWidget* parent = nullptr);

// The thumbnail of one picture that has just arrived (a plain picture name of the picture
// folder), and its line in `PicPrew.ini`; a damaged picture is deleted, as in GenerateThumbnails.
// True when its thumbnail was written.
bool GenerateThumbnailFor(app::Session& session, const std::string& picture);

// The picture folder's thumbnail folder `Prew/` (it may not exist).
fs::path ThumbnailFolder(app::Session& session);

}  // namespace mirvo::ui

/*
 * Makes JPEG thumbnails of the catalogue's pictures in the Prew folder and keeps the thumbnail
 * list file in step with them. GenerateThumbnails decides between redoing all pictures and only
 * the missing ones, plans the work from the list, and for each planned name calls MakeThumbnail
 * under a progress window. It deletes pictures found damaged, marks each name as written or not,
 * then stores the size limit and writes the list. GenerateThumbnailFor does the same for a single
 * picture and writes only its line. Both report failure when the list cannot be written.
 */
#include "ui/thumbnails.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <memory>
#include <system_error>
#include <vector>

#include "app/session.h"
#include "catalog/catalog_session.h"
#include "catalog/item_pictures.h"
#include "config/program_folder.h"
#include "text/ascii.h"
#include "text/files.h"
#include "ui/qt_text.h"

namespace mirvo::ui {
namespace {

QString PathQ(const fs::path& path) { return QString::fromStdString(path.string()); }

// An existing list file found through the session folder is used; otherwise the path at the
// folder's root, where the next write creates it.
fs::path ThumbnailListFile(app::Session& session) {
  fs::path file = session.folder().ResolveOrEmpty(catalog::ThumbnailList::kFileName);
  return file.empty() ? session.folder().Root() / catalog::ThumbnailList::kFileName : file;
}

// Shown both when the Prew folder cannot be made and when the list cannot be written.
void ShowThumbnailError(app::Session& session, text::UserPrompts& prompts) {
  prompts.ShowTyped(session.messages().LookupText(
                        "KatalogViewError",
                        "Nepodařilo se uložit seznam obrázků pro práci v katalogovém zobrazení, "
                        "odstraňte ochranu proti zápisu a opakujte volbu ! "),
                    text::MessageType::Error);
}

// The progress window: a bar and a cancel button whose click is only noted; the work asks
// whether to stop between two pictures.
class ThumbnailProgress {
 public:
  // Without a parent no window exists: bar_ stays null, so Step does nothing and TakeCancel stays
  // false.
  ThumbnailProgress(QWidget* parent, int total) {
    if (parent == nullptr) return;
    dialog_ = std::make_unique<QDialog>(parent);
    dialog_->setObjectName(QStringLiteral("NahledyProgressF"));
    dialog_->setWindowTitle(QStringLiteral("Upravení náhledových obrázků"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    // The range is the number of planned pictures; Step sets the count done so far.
    bar_ = new QProgressBar(dialog_.get());
    bar_->setRange(0, total);
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"), dialog_.get());
    cancel->setObjectName(QStringLiteral("ZrusitB"));
    // The click only sets a flag; the loop reads and resets it through TakeCancel.
    QObject::connect(cancel, &QPushButton::clicked, [this] { cancel_clicked_ = true; });
    auto* layout = new QVBoxLayout(dialog_.get());
    layout->addWidget(new QLabel(QStringLiteral("Upravení náhledových obrázků"), dialog_.get()));
    layout->addWidget(bar_);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    dialog_->resize(420, dialog_->sizeHint().height());
    // Shown without blocking; application modality keeps other windows from taking input while the
    // loop runs.
    dialog_->show();
  }
  void Step(int done) {
    if (bar_ == nullptr) return;
    bar_->setValue(done);
    // Lets the bar repaint and a Cancel click arrive while the loop runs on this thread.
    QCoreApplication::processEvents();
  }
  // The cancel button was clicked since the last call.
  bool TakeCancel() { return std::exchange(cancel_clicked_, false); }

 private:
  // Owns the window, which closes when the progress object leaves scope at the end of the loop.
  std::unique_ptr<QDialog> dialog_;
  QProgressBar* bar_ = nullptr;
  bool cancel_clicked_ = false;
};

}  // namespace

int ThumbnailLimit(const app::Session& session) {
  const int64_t limit = session.supplier().KlientInteger("KatalogViewMaxVelikostObr", 100);
  // Values outside 1..4096 fall back to 100: 0 gives 100, 5000 gives 100, 200 stays 200.
  return limit > 0 && limit <= 4096 ? static_cast<int>(limit) : 100;
}

fs::path ThumbnailFolder(app::Session& session) {
  const fs::path pictures = session.catalog().PictureFolder();
  if (pictures.empty()) return {};
  // An existing Prew found by ResolveOrEmpty wins; otherwise the plain pictures/Prew path is
  // returned, whether or not it exists.
  const fs::path prew = config::ProgramFolder(pictures).ResolveOrEmpty("Prew");
  return prew.empty() ? pictures / "Prew" : prew;
}

ThumbnailResult MakeThumbnail(const QString& source, const QString& target, int limit,
                              const HeadDecoder& decode_head) {
  // Decoded at full size: the thumbnail is scaled from the whole picture.
  const DecodedPicture picture = DecodePictureFile(source, decode_head, 1 << 15);
  // An unreadable picture is kept (NotWritten), while a damaged one is reported so the callers
  // delete it.
  if (picture.unreadable) return ThumbnailResult::NotWritten;
  if (picture.damaged) return ThumbnailResult::Damaged;
  const QImage& image = picture.image;
  // A computed size with a zero side is treated as a damaged picture.
  const catalog::PixelSize size = catalog::ThumbnailSize({image.width(), image.height()}, limit);
  if (size.width <= 0 || size.height <= 0) return ThumbnailResult::Damaged;
  // ThumbnailSize already fixed both sides, so the aspect ratio is not adjusted again; RGB32 drops
  // alpha, which JPEG cannot store.
  const QImage thumbnail =
      image.convertToFormat(QImage::Format_RGB32)
          .scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // QSaveFile writes to a temporary file: cancelWriting discards it and the old thumbnail stays
  // until commit succeeds.
  QSaveFile file(target);
  if (!file.open(QIODevice::WriteOnly)) return ThumbnailResult::NotWritten;
  QImageWriter writer(&file, "jpg");
  writer.setQuality(85);
  if (!writer.write(thumbnail)) {
    file.cancelWriting();
    return ThumbnailResult::NotWritten;
  }
  return file.commit() ? ThumbnailResult::Written : ThumbnailResult::NotWritten;
}

bool GenerateThumbnails(app::Session& session, text::UserPrompts& prompts,
                        const ThumbnailOptions& options, QWidget* parent) {
  const text::MessageCatalogue& messages = session.messages();
  // Without a preset the default is No (only the missing ones), and that is what a silent run
  // uses.
  text::Answer answer = options.preset.value_or(text::Answer::No);
  if (!options.silent && !options.preset) {
    answer = prompts.AskYesNoCancel(messages.LookupText(
        "KatalogViewNewGen",
        "Chcete znovu vygenerovat všechny obrázky nebo pouze chybějící ?\r\nANO - znovu "
        "vygenerovat\r\nNE - vygenerovat pouze chybějící\r\nZrušit - nic negenerovat"));
  }
  if (answer == text::Answer::Cancel) return false;
  const fs::path pictures = session.catalog().PictureFolder();
  const fs::path prew = ThumbnailFolder(session);
  std::error_code ec;
  // create_directories reports no error for a folder that already exists; is_directory then
  // confirms the path is a folder and not a file.
  if (prew.empty() || (fs::create_directories(prew, ec), ec) || !fs::is_directory(prew, ec)) {
    ShowThumbnailError(session, prompts);
    return false;
  }
  const int limit = ThumbnailLimit(session);
  const fs::path list_file = ThumbnailListFile(session);
  auto read = catalog::ThumbnailList::Read(list_file);
  // A missing or unreadable list is treated as empty.
  catalog::ThumbnailList list = read.ok() ? std::move(read).value() : catalog::ThumbnailList{};
  // Yes asks PlanThumbnails to redo every picture; the limit goes along as well.
  const std::vector<std::string> work = catalog::PlanThumbnails(
      list, catalog::JpegFilesOf(pictures), answer == text::Answer::Yes, limit);
  if (!work.empty()) {
    if (!options.silent) {
      prompts.ShowInfo(messages.LookupText(
          "KatalogViewInfo",
          "Nyní proběhne upravení obrázků pro použití v katalogovém zobrazení, po dobu této "
          "operace neukončujte program !"));
    }
    const HeadDecoder decode_head = HeadDecoderFor(session);
    ThumbnailProgress progress(parent, static_cast<int>(work.size()));
    int done = 0;
    for (const std::string& name : work) {
      // Both stops leave the loop with the pictures done so far marked, and the list is still
      // written below.
      if (options.keep_going && !options.keep_going()) break;
      // TakeCancel resets the flag, so answering No carries on and a later click asks again.
      if (progress.TakeCancel() &&
          prompts.AskQuestion(messages.LookupText("KatalogViewCancel",
                                                  "Opravdu chcete zrušit tuto operaci ?"))) {
        break;
      }
      // The thumbnail keeps the picture's file name inside Prew.
      const fs::path source = pictures / name;
      const ThumbnailResult made =
          MakeThumbnail(PathQ(source), PathQ(prew / name), limit, decode_head);
      // A damaged picture goes, so that the next download fetches it again; a thumbnail that
      // could not be saved leaves the picture as it is.
      if (made == ThumbnailResult::Damaged) fs::remove(source, ec);
      // A failed picture is marked too, with false.
      list.Mark(name, made == ThumbnailResult::Written);
      progress.Step(++done);
    }
  }
  // The limit is stored and the list written even when there was no work.
  list.set_limit(limit);
  if (!list.Write(list_file).ok()) {
    ShowThumbnailError(session, prompts);
    return false;
  }
  return true;
}

// The name must pass text::PlainNameInside for the picture folder; otherwise nothing is made and
// the list is not touched.
bool GenerateThumbnailFor(app::Session& session, const std::string& picture) {
  const fs::path pictures = session.catalog().PictureFolder();
  auto source = text::PlainNameInside(pictures, picture);
  const fs::path prew = ThumbnailFolder(session);
  std::error_code ec;
  if (!source.ok() || prew.empty() || (fs::create_directories(prew, ec), ec)) return false;
  // The thumbnail file and its list line use the ASCII lower-cased name; the source keeps the path
  // PlainNameInside returned.
  const std::string name = text::AsciiLower(picture);
  const int limit = ThumbnailLimit(session);
  const ThumbnailResult made =
      MakeThumbnail(PathQ(source.value()), PathQ(prew / name), limit, HeadDecoderFor(session));
  if (made == ThumbnailResult::Damaged) fs::remove(source.value(), ec);
  const bool written = made == ThumbnailResult::Written;
  const fs::path list_file = ThumbnailListFile(session);
  auto read = catalog::ThumbnailList::Read(list_file);
  catalog::ThumbnailList list = read.ok() ? std::move(read).value() : catalog::ThumbnailList{};
  // A list made under another limit is remade as a whole by the next GenerateThumbnails; this
  // picture's line goes in either way.
  if (list.limit() != limit) {
    // A list made under another limit is emptied so that it holds only lines made under the
    // current limit.
    list.Clear();
    list.set_limit(limit);
  }
  list.Mark(name, written);
  // False when either the thumbnail or the list was not written.
  return list.Write(list_file).ok() && written;
}

}  // namespace mirvo::ui

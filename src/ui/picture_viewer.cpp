/*
 * Shows one item's picture in a dialog, refitted to the label on every resize, with its state
 * notice, the download choice and a delete button. Load checks the file, then takes a cached
 * decode from the shared PictureDecoder or requests one under this viewer's ticket. Decoded
 * accepts only results carrying that ticket and the item's path, so decodes for the panel or other
 * viewers are ignored. Deleting removes the files, drops them from the decoder's cache and runs
 * Load again.
 */
#include "ui/picture_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <atomic>
#include <utility>

#include "text/messages.h"
#include "text/user_prompts.h"
#include "ui/picture_decoder.h"
#include "ui/qt_text.h"

namespace mirvo::ui {

using catalog::PictureNotice;

namespace {
// The viewer's tickets never meet the picture panel's, which count up from 1.
quint64 NextViewerTicket() {
  // Atomic, so every viewer gets a distinct ticket; the first one handed out is 2^62 + 1.
  static std::atomic<quint64> next{quint64{1} << 62};
  return ++next;
}
}  // namespace

PictureViewer::PictureViewer(PictureItem item, PictureDecoder& decoder,
                             const DownloadChoiceHook& hook,
                             const text::MessageCatalogue& messages, text::UserPrompts& prompts,
                             QString thumbnail, QWidget* parent)
    : QDialog(parent),
      item_(std::move(item)),
      decoder_(decoder),
      hook_(hook),
      messages_(messages),
      prompts_(prompts),
      thumbnail_(std::move(thumbnail)),
      ticket_(NextViewerTicket()) {
  setObjectName(QStringLiteral("TObrNahledF"));
  setWindowTitle(QStringLiteral("Náhled obrázku"));
  resize(640, 560);
  picture_label_ = new QLabel(this);
  picture_label_->setObjectName(QStringLiteral("ObrazekImg"));
  picture_label_->setAlignment(Qt::AlignCenter);
  // Ignored lets the label shrink below its pixmap, so a smaller window can still refit the
  // picture.
  picture_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  picture_label_->setMinimumSize(64, 64);
  auto* name = new QLabel(ToQ(item_.name), this);
  name->setObjectName(QStringLiteral("NazevL"));
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  name->setWordWrap(true);
  state_label_ = new QLabel(this);
  state_label_->setObjectName(QStringLiteral("StavL"));
  state_label_->setWordWrap(true);
  group_ = BuildDownloadChoiceGroup(this);
  for (int i = 0; i < 3; ++i) {
    connect(group_.choices[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] {
      // Without a set hook a click stores nothing; the box is then disabled by SyncChoice.
      if (syncing_ || !hook_.set) return;
      hook_.set(item_.ean, item_.picture, i);  // written at once
      // Reads the choice back, so the buttons show what the hook actually stored.
      SyncChoice();
    });
  }
  delete_button_ = new QPushButton(QStringLiteral("Smazat"), this);
  delete_button_->setObjectName(QStringLiteral("SmazatB"));
  connect(delete_button_, &QPushButton::clicked, this, &PictureViewer::DeletePicture);
  auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
  close->setObjectName(QStringLiteral("ZavritB"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(group_.box);
  buttons->addStretch(1);
  buttons->addWidget(delete_button_, 0, Qt::AlignBottom);
  buttons->addWidget(close, 0, Qt::AlignBottom);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture_label_, 1);
  layout->addWidget(name);
  layout->addWidget(state_label_);
  layout->addLayout(buttons);
  // Connected before Load requests a decode, so that decode's result is received.
  connect(&decoder_, &PictureDecoder::decoded, this, &PictureViewer::Decoded);
  SyncChoice();
  Load();
}

void PictureViewer::Load() {
  // Clears any earlier picture first, so a reload after deletion shows nothing stale.
  image_ = {};
  ShowImage();
  const bool present = !item_.path.isEmpty() && QFileInfo(item_.path).isFile();
  delete_button_->setEnabled(present);
  if (!present) {
    ShowNotice(item_.state == catalog::kPictureNone ? PictureNotice::NoPicture
                                                    : PictureNotice::NotDownloaded);
    return;
  }
  // A cached image goes straight through Decoded under this viewer's own ticket, so it passes that
  // check.
  if (auto cached = decoder_.cached(item_.path)) {
    Decoded(ticket_, item_.path, *cached, false, false);
    return;
  }
  // Blanks the state text while the decode is pending.
  ShowNotice(PictureNotice::None);
  decoder_.request(item_.path, ticket_);
}

void PictureViewer::Decoded(quint64 ticket, const QString& path, const QImage& image,
                            bool damaged, bool unreadable) {
  if (ticket != ticket_ || path != item_.path) return;
  if (unreadable) {
    ShowNotice(PictureNotice::NotDownloaded);
    return;
  }
  // A damaged file is deleted and forgotten so it is never shown again; with no file left, delete
  // is disabled.
  if (damaged) {
    QFile::remove(path);
    decoder_.forget(path);
    delete_button_->setEnabled(false);
    ShowNotice(PictureNotice::Corrupted);
    return;
  }
  image_ = image;
  ShowImage();
  // An item whose state is kPictureOlder shows the picture but notes a newer one on the server.
  ShowNotice(item_.state == catalog::kPictureOlder ? PictureNotice::NewOnServer
                                                   : PictureNotice::Current);
}

void PictureViewer::ShowNotice(PictureNotice notice) {
  notice_ = notice;
  const catalog::NoticeText text = catalog::TextOfNotice(notice);
  // None gives an empty label; any other notice is looked up by key, with the Czech text as
  // fallback.
  state_label_->setText(notice == PictureNotice::None
                            ? QString()
                            : ToQ(messages_.LookupText(text.key, text.czech)));
}

void PictureViewer::ShowImage() {
  if (image_.isNull()) {
    picture_label_->clear();
    return;
  }
  const catalog::PixelSize size = catalog::FitPicture(
      {image_.width(), image_.height()}, {picture_label_->width(), picture_label_->height()});
  // A label not yet laid out can yield an empty size; the old pixmap stays and resizeEvent refits
  // it later.
  if (size.width <= 0 || size.height <= 0) return;
  picture_label_->setPixmap(QPixmap::fromImage(
      image_.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void PictureViewer::SyncChoice() {
  const int choice = hook_.get ? hook_.get(item_.ean, item_.picture) : 0;
  syncing_ = true;
  // Stored choices outside 0..2 are clamped, e.g. 5 checks the high-quality button.
  group_.choices[static_cast<size_t>(std::clamp(choice, 0, 2))]->setChecked(true);
  syncing_ = false;
  // A choice only makes sense for a named picture and a hook that can store it.
  group_.box->setEnabled(static_cast<bool>(hook_.set) && !item_.picture.empty());
}

void PictureViewer::DeletePicture() {
  const std::string question =
      messages_.LookupText("ConfirmDeletePB", "Opravdu chcete smazat obrázek zboží") + " " +
      item_.name + messages_.LookupText("ConfirmDeletePA", "?");
  // Declining leaves both files and the cache untouched.
  if (!prompts_.AskQuestion(question)) return;
  QFile::remove(item_.path);
  decoder_.forget(item_.path);
  if (!thumbnail_.isEmpty()) {
    QFile::remove(thumbnail_);
    decoder_.forget(thumbnail_);
  }
  // With the file gone, Load shows NoPicture or NotDownloaded and disables delete.
  Load();
}

void PictureViewer::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ShowImage();
}

}  // namespace mirvo::ui

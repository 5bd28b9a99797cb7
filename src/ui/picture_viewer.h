// The picture viewer `TObrNahledF` ("Náhled obrázku"): one item's picture at the size of the
// window, its name, whether it is current, the download choice of the next picture download and
// "Smazat", which deletes the picture (and its thumbnail) after asking.
#pragma once

#include <QDialog>
#include <QImage>

#include "catalog/item_pictures.h"
#include "ui/picture_panel.h"

class QLabel;
class QPushButton;

namespace mirvo::text {
class MessageCatalogue;
class UserPrompts;
}  // namespace mirvo::text

namespace mirvo::ui {

class PictureDecoder;

class PictureViewer : public QDialog {
  Q_OBJECT
 public:
  // `thumbnail`: the item's thumbnail file, deleted with the picture (empty: none).
  PictureViewer(PictureItem item, PictureDecoder& decoder, const DownloadChoiceHook& hook,
                const text::MessageCatalogue& messages, text::UserPrompts& prompts,
                QString thumbnail = {}, QWidget* parent = nullptr);

  catalog::PictureNotice notice() const { return notice_; }
  const QImage& picture() const { return image_; }
  // "Smazat" (also for tests).
  void DeletePicture();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Load();
  void Decoded(quint64 ticket, const QString& path, const QImage& image, bool damaged,
               bool unreadable);
  void ShowNotice(catalog::PictureNotice notice);
  void ShowImage();
  void SyncChoice();

  PictureItem item_;
  PictureDecoder& decoder_;
  const DownloadChoiceHook& hook_;
  const text::MessageCatalogue& messages_;
  text::UserPrompts& prompts_;
  QString thumbnail_;
  QLabel* picture_label_ = nullptr;
  QLabel* state_label_ = nullptr;
  DownloadChoiceGroup group_;
  QPushButton* delete_button_ = nullptr;
  QImage image_;
  catalog::PictureNotice notice_ = catalog::PictureNotice::None;
  quint64 ticket_;
  bool syncing_ = false;
};

}  // namespace mirvo::ui

// The picture and note panel `ObrPoznP` beside the price list: `DisplayPicture` shows the
// current item's picture (decoded off the user-interface thread, see PictureDecoder) or what
// stands instead of it, the file's date, the download choice `StahnoutGB` and the item's note or
// long description. It follows the current record of the price list and of the order, and the
// filter, through a restartable 50 ms timer.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/attachments.h"
#include "catalog/item_pictures.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QTableView;
namespace mirvo::ui {
class PriceGrid;
}
class QMenu;
class QToolButton;
class QUrl;

namespace mirvo::app {
class Session;
}
namespace mirvo::catalog {
class CatalogSession;
}

namespace mirvo::ui {

class PictureDecoder;

// The item a picture display is about.
struct PictureItem {
  std::string ean;
  std::string name;     // `Nazev`
  std::string note;     // `Poznamka`
  int state = 0;        // `OBR`
  std::string picture;  // the picture file name (lower case); empty when none
  QString path;         // the picture file in the picture folder; empty when the name is refused
};

// The download choice of the next picture download per item (`mirvo.dlp`): 0 none, 1 low and
// 2 high quality. Whoever keeps the list gives the panel these two.
struct DownloadChoiceHook {
  std::function<int(const std::string& ean, const std::string& picture)> get;
  std::function<void(const std::string& ean, const std::string& picture, int choice)> set;
};

// The group "Při příští aktualizaci" with its three choices, for the panel and the viewer.
struct DownloadChoiceGroup {
  QGroupBox* box = nullptr;  // `StahnoutGB`
  std::array<QRadioButton*, 3> choices{};
};
DownloadChoiceGroup BuildDownloadChoiceGroup(QWidget* parent);

class PicturePanel : public QObject {
  Q_OBJECT
 public:
  // Fills `panel` (`ObrPoznP`, with its picture label `ObrazekImg`); follows `price_grid` and
  // `order_grid`.
  PicturePanel(QFrame* panel, app::Session& session, PriceGrid* price_grid, PriceGrid* order_grid,
               QObject* parent = nullptr);
  ~PicturePanel() override;

  void setDownloadChoiceHook(DownloadChoiceHook hook);
  const DownloadChoiceHook& downloadChoiceHook() const { return hook_; }
  // The decoder, with the supplier's head decoding in force (also for the viewers).
  PictureDecoder& decoder() {
    UpdateHeadDecoder();
    return *decoder_;
  }

  // A record of the price list (or of the order) became current, or the filter changed: the
  // display follows after the 50 ms timer.
  void priceListCurrentChanged();
  void orderCurrentChanged();
  QTimer& displayTimer() { return timer_; }
  // `DisplayPicture` at once.
  void DisplayPicture();

  // What the panel shows (also for tests).
  const std::optional<PictureItem>& item() const { return item_; }
  catalog::PictureNotice notice() const { return notice_; }
  // The picture shown, at its shown size; null while none is shown.
  const QImage& shownPicture() const { return shown_; }
  // The item of the picture for the viewer: the current one of the table last followed.
  std::optional<PictureItem> CurrentItem();

  // --- The item's further pictures (`ObrazkyData`) -------------------------------------------
  // The previous or next of the item's pictures: its own first, then the further ones.
  void showPreviousPicture();
  void showNextPicture();
  // -1 while the item's own picture is shown, else the position among the further ones.
  int furtherPicture() const { return further_index_; }
  int furtherPictureCount() const { return static_cast<int>(further_.size()); }

  // --- The attachment menu `PrilohyBtn` ------------------------------------------------------
  // How a file is opened with the desktop's program for it (tests give their own).
  void setFileOpener(std::function<bool(const QUrl&)> opener) { opener_ = std::move(opener); }
  // The current item's files (empty without `Prilohy/` or without files).
  const std::vector<catalog::AttachedFile>& attachedFiles() const { return files_; }
  // The menu of the current item's files (creating `Prilohy/` first); null after the folder's
  // message. Its actions carry the file's index as data.
  std::unique_ptr<QMenu> BuildAttachmentMenu();
  // Choosing entry `index` of that menu.
  catalog::AttachmentOutcome ChooseAttachment(size_t index);

 signals:
  // A double click on the picture: the picture viewer for the item.
  void viewerRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Source { PriceList, Order };
  void BuildWidgets();
  void Schedule(Source source);
  void UpdateHeadDecoder();
  void ShowNotice(catalog::PictureNotice notice);
  void ShowImage(const QImage& image);
  void ShowDescription(const PictureItem& item);
  void Decoded(quint64 ticket, const QString& path, const QImage& image, bool damaged,
               bool unreadable);
  void ChoiceClicked(int choice);
  void SyncChoice();
  std::string LongDescriptionOf(const std::string& ean) const;
  void RefreshAttachments();
  // Replaces the item's own picture by the further one chosen, when one is.
  void ApplyFurtherPicture(PictureItem& item);
  void ShowAttachmentMenu();

  QFrame* panel_;
  app::Session& session_;
  PriceGrid* price_grid_;
  PriceGrid* order_grid_;
  QLabel* picture_ = nullptr;       // `ObrazekImg`
  QLabel* notice_label_ = nullptr;  // `ObrazekL`
  QLabel* date_ = nullptr;          // `ObrDatumL`
  DownloadChoiceGroup group_;
  QPlainTextEdit* description_ = nullptr;  // `PoznamkaM`
  QToolButton* attachments_ = nullptr;     // `PrilohyBtn`
  QToolButton* previous_ = nullptr;        // `ObrPredchoziBtn`
  QToolButton* next_ = nullptr;            // `ObrDalsiBtn`
  std::vector<std::string> further_;       // the item's further picture files
  std::string further_ean_;                // the item they belong to
  int further_index_ = -1;
  std::vector<catalog::AttachedFile> files_;
  std::function<bool(const QUrl&)> opener_;
  QTimer timer_;
  PictureDecoder* decoder_;
  DownloadChoiceHook hook_;
  Source source_ = Source::PriceList;
  std::optional<PictureItem> item_;
  catalog::PictureNotice notice_ = catalog::PictureNotice::None;
  QImage picture_image_;  // the decoded picture of the current item
  QImage shown_;
  quint64 ticket_ = 0;
  bool clicked_ = false;  // the picture was clicked during this display
  bool syncing_ = false;
  std::string head_key_;  // the `PicPwd` the decoder was given
};

// The item of physical row `row` of the catalogue's `Data`.
PictureItem PictureItemOfRow(catalog::CatalogSession& catalog, uint32_t row);

}  // namespace mirvo::ui

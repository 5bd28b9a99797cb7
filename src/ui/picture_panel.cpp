/*
 * Shows, for the item current in the price list or the order grid, its picture with a date and a
 * notice, the download choice for the next update, a description, attachments and further
 * pictures. Current-row changes and price-list resets call `Schedule`, which restarts a 50 ms
 * single-shot timer. `DisplayPicture` then resolves the item, may switch to a further picture,
 * asks `catalog::DecidePicture` whether to load, and shows a cached image or requests decoding
 * under a fresh ticket. `Decoded` accepts only the result for the latest ticket and path. The
 * download-choice radios are read and written through the hook, with `syncing_` guarding
 * programmatic updates.
 */
#include "ui/picture_panel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>

#include "app/session.h"
#include "catalog/catalog_session.h"
#include "catalog/price_tables.h"
#include "text/ascii.h"
#include "text/files.h"
#include "ui/memtable_model.h"
#include "ui/picture_decoder.h"
#include "ui/price_grid.h"
#include "ui/qt_text.h"

namespace mirvo::ui {

namespace fs = std::filesystem;
using catalog::PictureNotice;

// There are three radios; their index is the value passed to and read from the download-choice
// hook, with 0 (no download) checked at first.
DownloadChoiceGroup BuildDownloadChoiceGroup(QWidget* parent) {
  DownloadChoiceGroup out;
  out.box = new QGroupBox(QStringLiteral("Při příští aktualizaci"), parent);
  out.box->setObjectName(QStringLiteral("StahnoutGB"));
  auto* layout = new QVBoxLayout(out.box);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(0);
  static constexpr const char* kCaptions[] = {"Nestahovat", "Stáhnout v nízké kvalitě",
                                              "Stáhnout ve vysoké kvalitě"};
  static constexpr const char* kNames[] = {"NestahovatRB", "NizkaKvalitaRB", "VysokaKvalitaRB"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf8(kCaptions[i]), out.box);
    radio->setObjectName(QString::fromLatin1(kNames[i]));
    layout->addWidget(radio);
    out.choices[static_cast<size_t>(i)] = radio;
  }
  out.choices[0]->setChecked(true);
  return out;
}

// `path` stays empty unless the price list's picture name resolves as a plain name inside the
// picture folder; `DisplayPicture` then treats the picture as not present.
PictureItem PictureItemOfRow(catalog::CatalogSession& catalog, uint32_t row) {
  const tables::MemTable& data = catalog.data();
  PictureItem item;
  item.ean = data.TextAt(row, catalog::kEAN);
  item.name = data.TextAt(row, catalog::kNazev);
  item.note = data.TextAt(row, catalog::kPoznamka);
  item.state = static_cast<int>(data.NumberAt(row, catalog::kOBR));
  item.picture = catalog.PictureFileNameOf(row);
  if (!item.picture.empty()) {
    // The name comes from the price list: a plain name inside the picture folder only.
    auto path = text::PlainNameInside(catalog.PictureFolder(), item.picture);
    if (path.ok()) item.path = QString::fromStdString(path.value().string());
  }
  return item;
}

PicturePanel::PicturePanel(QFrame* panel, app::Session& session, PriceGrid* price_grid,
                           PriceGrid* order_grid, QObject* parent)
    : QObject(parent),
      panel_(panel),
      session_(session),
      price_grid_(price_grid),
      order_grid_(order_grid),
      decoder_(new PictureDecoder(this)) {
  BuildWidgets();
  timer_.setSingleShot(true);
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, &PicturePanel::DisplayPicture);
  connect(decoder_, &PictureDecoder::decoded, this, &PicturePanel::Decoded);
  // The current record of either grid, and a filter pass of the price list.
  auto follow = [this](PriceGrid* grid, Source source) {
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, source] { Schedule(source); });
    connect(grid->model(), &QAbstractItemModel::modelReset, this, [this, source] {
      if (source == Source::PriceList) Schedule(source);
    });
  };
  follow(price_grid_, Source::PriceList);
  if (order_grid_ != nullptr) follow(order_grid_, Source::Order);
}

void PicturePanel::BuildWidgets() {
  // The panel must hold a label named `ObrazekImg`; it is used without a check.
  picture_ = panel_->findChild<QLabel*>(QStringLiteral("ObrazekImg"));
  picture_->setMinimumSize(32, 32);
  // An ignored size policy keeps the label's size apart from the pixmap; `ShowImage` scales the
  // picture to the label instead.
  picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  picture_->installEventFilter(this);
  // The panel's layout must be a QVBoxLayout; the cast is not checked.
  auto* layout = static_cast<QVBoxLayout*>(panel_->layout());
  date_ = new QLabel(panel_);
  date_->setObjectName(QStringLiteral("ObrDatumL"));
  date_->setAlignment(Qt::AlignRight);
  notice_label_ = new QLabel(panel_);
  notice_label_->setObjectName(QStringLiteral("ObrazekL"));
  notice_label_->setAlignment(Qt::AlignCenter);
  notice_label_->setWordWrap(true);
  group_ = BuildDownloadChoiceGroup(panel_);
  for (int i = 0; i < 3; ++i) {
    connect(group_.choices[static_cast<size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { ChoiceClicked(i); });
  }
  description_ = new QPlainTextEdit(panel_);
  description_->setObjectName(QStringLiteral("PoznamkaM"));
  description_->setReadOnly(true);
  description_->setFocusPolicy(Qt::ClickFocus);
  attachments_ = new QToolButton(panel_);
  attachments_->setObjectName(QStringLiteral("PrilohyBtn"));
  attachments_->setText(QStringLiteral("Přílohy"));
  attachments_->setToolTip(QStringLiteral("Soubory připojené ke zboží"));
  attachments_->setEnabled(false);
  attachments_->hide();
  connect(attachments_, &QToolButton::clicked, this, &PicturePanel::ShowAttachmentMenu);
  // `ChooseAttachment` opens downloaded files through this function.
  opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  previous_ = new QToolButton(panel_);
  previous_->setObjectName(QStringLiteral("ObrPredchoziBtn"));
  previous_->setArrowType(Qt::LeftArrow);
  previous_->setToolTip(QStringLiteral("Předchozí obrázek"));
  next_ = new QToolButton(panel_);
  next_->setObjectName(QStringLiteral("ObrDalsiBtn"));
  next_->setArrowType(Qt::RightArrow);
  next_->setToolTip(QStringLiteral("Další obrázek"));
  for (QToolButton* button : {previous_, next_}) {
    button->setEnabled(false);
    button->hide();
  }
  connect(previous_, &QToolButton::clicked, this, &PicturePanel::showPreviousPicture);
  connect(next_, &QToolButton::clicked, this, &PicturePanel::showNextPicture);
  auto* top = new QHBoxLayout;
  top->addWidget(attachments_);
  top->addWidget(previous_);
  top->addWidget(next_);
  top->addStretch(1);
  top->addWidget(date_);
  // The row of buttons and the date goes above everything already in the panel's layout.
  layout->insertLayout(0, top);
  layout->addWidget(notice_label_);
  layout->addWidget(group_.box);
  layout->addWidget(description_);
  date_->hide();
  notice_label_->hide();
  group_.box->hide();
  description_->hide();
}

PicturePanel::~PicturePanel() = default;

void PicturePanel::setDownloadChoiceHook(DownloadChoiceHook hook) {
  hook_ = std::move(hook);
  // The radios are synced at once, so they show the hook's value for the current item.
  SyncChoice();
}

void PicturePanel::priceListCurrentChanged() {
  Schedule(Source::PriceList);
}
void PicturePanel::orderCurrentChanged() {
  Schedule(Source::Order);
}

void PicturePanel::Schedule(Source source) {
  source_ = source;
  // Example: three row changes within 50 ms give one display, using the source of the last change.
  timer_.start();  // a running timer starts again: only the last change is displayed
}

std::optional<PictureItem> PicturePanel::CurrentItem() {
  catalog::CatalogSession& catalog = session_.catalog();
  tables::MemTable& data = catalog.data();
  if (source_ == Source::Order && order_grid_ != nullptr) {
    // For the order, the line's EAN is looked up by a linear search over all price-list rows,
    // filtered out or not; an EAN absent from the price list gives no item.
    const auto record = order_grid_->tableModel().recordAt(order_grid_->currentIndex().row());
    if (!record) return std::nullopt;
    const std::string ean = catalog.tables().obj.TextAt(*record, catalog::kEAN);
    for (uint32_t row = 0; row < data.TotalRowCount(); ++row) {
      if (data.RawTextAt(row, catalog::kEAN) == ean) return PictureItemOfRow(catalog, row);
    }
    return std::nullopt;
  }
  std::optional<uint32_t> record;
  if (price_grid_->currentIndex().isValid()) {
    record = price_grid_->tableModel().recordAt(price_grid_->currentIndex().row());
  }
  // Without a valid grid row, the table's own current row is used, and the record must pass the
  // current filter.
  if (!record) record = data.CurrentRow();
  if (!record || !data.PassesFilter(*record)) return std::nullopt;
  return PictureItemOfRow(catalog, *record);
}

void PicturePanel::DisplayPicture() {
  timer_.stop();
  // Hidden on purpose (no pictures, or the catalogue view): nothing to decode. Showing it again
  // asks for a display.
  if (!panel_->isVisibleTo(panel_->window())) return;
  std::optional<PictureItem> item = CurrentItem();
  // A chosen further picture replaces the item's picture, path and state before the comparison
  // below, so stepping between pictures counts as a change.
  if (item) ApplyFurtherPicture(*item);
  const bool same = item && item_ && item->ean == item_->ean && item->path == item_->path &&
                    item->state == item_->state;
  // `clicked_` survives only while the same EAN, path and state stay shown; it keeps the
  // new-picture notice dismissed after a click.
  if (!same) clicked_ = false;
  item_ = std::move(item);
  // Each display gets a new ticket, so `Decoded` drops results requested for earlier records.
  ++ticket_;  // whatever is still being decoded for an earlier record is not shown
  date_->hide();
  if (!item_) {
    picture_image_ = {};
    ShowImage({});
    ShowNotice(PictureNotice::None);
    description_->hide();
    RefreshAttachments();
    return;
  }
  ShowDescription(*item_);
  RefreshAttachments();
  const bool pictures_off = session_.settings().ReadFlag("Odberatel", "ObrazkyZakaz");
  const QFileInfo file(item_->path);
  const bool present = !item_->path.isEmpty() && file.isFile();
  const catalog::PictureDecision decision =
      catalog::DecidePicture(item_->state, pictures_off, present, clicked_);
  if (!decision.load) {
    picture_image_ = {};
    ShowImage({});
    ShowNotice(decision.notice);
    return;
  }
  UpdateHeadDecoder();
  // The file's modification date is shown in the form yyMMdd.
  date_->setText(file.lastModified().toString(QStringLiteral("yyMMdd")));
  date_->show();
  // The notice is shown once the picture has loaded (a damaged one has its own).
  ShowNotice(PictureNotice::None);
  // On a cache hit the picture and the decision's notice appear at once; on a miss the label is
  // cleared and `Decoded` finishes the display.
  if (auto cached = decoder_->cached(item_->path)) {
    picture_image_ = *cached;
    ShowImage(picture_image_);
    ShowNotice(decision.notice);
    return;
  }
  picture_image_ = {};
  ShowImage({});
  decoder_->request(item_->path, ticket_);
}

void PicturePanel::UpdateHeadDecoder() {
  // The supplier's configuration is read at start-up and again after a price-list update.
  const std::string key = session_.supplier().Klient("PicPwd");
  // The head decoder is rebuilt only when the key changes, so requests keep reusing the same
  // function.
  if (key == head_key_) return;
  head_key_ = key;
  decoder_->setHeadDecoder(HeadDecoderFor(session_));
}

void PicturePanel::Decoded(quint64 ticket, const QString& path, const QImage& image, bool damaged,
                           bool unreadable) {
  // A stale or mismatched result is dropped.
  if (ticket != ticket_ || !item_ || path != item_->path) return;  // an earlier record's
  // The file vanished or could not be read: the picture stays empty and the notice says it is not
  // downloaded.
  if (unreadable) {
    ShowNotice(PictureNotice::NotDownloaded);
    return;
  }
  if (damaged) {
    // Deleted, so that the next picture download fetches it again.
    QFile::remove(path);
    decoder_->forget(path);
    date_->hide();
    ShowNotice(PictureNotice::Corrupted);
    return;
  }
  picture_image_ = image;
  ShowImage(picture_image_);
  // The picture did load, so the notice is decided with pictures allowed and the file present.
  ShowNotice(catalog::DecidePicture(item_->state, false, true, clicked_).notice);
}

void PicturePanel::ShowImage(const QImage& image) {
  if (image.isNull()) {
    shown_ = {};
    picture_->clear();
    return;
  }
  // If `FitPicture` gives a zero side for the current label size, nothing is shown.
  const catalog::PixelSize size =
      catalog::FitPicture({image.width(), image.height()}, {picture_->width(), picture_->height()});
  if (size.width <= 0 || size.height <= 0) {
    shown_ = {};
    picture_->clear();
    return;
  }
  // Scaling happens only when the fitted size differs from the image's own.
  shown_ =
      (size.width == image.width() && size.height == image.height())
          ? image
          : image.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  picture_->setPixmap(QPixmap::fromImage(shown_));
}

void PicturePanel::ShowNotice(PictureNotice notice) {
  notice_ = notice;
  if (notice == PictureNotice::None) {
    notice_label_->hide();
    group_.box->hide();
    return;
  }
  const catalog::NoticeText text = catalog::TextOfNotice(notice);
  notice_label_->setText(ToQ(session_.messages().LookupText(text.key, text.czech)));
  notice_label_->show();
  // The download choice appears only for notices that offer a download, and it is synced to the
  // hook whenever it may show.
  group_.box->setVisible(catalog::NoticeOffersDownload(notice));
  SyncChoice();
}

// Both the ean and TEXT fields are required. Without a jazyk field, the first row with the EAN
// wins. Otherwise the row's language must equal the messages' language (CZ when empty), compared
// in ASCII upper case.
std::string PicturePanel::LongDescriptionOf(const std::string& ean) const {
  const tables::MemTable& t = session_.catalog().tables().poznamky_table;
  const int f_ean = t.FieldIndex("ean");
  const int f_text = t.FieldIndex("TEXT");
  if (f_ean < 0 || f_text < 0) return {};
  const int f_lang = t.FieldIndex("jazyk");
  std::string language =
      session_.messages().LanguageCode().empty() ? "CZ" : session_.messages().LanguageCode();
  text::AsciiUpperInPlace(language);
  for (uint32_t r = 0; r < t.TotalRowCount(); ++r) {
    if (t.RawTextAt(r, f_ean) != ean) continue;
    std::string lang = f_lang >= 0 ? t.TextAt(r, f_lang) : std::string();
    text::AsciiUpperInPlace(lang);
    if (f_lang < 0 || lang == language) return t.TextAt(r, f_text);
  }
  return {};
}

void PicturePanel::ShowDescription(const PictureItem& item) {
  // Long descriptions are loaded only when they are switched on.
  const bool long_on = session_.catalog().tables().poznamky_table.TotalRowCount() > 0;
  const std::string long_text = long_on ? LongDescriptionOf(item.ean) : std::string();
  const bool visible =
      catalog::DescriptionPaneVisible(long_on, !long_text.empty(), !item.note.empty(),
                                      session_.supplier().KlientFlag("PopisNeskryvat"));
  description_->setPlainText(ToQ(long_on ? long_text : item.note));
  description_->setVisible(visible);
}

void PicturePanel::SyncChoice() {
  // Without a getter or an item, the choice is 0. Values outside 0..2 are clamped; for example, 5
  // checks the high-quality radio.
  const int choice = (hook_.get && item_) ? hook_.get(item_->ean, item_->picture) : 0;
  syncing_ = true;
  group_.choices[static_cast<size_t>(std::clamp(choice, 0, 2))]->setChecked(true);
  syncing_ = false;
  // The group is editable only with a setter, an item, and a picture name to attach the choice to.
  group_.box->setEnabled(static_cast<bool>(hook_.set) && item_ && !item_->picture.empty());
}

void PicturePanel::ChoiceClicked(int choice) {
  if (syncing_ || !hook_.set || !item_) return;
  // Re-reading after the write makes the radios show what the hook actually stored.
  hook_.set(item_->ean, item_->picture, choice);
  SyncChoice();
}

// --- Further pictures ----------------------------------------------------------------------------

void PicturePanel::ApplyFurtherPicture(PictureItem& item) {
  catalog::CatalogSession& catalog = session_.catalog();
  // The further list is rebuilt only when the EAN changes, and index -1 means the item's own
  // picture; the same item refreshed keeps its place.
  if (item.ean != further_ean_) {
    further_ean_ = item.ean;
    further_index_ = -1;
    further_.clear();
    const tables::MemTable& t = catalog.tables().prilohy_data;
    const int f_name = t.FieldIndex("ObrName");
    if (catalog.price_list().attachments_present && f_name >= 0) {
      for (uint32_t row : catalog::AttachmentRows(catalog.tables(), catalog.price_list(), item.ean,
                                                  catalog::AttachmentKind::Pictures)) {
        // Names are lowercased, the item's own picture is skipped, and only plain names are kept.
        std::string name = text::AsciiLower(t.TextAt(row, f_name));
        // The attachments may list the item's own picture too: it is shown first already.
        if (name == item.picture) continue;
        if (text::IsPlainName(name)) further_.push_back(std::move(name));
      }
    }
  }
  const bool any = !further_.empty();
  previous_->setVisible(any);
  next_->setVisible(any);
  // Example: with two further pictures, index -1 disables previous and enables next; at index 1,
  // next is disabled.
  previous_->setEnabled(further_index_ >= 0);
  next_->setEnabled(further_index_ + 1 < static_cast<int>(further_.size()));
  if (further_index_ < 0 || further_index_ >= static_cast<int>(further_.size())) return;
  // A further picture: here and readable (the decoding checks it) or not downloaded.
  item.picture = further_[static_cast<size_t>(further_index_)];
  auto path = text::PlainNameInside(catalog.PictureFolder(), item.picture);
  item.path = path.ok() ? QString::fromStdString(path.value().string()) : QString();
  // The state is set from the file alone: present means current, otherwise missing, so the
  // decision offers a download for it.
  item.state = !item.path.isEmpty() && QFileInfo(item.path).isFile() ? catalog::kPictureCurrent
                                                                     : catalog::kPictureMissing;
}

void PicturePanel::showPreviousPicture() {
  // Stepping back stops at -1, the item's own picture.
  if (further_index_ < 0) return;
  --further_index_;
  Schedule(source_);
}

void PicturePanel::showNextPicture() {
  if (further_index_ + 1 >= static_cast<int>(further_.size())) return;
  ++further_index_;
  Schedule(source_);
}

// --- Attachments ---------------------------------------------------------------------------------

void PicturePanel::RefreshAttachments() {
  // The button shows whenever the price list has attachments, but is enabled only when the
  // attachment folder resolves and the item has files.
  files_.clear();
  const catalog::CatalogSession& catalog = session_.catalog();
  const bool present = catalog.price_list().attachments_present;
  attachments_->setVisible(present);
  if (present && item_) {
    const fs::path folder = session_.folder().ResolveOrEmpty("Prilohy");
    if (!folder.empty()) {
      files_ = catalog::AttachedFilesOf(session_.catalog().tables(), catalog.price_list(),
                                        item_->ean, folder);
    }
  }
  attachments_->setEnabled(!files_.empty());
}

std::unique_ptr<QMenu> PicturePanel::BuildAttachmentMenu() {
  // `AttachmentFolder` may prompt the user; a false result shows no menu.
  if (!catalog::AttachmentFolder(session_.folder(), session_.messages(), session_.prompts()))
    return nullptr;
  // Refreshed first, so the menu's indices match `files_` as it stands.
  RefreshAttachments();
  auto menu = std::make_unique<QMenu>(attachments_);
  menu->setObjectName(QStringLiteral("PrilohyMenu"));
  static constexpr QStyle::StandardPixmap kIcons[] = {
      QStyle::SP_DialogApplyButton, QStyle::SP_BrowserReload, QStyle::SP_ArrowDown};
  // Each action carries its index into `files_` as data, and its icon index is clamped to 0..2.
  for (size_t i = 0; i < files_.size(); ++i) {
    const catalog::AttachedFile& file = files_[i];
    QAction* action =
        menu->addAction(QApplication::style()->standardIcon(kIcons[std::clamp(file.icon, 0, 2)]),
                        ToQ(file.caption));
    action->setData(static_cast<qulonglong>(i));
    action->setProperty("icon_index", file.icon);
  }
  return menu;
}

catalog::AttachmentOutcome PicturePanel::ChooseAttachment(size_t index) {
  if (index >= files_.size()) return catalog::AttachmentOutcome::Cancelled;
  // A copy is taken, since `RefreshAttachments` below rebuilds `files_`.
  const catalog::AttachedFile file = files_[index];
  catalog::AttachmentActions actions;
  actions.download = [this](const std::string& remote, const fs::path& local) {
    // The wait cursor covers the blocking download and is restored whatever the result.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = session_.channel().DownloadFile(remote, local);
    QApplication::restoreOverrideCursor();
    return ok;
  };
  actions.open = [this](const fs::path& local) {
    return opener_ && opener_(QUrl::fromLocalFile(QString::fromStdString(local.string())));
  };
  const catalog::AttachmentOutcome outcome =
      catalog::OpenAttachment(file, session_.messages(), session_.prompts(), actions);
  // Refreshed after opening, so the list reflects what the download or open changed.
  RefreshAttachments();
  return outcome;
}

void PicturePanel::ShowAttachmentMenu() {
  std::unique_ptr<QMenu> menu = BuildAttachmentMenu();
  if (!menu) return;
  // The menu opens just below the button; closing it without a choice does nothing.
  QAction* chosen = menu->exec(attachments_->mapToGlobal(QPoint(0, attachments_->height())));
  if (chosen != nullptr) (void)ChooseAttachment(chosen->data().toULongLong());
}

bool PicturePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_) {
    switch (event->type()) {
      case QEvent::Resize:
        // Rescaling from the full decoded image, not from `shown_`, keeps a label that shrank and
        // grew again sharp.
        if (!picture_image_.isNull()) ShowImage(picture_image_);
        break;
      case QEvent::MouseButtonPress:
        // The user has seen the picture: the new-picture notice goes for this display.
        if (notice_ == PictureNotice::NewOnServer) {
          clicked_ = true;
          ShowNotice(PictureNotice::None);
        }
        break;
      case QEvent::MouseButtonDblClick:
        if (item_) emit viewerRequested();
        // Double clicks on the picture are consumed; the viewer is requested only while an item is
        // shown.
        return true;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace mirvo::ui

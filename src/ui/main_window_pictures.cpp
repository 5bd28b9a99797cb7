// The main window's item pictures: the picture panel beside the price list, the picture viewer
// it opens, and the catalogue view with its thumbnails.
#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <set>

#include "app/session.h"
#include "catalog/catalog_session.h"
#include "catalog/price_tables.h"
#include "ui/catalog_view.h"
#include "ui/colours.h"
#include "ui/main_window.h"
#include "ui/order_panel.h"
#include "ui/picture_panel.h"
#include "ui/picture_viewer.h"
#include "ui/price_grid.h"
#include "ui/qt_text.h"
#include "ui/qt_user_prompts.h"
#include "ui/thumbnails.h"

namespace mirvo::ui {

namespace {
QString PathQ(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}
}  // namespace

void MainWindow::BuildPictureActions(
    const std::function<QAction*(const char*, const QString&, const QKeySequence&)>& make) {
  catalog_view_action_ =
      make("KatalogViewA", QStringLiteral("&Katalogové zobrazení"), QKeySequence());
  catalog_view_action_->setCheckable(true);
  catalog_view_action_->setStatusTip(QStringLiteral("Zobrazí ceník jako katalog s obrázky"));
  connect(catalog_view_action_, &QAction::triggered, this,
          [this](bool checked) { setCatalogueView(checked); });
  thumbnails_action_ =
      make("GenerovatNahledyA", QStringLiteral("&Upravit náhledové obrázky..."), QKeySequence());
  thumbnails_action_->setStatusTip(
      QStringLiteral("Připraví obrázky pro práci v katalogovém zobrazení"));
  connect(thumbnails_action_, &QAction::triggered, this, &MainWindow::generateThumbnails);
}

void MainWindow::AttachPicturePanel(PriceGrid* order_grid) {
  picture_view_ = new PicturePanel(picture_panel_, session_, price_grid_, order_grid, this);
  connect(picture_view_, &PicturePanel::viewerRequested, this, &MainWindow::openPictureViewer);
  WirePictureDownload();
  // Wide enough for the download choices, whether they are shown or not: the panel does not
  // jump as the items change.
  picture_panel_->setMinimumWidth(
      fontMetrics().horizontalAdvance(QStringLiteral("Stáhnout ve vysoké kvalitě")) + 64);
  // A load (or a filter pass) of the price list may bring the first pictures.
  connect(price_grid_->model(), &QAbstractItemModel::modelReset, this,
          &MainWindow::ShowPicturePanelWhenUsed);
}

// The picture download's side of the window: the choices of the panel and the viewer are its
// lists, each picture that arrives gets its thumbnail in the catalogue view, and the cards show
// them once the download's reload ran.
void MainWindow::WirePictureDownload() {
  app::PictureDownloading& pictures = session_.pictures();
  picture_view_->setDownloadChoiceHook(
      {[&pictures](const std::string& ean, const std::string& picture) {
         return pictures.ChoiceOfPicture(ean, picture);
       },
       [this, &pictures](const std::string& ean, const std::string& picture, int choice) {
         const Status written = pictures.SetChoiceOfPicture(ean, picture, choice);
         if (!written.ok())
           session_.prompts().ShowTyped(written.message(), text::MessageType::Error);
       }});
  pictures.SetThumbnailHook([this](const std::filesystem::path& picture) {
    if (catalogue_view_on_) (void)GenerateThumbnailFor(session_, picture.filename().string());
  });
  pictures.SetAfterReload([this] {
    // The thumbnails in memory may be those of replaced pictures.
    if (catalog_view_ != nullptr) catalog_view_->thumbnails().setFolder({});
    startThumbnailLoading();
  });
}

void MainWindow::ShowPicturePanelWhenUsed() {
  if (catalogue_view_on_ || picture_panel_->isVisibleTo(this)) return;
  // Used when the price list has pictures, or to say that the user switched them off.
  bool used = session_.settings().ReadFlag("Odberatel", "ObrazkyZakaz");
  const tables::MemTable& table = session_.catalog().data();
  for (uint32_t row = 0; !used && row < table.TotalRowCount(); ++row) {
    used = table.NumberAt(row, catalog::kOBR) != 0;
  }
  if (!used) return;
  // The price list keeps the width stored for it (`DWidth`), the picture panel takes the rest.
  const int d_width = currentLayout().d_width;
  picture_panel_->show();
  picture_splitter_->setSizes({d_width, std::max(picture_splitter_->width() - d_width, 1)});
  picture_view_->priceListCurrentChanged();
}

void MainWindow::openPictureViewer() {
  std::optional<PictureItem> item = picture_view_->item();
  if (!item) return;
  PictureViewer viewer(std::move(*item), picture_view_->decoder(),
                       picture_view_->downloadChoiceHook(), session_.messages(), prompts_, {},
                       this);
  viewer.exec();
  // The picture may have been deleted or its choice changed.
  picture_view_->DisplayPicture();
}

// --- The catalogue view --------------------------------------------------------------------------

void MainWindow::AttachCatalogueView(QStackedWidget* grid_stack) {
  grid_stack_ = grid_stack;
  catalog_view_ = new CatalogView(grid_panel_);
  auto* layout = static_cast<QVBoxLayout*>(grid_panel_->layout());
  layout->insertWidget(layout->indexOf(grid_stack) + 1, catalog_view_, 1);
  catalog_view_->hide();
  const config::SupplierConfig& supplier = session_.supplier();
  QColor background = Qt::white;
  if (auto colour = supplier.ColourValue("Klient", "KatalogPanelWaitColor")) {
    if (auto q = ToQColor(*colour, palette())) background = *q;
  }
  std::string link = supplier.Klient("KatalogPanelWaitUrl");
  if (link.empty()) link = supplier.Value("Dodavatel", "WWW");
  catalog_view_->setWaitLook(background, ToQ(link));
  catalog_view_->setProgressFormat(
      ToQ(session_.messages().LookupText("KatalogViewLabInfoStav", "načteno %d z %d...")));
  connect(catalog_view_, &CatalogView::linkActivated, this, [this](const QString& address) {
    if (url_opener_) url_opener_(QUrl::fromUserInput(address));
  });
  connect(catalog_view_, &CatalogView::ready, this, &MainWindow::ThumbnailsLoaded);
  CardGrid* cards = catalog_view_->grid();
  connect(cards, &CardGrid::addRequested, this, &MainWindow::AddFromCatalogueView);
  connect(cards, &CardGrid::viewerRequested, this, &MainWindow::OpenViewerFromCatalogueView);
  // Typing goes where typing into the price list goes: the search box.
  connect(cards, &CardGrid::typed, this, [this](QKeyEvent* event) {
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
    QCoreApplication::sendEvent(price_grid_, &copy);
  });
}

void MainWindow::setCatalogueView(bool on) {
  catalog_view_action_->setChecked(on);
  if (on == catalogue_view_on_) return;
  catalogue_view_on_ = on;
  if (on) {
    grid_stack_->hide();
    picture_panel_->hide();
    catalog_view_->show();
    startThumbnailLoading();
    return;
  }
  catalog_view_->thumbnails().stop();
  catalog_view_->bind(nullptr, {});
  catalog_view_->hide();
  grid_stack_->show();
  EnableWhileLoading(true);
  ShowPicturePanelWhenUsed();
}

void MainWindow::startThumbnailLoading() {
  if (!catalogue_view_on_ || catalog_view_->thumbnails().preloading()) return;
  EnableWhileLoading(false);
  // The loader walks the price list from its first record; every picture once.
  const std::vector<std::string> names = session_.catalog().PictureFileNames();
  const tables::MemTable& table = session_.catalog().data();
  QStringList walk;
  std::set<std::string> seen;
  for (uint32_t row : table.OrderedRows()) {
    const std::string& name = names[row];
    if (!name.empty() && seen.insert(name).second) walk << ToQ(name);
  }
  catalog_view_->startLoading(PathQ(ThumbnailFolder(session_)), walk);
}

void MainWindow::ThumbnailsLoaded() {
  if (!catalogue_view_on_) return;
  std::vector<QString> names;
  for (const std::string& name : session_.catalog().PictureFileNames()) names.push_back(ToQ(name));
  catalog_view_->bind(&session_.catalog().data(), std::move(names));
  // The card of the price list's current record.
  const QModelIndex current = price_grid_->currentIndex();
  catalog_view_->setCurrentRow(current.isValid() ? current.row() : 0);
  EnableWhileLoading(true);
  catalog_view_->grid()->setFocus();
}

void MainWindow::EnableWhileLoading(bool enabled) {
  for (const char* name :
       {"ObjednavkaM", "HledatM", "ModulyM", "ZobrazitM", "NastrojeM", "NapovedaM"}) {
    if (auto* menu = menuBar()->findChild<QMenu*>(QString::fromLatin1(name))) {
      menu->menuAction()->setEnabled(enabled);
    }
  }
  for (QWidget* panel : {static_cast<QWidget*>(left_panel_), static_cast<QWidget*>(view_choice_),
                         static_cast<QWidget*>(order_panel_)}) {
    panel->setEnabled(enabled);
  }
}

void MainWindow::AddFromCatalogueView() {
  const QModelIndex card = catalog_view_->grid()->currentIndex();
  if (!card.isValid()) return;
  // The same add as the price list's: its grid on the card's record.
  const QModelIndex row = price_grid_->model()->index(card.row(), 0);
  price_grid_->selectionModel()->setCurrentIndex(
      row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  order_controller_->addSelected();
  const QModelIndex after = price_grid_->currentIndex();
  if (after.isValid()) catalog_view_->setCurrentRow(after.row());
}

void MainWindow::OpenViewerFromCatalogueView() {
  const std::optional<uint32_t> record = catalog_view_->currentRecord();
  if (!record) return;
  PictureItem item = PictureItemOfRow(session_.catalog(), *record);
  QString thumbnail;
  if (!item.picture.empty()) thumbnail = PathQ(ThumbnailFolder(session_) / item.picture);
  const QString name = ToQ(item.picture);
  PictureViewer viewer(std::move(item), picture_view_->decoder(),
                       picture_view_->downloadChoiceHook(), session_.messages(), prompts_,
                       thumbnail, this);
  viewer.exec();
  catalog_view_->thumbnails().forget(name);
  catalog_view_->grid()->viewport()->update();
}

void MainWindow::generateThumbnails() {
  // The work goes on only while the catalogue view is on; its loader waits for the new ones.
  if (!catalogue_view_on_) setCatalogueView(true);
  catalog_view_->thumbnails().stop();
  ThumbnailOptions options;
  options.keep_going = [this] { return catalogue_view_on_; };
  (void)GenerateThumbnails(session_, prompts_, options, this);
  catalog_view_->thumbnails().setFolder({});  // the thumbnails in memory may be old ones
  startThumbnailLoading();
}

}  // namespace mirvo::ui

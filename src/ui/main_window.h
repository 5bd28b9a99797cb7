// `TMainF`, the main window: the left panel with the group tree and the favourites, the price-list
// panel with the search box and its grid, the order panel, the menus and actions of the
// application shell, the status bar and the eight timers. What the window shows comes from the
// session's start-up (app::MainController, whose view it renders); the window calls the logic's
// steps from its events and timers.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/session.h"
#include "catalog/group_tree.h"
#include "config/modes.h"
#include "tables/memtable.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableView;
class QUrl;
class QTreeView;
class QLineEdit;
class QListView;
class QFrame;
class QStackedWidget;

namespace mirvo::catalog {
class CatalogSession;
}

namespace mirvo::ui {

class CatalogPanel;
class CatalogView;
struct FiltersPanel;
struct GroupsPanel;
struct PriceListPanel;
class FormTexts;
class LegendBar;
class PriceGrid;
class QtUserPrompts;
class QtFileChooser;
class QtTextView;
class OrderPanelController;
class PicturePanel;
class PictureDownloadDialog;
class SearchBar;
class WindowUpdates;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // Builds the widgets and the timers (those marked so start at once) over the session's parts.
  // Start-up itself runs in RunStartup, so that the program entry can show the splash meanwhile.
  MainWindow(app::Session& session, QtUserPrompts& prompts);
  ~MainWindow() override;

  // `FormCreate`: the session's start-up sequence (its front end attached by the caller), then
  // what it decided is applied to the widgets. Terminate: the program must end without showing
  // the window.
  app::StartupResult RunStartup();

  app::MainController& controller() { return session_.main(); }
  app::Session& session() { return session_; }
  // Starts or stops one of the timers by its name in app::kMainWindowTimers.
  void setTimerRunning(std::string_view name, bool run) { StartTimer(name, run); }

  // --- What the window shows (also for tests) ----------------------------------------------
  QTimer* timer(std::string_view name) const;
  // Status bar panel 0..6; panel 3 is kept empty, as it always was.
  QLabel* statusPanel(int index) const;
  QLabel* connectionIcon() const { return connection_icon_; }
  app::LayoutSizes currentLayout() const;
  // Where the window is, as it is kept in the settings (the place it returns to when maximised).
  app::WindowGeometry currentGeometry() const;
  // How `WebDodA` opens the supplier's pages (the desktop's browser; tests give their own).
  void setUrlOpener(std::function<bool(const QUrl&)> opener) { url_opener_ = std::move(opener); }
  // How `ImportA` starts the import module: the program and its working folder, true when it
  // started (a detached process; tests give their own).
  void setProgramStarter(std::function<bool(const QString&, const QString&)> starter) {
    program_starter_ = std::move(starter);
  }

  // The work a timer does; timers of features not built yet stop at their first tick.
  void setTimerTask(std::string_view name, std::function<void()> task);
  // The dialog behind `ConfigA` (the configuration dialog); the action is disabled without it.
  void setConfigurationDialog(std::function<void()> open);
  // Opens that dialog when there is one (also for the connection-error dialog's settings button).
  void openConfigurationDialog() {
    if (configuration_dialog_) configuration_dialog_();
  }

  // The price list the grid `DataGrid` shows, with the lines of the supplier's `Fields` section
  // and the role. Until the catalogue hands its `Data` table over, the grid shows an empty table
  // with the supplier's columns. The table must outlive the window or be replaced first.
  void setPriceTable(tables::MemTable* table, const std::vector<tables::GridColumn>& columns);
  PriceGrid* priceGrid() const { return price_grid_; }
  // The nodes of the group tree `SkupinyTree` (the catalogue's `LoadGroupTree`); each item
  // carries its node number (ui::GroupNodeOf).
  void setGroupTree(const catalog::GroupTree& tree);

  // The catalogue's widgets: the tree, the search row, the grid, the legend and the lists.
  CatalogPanel* catalogPanel() const { return catalog_panel_; }
  OrderPanelController* orderPanel() const { return order_controller_; }
  SearchBar* searchBar() const { return search_bar_; }
  LegendBar* legendBar() const { return legend_bar_; }
  // The current item's picture beside the price list (`ObrPoznP`); its download-choice hook is
  // given by the picture download.
  PicturePanel* picturePanel() const { return picture_view_; }
  // The picture viewer `TObrNahledF` for the item the picture panel shows (a double click on
  // the picture).
  void openPictureViewer();
  // `KatalogViewA`: the card grid `KatalogGrid` in place of the price-list grid and the picture
  // panel. Switching it on starts the thumbnail loading.
  void setCatalogueView(bool on);
  bool catalogueViewOn() const { return catalogue_view_on_; }
  CatalogView* catalogueView() const { return catalog_view_; }
  // Starts loading the thumbnails when the catalogue view is on and no loader runs: the menus
  // and side panels are disabled and the wait panel shown until they are loaded (also after a
  // price-list load and a picture download).
  void startThumbnailLoading();
  // "Upravit náhledové obrázky": GenerateThumbnails with its question.
  void generateThumbnails();
  // The price-list update's dialogs and the step timer.
  WindowUpdates* updates() const { return updates_.get(); }

  // `ObrazkyAExecute` ("Stažení obrázků"); the batch update passes `batch` and then starts the
  // returned dialog with its own choices (PictureDownloadDialog::startPreset). Null when the
  // dialog is not shown (pictures switched off, browse-only, nothing to download).
  PictureDownloadDialog* openPictureDownload(bool batch = false);
  PictureDownloadDialog* pictureDownloadDialog() const;
  // `FormActivate`, once: run by the first activation of the window.
  void firstActivation();
  // `StandardA`.
  void applyStandardLayout();
  // `ZjednodusitA`.
  void toggleSimplifiedMode();
  // `PripojeniTimer`.
  void connectionTick();
  // `TimerCasu`: time and date panels.
  void refreshClock();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildCentralArea();
  void BuildDeveloperButtons();
  static void AddPanes(QSplitter* splitter, std::initializer_list<std::pair<QWidget*, int>> panes);
  void SetPanelMinimums();
  // The picture panel's controller over `ObrPoznP`, following both grids.
  void AttachPicturePanel(PriceGrid* order_grid);
  void AttachCatalogueView(QStackedWidget* grid_stack);
  // `ObrPoznP` beside the price list once there is something for it to show.
  void ShowPicturePanelWhenUsed();
  void WirePictureDownload();
  void BuildPictureActions(
      const std::function<QAction*(const char*, const QString&, const QKeySequence&)>& make);
  void ThumbnailsLoaded();
  // The menus and panels the thumbnail loading disables.
  void EnableWhileLoading(bool enabled);
  void AddFromCatalogueView();
  void OpenViewerFromCatalogueView();
  void AttachCatalogPanel(const GroupsPanel& groups, const FiltersPanel& filters,
                          const PriceListPanel& prices, QTableView* order_grid);
  void BuildStatusBar();
  void BuildTimers();
  void StartTimer(std::string_view name, bool run);
  void TimerFired(const std::string& name);

  // Applies what start-up decided: caption, actions, panels, layout, status bar, colours.
  void ApplyState();
  void ApplyActionVisibility();
  void ApplyLayout(const app::LayoutSizes& sizes);
  void ApplyConnectionState();
  void ApplyVersionPanel();
  void ApplyOnlineIndicator();
  void ApplyBackground();
  void LayoutMoved();
  // Stores the splitter sizes once a drag has ended (and at closing).
  void StorePendingLayout();
  // The kept place and size of the window, fitted onto the screen; a first start's default.
  void ApplyGeometry();
  void GeometryMoved();
  void StoreGeometry();
  void ChangeAccessPassword();
  // `OdeslatA` and the order panel's send button: the pre-checks, then the send dialog.
  void SendOrder();
  // Sending needs order lines and a loaded price list.
  void UpdateSendEnabled();
  // `DopravaA`: the transport dialog; the totals follow the chosen method at once.
  void ChooseTransport();
  // `DavkaAExecute`: the batch dialog `TDavkaF`. The open order is not touched by a batch.
  void DavkaAExecute();
  // The developer panel's `TDotazF`: a query on the supplier's database by request file.
  void OpenDeveloperQuery();
  void OpenSupplierWeb();
  void StartImportModule();
  // `PrepnoutObalyA`'s caption: what a click would give.
  void UpdatePackagingCaption();
  // The totals' packaging toggle (`PrepnoutObalyA`) and the transport method (`DopravaA`).
  void BuildTotalsActions(
      const std::function<QAction*(const char*, const QString&, const QKeySequence&)>& make);
  // The order's file actions (`UlozitA`, `NacistA`, `NovaA`, `DupliA`, `ExportA`), batch
  // sending (`DavkaA`) and the service decoders.
  void BuildDocumentActions(
      const std::function<QAction*(const char*, const QString&, const QKeySequence&)>& make);

  const app::MainWindowView& view() const { return session_.main().view(); }

  app::Session& session_;
  QtUserPrompts& prompts_;

  // Actions and menus.
  QAction* config_action_ = nullptr;
  QAction* standard_action_ = nullptr;
  QAction* simplify_action_ = nullptr;
  QAction* legend_action_ = nullptr;  // `LegendaHideA`
  QAction* password_action_ = nullptr;
  QAction* quit_action_ = nullptr;
  QAction* packaging_action_ = nullptr;  // `PrepnoutObalyA`
  QAction* transport_action_ = nullptr;  // `DopravaA`
  QAction* send_action_ = nullptr;       // `OdeslatA`
  QAction* pictures_action_ = nullptr;   // `ObrazkyA`
  QPointer<PictureDownloadDialog> picture_dialog_;
  QAction* price_list_action_ = nullptr;    // `CenikA`
  QAction* batch_update_action_ = nullptr;  // `AktualVseA`
  std::vector<QAction*> document_actions_;  // `NovaA` … `ExportA`, in menu order (null: a line)
  // `ExportDezToFileA`, `ExportDezToTextA`, `ExportDezToFilesA`: the tools menu, with `ExportDez`.
  std::vector<QAction*> dez_actions_;
  QAction* open_obj_action_ = nullptr;  // `OtevriObj`, the developer panel's `Button10`
  QAction* unpack_action_ = nullptr;    // `RozbalDesFiles`, the developer panel's `Button2`
  std::unique_ptr<QtFileChooser> file_chooser_;
  std::unique_ptr<QtTextView> text_view_;
  std::unique_ptr<WindowUpdates> updates_;
  QAction* web_action_ = nullptr;
  QAction* import_action_ = nullptr;  // `ImportA`, in the menu `ModulyM`
  QMenu* modules_menu_ = nullptr;

  // Panels and splitters.
  QSplitter* main_splitter_ = nullptr;     // LevyP | right side
  QSplitter* left_splitter_ = nullptr;     // groups | favourites | filters
  QSplitter* filter_splitter_ = nullptr;   // the two additional filter panels
  QSplitter* order_splitter_ = nullptr;    // upper part | ObjednavkaP
  QSplitter* picture_splitter_ = nullptr;  // GridPanel | ObrPoznP (`ObrSplitter`)
  QFrame* left_panel_ = nullptr;
  QFrame* groups_panel_ = nullptr;
  QFrame* view_choice_ = nullptr;     // `ZobrazP`: its captions set the left panel's least width
  QTreeView* groups_tree_ = nullptr;  // `SkupinyTree`
  QTreeView* favourites_tree_ = nullptr;
  QFrame* filter_panel_ = nullptr;
  QFrame* filter_a_panel_ = nullptr;
  QFrame* filter_b_panel_ = nullptr;
  QFrame* grid_panel_ = nullptr;
  QFrame* picture_panel_ = nullptr;  // `ObrPoznP`, hidden until it shows the item pictures
  QFrame* order_panel_ = nullptr;
  QFrame* developer_panel_ = nullptr;
  QPushButton* send_button_ = nullptr;
  PriceGrid* price_grid_ = nullptr;  // `DataGrid`
  SearchBar* search_bar_ = nullptr;
  LegendBar* legend_bar_ = nullptr;
  QLabel* stock_time_ = nullptr;  // `StavyL`
  CatalogPanel* catalog_panel_ = nullptr;
  OrderPanelController* order_controller_ = nullptr;  // `ObjGrid` and the keys that order
  PicturePanel* picture_view_ = nullptr;              // what `ObrPoznP` shows
  CatalogView* catalog_view_ = nullptr;               // `KatalogGrid` with its wait panel
  QStackedWidget* grid_stack_ = nullptr;              // the price-list grid or "not found"
  QAction* catalog_view_action_ = nullptr;            // `KatalogViewA`
  QAction* thumbnails_action_ = nullptr;              // `GenerovatNahledyA`
  bool catalogue_view_on_ = false;
  QAction* search_action_ = nullptr;
  QAction* find_next_action_ = nullptr;
  QAction* search_groups_action_ = nullptr;
  QAction* search_goods_action_ = nullptr;
  // The empty price list shown until the catalogue's `Data` table is handed over.
  std::unique_ptr<tables::MemTable> empty_price_table_;

  // Status bar.
  std::array<QLabel*, 7> panels_{};
  QLabel* connection_icon_ = nullptr;

  std::map<std::string, QTimer*, std::less<>> timers_;
  std::map<std::string, std::function<void()>, std::less<>> timer_tasks_;
  std::function<void()> configuration_dialog_;

  bool started_ = false;  // start-up finished: size changes are the user's and are stored
  bool shown_once_ = false;
  // The window's place: followed from the first activation on, written once it rests.
  bool tracking_geometry_ = false;
  app::WindowGeometry normal_geometry_;
  QTimer geometry_timer_;
  bool layout_pending_ = false;  // a splitter moved and its sizes are not stored yet
  std::function<bool(const QUrl&)> url_opener_;
  std::function<bool(const QString&, const QString&)> program_starter_;
};

}  // namespace mirvo::ui

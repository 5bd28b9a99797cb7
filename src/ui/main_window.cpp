#include "ui/main_window.h"
#include "ui/send_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "app/timers.h"
#include "catalog/catalog_filter.h"
#include "config/passwords.h"
#include "order/order_messages.h"
#include "order/order_transport.h"
#include "ui/catalog_panel.h"
#include "ui/colours.h"
#include "ui/developer_query_dialog.h"
#include "ui/dialogs.h"
#include "ui/file_dialogs.h"
#include "ui/form_texts.h"
#include "ui/group_tree_view.h"
#include "ui/legend_bar.h"
#include "ui/main_window_panels.h"
#include "ui/order_panel.h"
#include "ui/price_grid.h"
#include "ui/qt_text.h"
#include "ui/qt_user_prompts.h"
#include "ui/search_bar.h"
#include "ui/translate_form.h"
#include "ui/transport_dialog.h"
#include "ui/update_dialogs.h"

namespace mirvo::ui {
namespace {

// The least height of the order panel when the supplier sets no minimum.
constexpr int kOrderPanelFloor = 30;
// The rows the group tree and the price list keep in a low window (the other panels give way).
constexpr int kTreeRowsKept = 10;
constexpr int kGridRowsKept = 15;
// The window of a first start, when the screen has room for it.
constexpr QSize kDefaultWindowSize(1024, 700);
// How long the window must rest after a move or a resize before its place is written.
constexpr int kGeometryStoreDelayMs = 500;

QPixmap ConnectionPixmap(bool connected) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(60, 60, 60), 1));
  painter.setBrush(connected ? QColor(40, 170, 60) : QColor(200, 50, 40));
  painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  return pixmap;
}

}  // namespace

MainWindow::MainWindow(app::Session& session, QtUserPrompts& prompts)
    : session_(session), prompts_(prompts) {
  setObjectName(QStringLiteral("MainF"));
  setWindowTitle(QStringLiteral("MIRVO"));
  resize(kDefaultWindowSize);
  geometry_timer_.setSingleShot(true);
  geometry_timer_.setInterval(kGeometryStoreDelayMs);
  connect(&geometry_timer_, &QTimer::timeout, this, &MainWindow::StoreGeometry);
  url_opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  program_starter_ = [](const QString& program, const QString& folder) {
    return QProcess::startDetached(program, {}, folder);
  };

  file_chooser_ = std::make_unique<QtFileChooser>(this);
  text_view_ = std::make_unique<QtTextView>(this);
  session_.documents().AttachChooser(file_chooser_.get());
  session_.documents().AttachTextView(text_view_.get());
  updates_ = std::make_unique<WindowUpdates>(*this, session_, *file_chooser_);
  BuildActions();
  BuildMenus();
  BuildCentralArea();
  BuildStatusBar();
  BuildTimers();
  prompts_.SetOwner(this);
}

MainWindow::~MainWindow() {
  updates_.reset();
  session_.documents().AttachChooser(nullptr);
  session_.documents().AttachTextView(nullptr);
  for (auto& [name, timer] : timers_) timer->stop();
  // The grid stops listening before the tables go: the placeholder dies with this object, the
  // catalogue's table may die before the widgets do.
  price_grid_->tableModel().setTable(nullptr);
}

// --- Construction ------------------------------------------------------------------------------

void MainWindow::BuildActions() {
  auto make = [this](const char* name, const QString& text, const QKeySequence& keys) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) action->setShortcut(keys);
    addAction(action);
    return action;
  };
  config_action_ = make("ConfigA", QStringLiteral("Konfigurace..."), QKeySequence(Qt::Key_F11));
  config_action_->setStatusTip(QStringLiteral("Nastavení programu a údajů o odběrateli"));
  config_action_->setEnabled(false);
  connect(config_action_, &QAction::triggered, this, [this] {
    if (configuration_dialog_) configuration_dialog_();
  });

  password_action_ = make("HesloA", QStringLiteral("Přístupové heslo..."), QKeySequence());
  password_action_->setStatusTip(
      QStringLiteral("Nastavení hesla, na které se program ptá při spuštění"));
  connect(password_action_, &QAction::triggered, this, &MainWindow::ChangeAccessPassword);

  standard_action_ =
      make("StandardA", QStringLiteral("Výchozí rozmístění"), QKeySequence(Qt::CTRL | Qt::Key_F12));
  standard_action_->setStatusTip(QStringLiteral("Rozmístí panely okna do výchozích velikostí"));
  connect(standard_action_, &QAction::triggered, this, &MainWindow::applyStandardLayout);

  simplify_action_ = make("ZjednodusitA", QStringLiteral("Zjednodušená verze"),
                          QKeySequence(Qt::CTRL | Qt::Key_J));
  simplify_action_->setStatusTip(QStringLiteral("Přepnout do zjednodušené verze programu"));
  connect(simplify_action_, &QAction::triggered, this, &MainWindow::toggleSimplifiedMode);

  // The catalogue gives it its caption and enables it once the legend is built.
  legend_action_ = make("LegendaHideA", QStringLiteral("Skrýt panel s legendou"), QKeySequence());
  legend_action_->setEnabled(false);
  connect(legend_action_, &QAction::triggered, this, [this] {
    if (catalog_panel_ != nullptr) catalog_panel_->toggleLegend();
  });

  web_action_ = make("WebDodA", QStringLiteral("Dodavatel na WWW"), QKeySequence());
  web_action_->setVisible(false);
  connect(web_action_, &QAction::triggered, this, &MainWindow::OpenSupplierWeb);

  // The import module of the sibling product, where the customer's profile offers it.
  import_action_ = make("ImportA", QStringLiteral("Mirvo Velta"), QKeySequence());
  import_action_->setStatusTip(QStringLiteral("Spuštění modulu Mirvo Velta"));
  import_action_->setVisible(false);
  connect(import_action_, &QAction::triggered, this, &MainWindow::StartImportModule);

  // The search commands; the catalogue runs them once it is there.
  search_action_ =
      make("HledatA", QStringLiteral("Hledání..."), QKeySequence(Qt::CTRL | Qt::Key_F));
  search_action_->setStatusTip(QStringLiteral("Hledání skupiny nebo zboží"));
  connect(search_action_, &QAction::triggered, this, [this] {
    if (catalog_panel_ != nullptr) catalog_panel_->searchCommand();
  });
  find_next_action_ = make("HledatDaleA", QStringLiteral("Hledat dále"), QKeySequence(Qt::Key_F3));
  connect(find_next_action_, &QAction::triggered, this, [this] {
    if (catalog_panel_ != nullptr) catalog_panel_->findNext();
  });
  search_groups_action_ =
      make("HledatSkupinyA", QStringLiteral("Hledat ve skupinách..."), QKeySequence());
  connect(search_groups_action_, &QAction::triggered, this, [this] {
    if (catalog_panel_ != nullptr) catalog_panel_->searchGroups();
  });
  search_goods_action_ = make("HledatZboziA", QStringLiteral("Hledat zboží..."), QKeySequence());
  connect(search_goods_action_, &QAction::triggered, this, [this] {
    if (catalog_panel_ != nullptr) catalog_panel_->searchGoods();
  });

  BuildTotalsActions(make);
  BuildDocumentActions(make);
  BuildPictureActions(make);

  pictures_action_ = make("ObrazkyA", QStringLiteral("Stažení obrázků"), QKeySequence());
  pictures_action_->setStatusTip(QStringLiteral("Aktualizace obrázků"));
  connect(pictures_action_, &QAction::triggered, this, [this] { (void)openPictureDownload(); });

  quit_action_ = make("KonecA", QStringLiteral("Konec"), QKeySequence(Qt::ALT | Qt::Key_F4));
  quit_action_->setStatusTip(QStringLiteral("Ukončí program"));
  connect(quit_action_, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::BuildTotalsActions(
    const std::function<QAction*(const char*, const QString&, const QKeySequence&)>& make) {
  // The packaging toggle of the totals; the caption names what a click would give.
  packaging_action_ = make("PrepnoutObalyA", QString(), QKeySequence());
  UpdatePackagingCaption();
  connect(packaging_action_, &QAction::triggered, this, [this] {
    session_.order().PrepnoutObalyAExecute();
    UpdatePackagingCaption();
  });

  // The order's transport method; only where the supplier defines methods.
  transport_action_ = make("DopravaA", QStringLiteral("Doprava..."), QKeySequence());
  transport_action_->setStatusTip(QStringLiteral("Nastavení dopravy"));
  transport_action_->setVisible(false);
  connect(transport_action_, &QAction::triggered, this, &MainWindow::ChooseTransport);

  send_action_ = make("OdeslatA", QStringLiteral("Odeslat..."), QKeySequence(Qt::CTRL | Qt::Key_E));
  send_action_->setStatusTip(QStringLiteral("Odešle objednávku dodavateli"));
  send_action_->setEnabled(false);
  connect(send_action_, &QAction::triggered, this, &MainWindow::SendOrder);

  price_list_action_ = make("CenikA", QStringLiteral("Stažení ceníku"), QKeySequence(Qt::Key_F5));
  price_list_action_->setStatusTip(QStringLiteral("Stáhne nový ceník ze serveru dodavatele"));
  connect(price_list_action_, &QAction::triggered, this, [this] { updates_->CenikAExecute(); });
  batch_update_action_ =
      make("AktualVseA", QStringLiteral("Hromadná aktualizace"), QKeySequence(Qt::Key_F7));
  batch_update_action_->setStatusTip(QStringLiteral("Aktualizace ceníku a dalších dat najednou"));
  connect(batch_update_action_, &QAction::triggered, this,
          [this] { updates_->AktualVseAExecute(); });
}

void MainWindow::BuildMenus() {
  struct MenuRow {
    const char* name;
    QString title;
    std::vector<QAction*> actions;  // null: a separator
  };
  std::vector<QAction*> order_menu = document_actions_;
  order_menu.insert(order_menu.end(), {nullptr, send_action_, nullptr, packaging_action_,
                                       transport_action_, nullptr, quit_action_});
  std::vector<QAction*> tools_menu = {
      price_list_action_, batch_update_action_, pictures_action_, nullptr,
      config_action_,     password_action_,     nullptr};
  tools_menu.insert(tools_menu.end(), dez_actions_.begin(), dez_actions_.end());
  const MenuRow rows[] = {
      {"ObjednavkaM", QStringLiteral("&Objednávka"), order_menu},
      {"ZobrazitM",
       QStringLiteral("&Zobrazit"),
       {standard_action_, simplify_action_, nullptr, legend_action_, nullptr, catalog_view_action_,
        thumbnails_action_}},
      {"HledatM",
       QStringLiteral("&Hledat"),
       {search_action_, find_next_action_, nullptr, search_groups_action_, search_goods_action_}},
      {"ModulyM", QStringLiteral("&Moduly"), {import_action_}},
      {"NastrojeM", QStringLiteral("&Nástroje"), tools_menu},
      {"NapovedaM", QStringLiteral("Nápo&věda"), {web_action_}},
  };
  for (const MenuRow& row : rows) {
    QMenu* menu = menuBar()->addMenu(row.title);
    menu->setObjectName(QString::fromLatin1(row.name));
    if (row.actions.front() == import_action_) {
      modules_menu_ = menu;
      menu->menuAction()->setVisible(false);
    }
    for (QAction* action : row.actions) {
      if (action == nullptr) {
        menu->addSeparator();
      } else {
        menu->addAction(action);
      }
    }
  }
}

// The developer panel and what its buttons do.
void MainWindow::BuildDeveloperButtons() {
  developer_panel_ = BuildDeveloperPanel();
  connect(developer_panel_->findChild<QPushButton*>(QStringLiteral("ButPomVyvoj")),
          &QPushButton::clicked, this,
          [this] { prompts_.ShowInfo(app::DeveloperFieldList(session_.catalog().data())); });
  connect(developer_panel_->findChild<QPushButton*>(QStringLiteral("BitBtn2")),
          &QPushButton::clicked, this,
          [this] { prompts_.ShowInfo(app::DeveloperDisplayNames(session_.catalog().data())); });
  // The service decoders of the order's files.
  connect(developer_panel_->findChild<QPushButton*>(QStringLiteral("Button2")),
          &QPushButton::clicked, unpack_action_, &QAction::trigger);
  connect(developer_panel_->findChild<QPushButton*>(QStringLiteral("Button10")),
          &QPushButton::clicked, open_obj_action_, &QAction::trigger);
  connect(developer_panel_->findChild<QPushButton*>(QStringLiteral("ButDotaz")),
          &QPushButton::clicked, this, [this] { OpenDeveloperQuery(); });
}

void MainWindow::BuildCentralArea() {
  // Left panel: the view choice, the group tree, the favourites and the additional filters.
  const GroupsPanel groups = BuildGroupsPanel();
  groups_panel_ = groups.panel;
  view_choice_ = groups.choice;
  groups_tree_ = groups.tree;
  favourites_tree_ = BuildFavouritesTree();
  const FiltersPanel filters = BuildFiltersPanel();
  filter_panel_ = filters.panel;
  filter_splitter_ = filters.splitter;
  filter_a_panel_ = filters.first.panel;
  filter_b_panel_ = filters.second.panel;
  left_splitter_ = NamedSplitter("LevySplitter", Qt::Vertical);
  AddPanes(left_splitter_, {{groups_panel_, 1}, {favourites_tree_, 0}, {filter_panel_, 0}});
  left_panel_ = NamedPanel("LevyP");
  auto* left_layout = new QVBoxLayout(left_panel_);
  left_layout->setContentsMargins(0, 0, 0, 0);
  left_layout->addWidget(left_splitter_);

  // Right side: the price list beside the picture, above the order.
  const PriceListPanel prices = BuildPriceListPanel(session_.settings());
  grid_panel_ = prices.panel;
  search_bar_ = prices.search;
  price_grid_ = prices.grid;
  legend_bar_ = prices.legend;
  stock_time_ = prices.stock_time;
  picture_splitter_ = NamedSplitter("ObrSplitter", Qt::Horizontal);
  picture_panel_ = BuildPicturePanel();
  // The price list takes the width the window has; the picture panel has nothing to show yet and
  // stays hidden until the item pictures fill it.
  picture_panel_->hide();
  AddPanes(picture_splitter_, {{grid_panel_, 1}, {picture_panel_, 0}});
  const OrderPanel order = BuildOrderPanel();
  order_panel_ = order.panel;
  send_button_ = order.send;
  connect(send_button_, &QPushButton::clicked, this, &MainWindow::SendOrder);
  order_controller_ = new OrderPanelController(order.grid, price_grid_, session_, this);
  order_controller_->setTotalsLabels(order.totals);
  connect(order_controller_, &OrderPanelController::orderChanged, this,
          &MainWindow::UpdateSendEnabled);
  order_splitter_ = NamedSplitter("ObjSplitter", Qt::Vertical);
  AddPanes(order_splitter_, {{picture_splitter_, 1}, {order_panel_, 0}});
  main_splitter_ = NamedSplitter("HlavniSplitter", Qt::Horizontal);
  AddPanes(main_splitter_, {{left_panel_, 0}, {order_splitter_, 1}});

  // The developer panel (diagnostic mode only) below everything.
  BuildDeveloperButtons();
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("HlavniP"));
  auto* central_layout = new QVBoxLayout(central);
  central_layout->setContentsMargins(2, 2, 2, 2);
  central_layout->setSpacing(2);
  central_layout->addWidget(main_splitter_, 1);
  central_layout->addWidget(developer_panel_);
  setCentralWidget(central);
  // Tab goes from the price list to the order's lines and back with Shift+Tab (both are in the
  // window by now).
  QWidget::setTabOrder(price_grid_, order.grid);

  SetPanelMinimums();
  for (QSplitter* splitter :
       {main_splitter_, left_splitter_, filter_splitter_, order_splitter_, picture_splitter_}) {
    connect(splitter, &QSplitter::splitterMoved, this, &MainWindow::LayoutMoved);
    // A drag moves the splitter many times; the sizes are stored once, when the handle is let go.
    for (int i = 1; i < splitter->count(); ++i) splitter->handle(i)->installEventFilter(this);
  }
  AttachCatalogPanel(groups, filters, prices, order.grid);
  AttachPicturePanel(order.grid);
  AttachCatalogueView(prices.grid_stack);
}

void MainWindow::AddPanes(QSplitter* splitter,
                          std::initializer_list<std::pair<QWidget*, int>> panes) {
  int index = 0;
  for (const auto& [widget, stretch] : panes) {
    splitter->addWidget(widget);
    splitter->setStretchFactor(index++, stretch);
  }
}

// The stored sizes rule where there is room. The left panel is never narrower than the captions
// of the view choice, and in a low window the group tree and the price list keep rows enough to
// work with: the favourites, the filter lists and the order panel give up their height first.
void MainWindow::SetPanelMinimums() {
  left_panel_->setMinimumWidth(std::max(40, view_choice_->minimumSizeHint().width()));
  grid_panel_->setMinimumWidth(80);
  const int row = fontMetrics().height() + 4;
  groups_tree_->setMinimumHeight(kTreeRowsKept * row);
  price_grid_->setMinimumHeight(kGridRowsKept * row +
                                price_grid_->horizontalHeader()->sizeHint().height());
  favourites_tree_->setMinimumHeight(20);
  filter_panel_->setMinimumHeight(20);
  filter_a_panel_->setMinimumHeight(10);
  filter_b_panel_->setMinimumHeight(10);
  order_panel_->setMinimumHeight(kOrderPanelFloor);
}

void MainWindow::AttachCatalogPanel(const GroupsPanel& groups, const FiltersPanel& filters,
                                    const PriceListPanel& prices, QTableView* order_grid) {
  CatalogWidgets widgets;
  widgets.order_grid = order_grid;
  widgets.tree = groups.tree;
  widgets.radios = groups.radios;
  widgets.prices = prices;
  widgets.list_a = filters.first;
  widgets.list_b = filters.second;
  catalog_panel_ = new CatalogPanel(widgets, session_, this);
  catalog_panel_->setLegendAction(legend_action_);
  catalog_panel_->setStatusSink([this](const QString& text) {
    panels_[2]->setText(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
}

void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(true);
  static constexpr const char* kNames[] = {"CasP",   "DatumP",  "HintP", "Panel3",
                                           "VerzeP", "OnLineP", "StartP"};
  for (int i = 0; i < 7; ++i) {
    auto* label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(kNames[i]));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setContentsMargins(4, 0, 4, 0);
    panels_[static_cast<size_t>(i)] = label;
  }
  panels_[0]->setMinimumWidth(110);
  panels_[1]->setMinimumWidth(130);
  panels_[3]->hide();
  panels_[5]->hide();
  connect(panels_[4], &QLabel::linkActivated, this, [this] { controller().OpenUpgrade(); });
  connection_icon_ = new QLabel(bar);
  connection_icon_->setObjectName(QStringLiteral("PripojeniImg"));
  connection_icon_->setFixedSize(20, 18);
  connection_icon_->setAlignment(Qt::AlignCenter);

  bar->addWidget(panels_[0]);
  bar->addWidget(panels_[1]);
  bar->addWidget(panels_[2], 1);
  bar->addWidget(connection_icon_);
  bar->addWidget(panels_[3]);
  bar->addWidget(panels_[4]);
  bar->addWidget(panels_[5]);
  bar->addWidget(panels_[6]);
  refreshClock();
}

void MainWindow::BuildTimers() {
  for (const auto& row : app::kMainWindowTimers) {
    auto* timer = new QTimer(this);
    const std::string name(row.name);
    timer->setObjectName(ToQ(name));
    timer->setInterval(row.interval_ms);
    connect(timer, &QTimer::timeout, this, [this, name] { TimerFired(name); });
    timers_.emplace(name, timer);
    if (row.active_at_creation) timer->start();
  }
  setTimerTask(app::timer::kTimerCasu, [this] { refreshClock(); });
  setTimerTask(app::timer::kPripojeniTimer, [this] { connectionTick(); });
  setTimerTask(app::timer::kTimerExitAppli, [] { QApplication::quit(); });
  setTimerTask(app::timer::kOdpojitTimer, [this] { updates_->StepTimerFired(); });
}

// --- Timers --------------------------------------------------------------------------------------

QTimer* MainWindow::timer(std::string_view name) const {
  auto it = timers_.find(name);
  return it == timers_.end() ? nullptr : it->second;
}

void MainWindow::setTimerTask(std::string_view name, std::function<void()> task) {
  timer_tasks_[std::string(name)] = std::move(task);
}

void MainWindow::StartTimer(std::string_view name, bool run) {
  QTimer* t = timer(name);
  if (t == nullptr) return;
  if (run) {
    t->start();
  } else {
    t->stop();
  }
}

void MainWindow::TimerFired(const std::string& name) {
  auto it = timer_tasks_.find(name);
  if (it == timer_tasks_.end() || !it->second) {
    // The feature this timer serves is not part of the program yet: nothing must tick in vain.
    StartTimer(name, false);
    return;
  }
  it->second();
}

void MainWindow::refreshClock() {
  const app::LocalDateTime now = session_.run().Now();
  panels_[0]->setText(ToQ(app::TimerCasuText(session_.messages(), now)));
  panels_[1]->setText(ToQ(app::DatePanelText(session_.messages(), now)));
}

void MainWindow::connectionTick() {
  QTimer* watch = timer(app::timer::kPripojeniTimer);
  if (watch != nullptr) watch->stop();
  if (controller().ConnectionTick()) ApplyConnectionState();
  if (watch != nullptr) watch->start();
}

QLabel* MainWindow::statusPanel(int index) const {
  if (index < 0 || index >= 7) return nullptr;
  return panels_[static_cast<size_t>(index)];
}

// --- Start-up ------------------------------------------------------------------------------------

app::StartupResult MainWindow::RunStartup() {
  const app::StartupResult result = session_.Start();
  if (result == app::StartupResult::Running) ApplyState();
  return result;
}

void MainWindow::ApplyState() {
  setWindowTitle(ToQ(view().caption));
  if (!view().web_action_caption.empty()) web_action_->setText(ToQ(view().web_action_caption));

  // These rules only hide: what the supplier's form blocks hid stays hidden.
  // Browse-only: no ordering, so no order panel (its splitter handle goes with it).
  if (view().order_panel_hidden) order_panel_->hide();
  // The favourites exist only where the supplier offers them, and never in browse-only mode.
  if (!session_.KlientFlag("OblibenePolozky") || session_.modes().browse_only)
    favourites_tree_->hide();
  // The additional filter lists are the supplier's choice.
  if (!session_.KlientFlag("FiltrovatFiltr")) filter_panel_->hide();
  if (view().developer_panel_visible) developer_panel_->show();
  // The data-file exports are the supplier's choice (`ExportDez`).
  for (QAction* action : dez_actions_) action->setVisible(view().export_dez_actions);
  UpdatePackagingCaption();  // in the language now loaded
  import_action_->setVisible(view().import_module_visible);
  transport_action_->setVisible(order::TransportMethodCount([this](std::string_view key) {
                                  return session_.supplier().Klient(key);
                                }) > 0);
  modules_menu_->menuAction()->setVisible(view().import_module_visible);
  // With the supplier's stock update on, the price list's header tells how fresh the stock is.
  stock_time_->setVisible(view().stock_update_header.has_value());
  if (view().stock_update_header)
    stock_time_->setText(QStringLiteral("Stav zásob: ") + ToQ(*view().stock_update_header));
  config_action_->setEnabled(static_cast<bool>(configuration_dialog_));

  // The supplier's columns over an empty price list until the catalogue hands over `Data`.
  if (price_grid_->tableModel().table() == nullptr)
    setPriceTable(nullptr, session_.catalog().PriceGridColumns());

  ApplyActionVisibility();
  order_panel_->setMinimumHeight(std::max(view().order_panel_min_height, kOrderPanelFloor));
  ApplyLayout(view().layout);

  ApplyVersionPanel();
  ApplyOnlineIndicator();
  panels_[6]->setText(ToQ(view().start_panel));
  refreshClock();
  ApplyConnectionState();
  ApplyBackground();
  if (view().pda_window) {
    // The small window of PDA mode keeps no rows for anything.
    groups_tree_->setMinimumHeight(0);
    price_grid_->setMinimumHeight(0);
    resize(app::kPdaWindowSize, app::kPdaWindowSize);
  } else {
    ApplyGeometry();
  }
  started_ = true;
}

void MainWindow::ApplyGeometry() {
  const QScreen* screen =
      this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  const std::optional<app::WindowGeometry>& kept = view().window_geometry;
  if (!kept) {
    // A first start: the usual size where the screen has room for it, in the middle.
    resize(area.isValid() ? kDefaultWindowSize.boundedTo(area.size()) : kDefaultWindowSize);
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
    return;
  }
  QRect wanted(kept->x, kept->y, kept->width, kept->height);
  if (area.isValid()) {
    // A place kept from a larger screen, or from one that is gone, comes back onto this one.
    wanted.setSize(wanted.size().boundedTo(area.size()));
    if (!area.contains(wanted)) {
      wanted.moveLeft(std::clamp(wanted.left(), area.left(), area.right() - wanted.width() + 1));
      wanted.moveTop(std::clamp(wanted.top(), area.top(), area.bottom() - wanted.height() + 1));
    }
  }
  resize(wanted.size());
  move(wanted.topLeft());
  normal_geometry_ = {wanted.x(), wanted.y(), wanted.width(), wanted.height(), false};
  if (kept->maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

app::WindowGeometry MainWindow::currentGeometry() const {
  app::WindowGeometry g = normal_geometry_;
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
    g = {x(), y(), width(), height(), false};
  }
  g.maximised = (windowState() & Qt::WindowMaximized) != 0;
  return g;
}

void MainWindow::GeometryMoved() {
  if (!tracking_geometry_) return;
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
    normal_geometry_ = {x(), y(), width(), height(), false};
  geometry_timer_.start();
}

void MainWindow::StoreGeometry() {
  geometry_timer_.stop();
  if (windowState() & Qt::WindowMinimized) return;
  controller().WindowGeometryChanged(currentGeometry());
}

void MainWindow::ApplyActionVisibility() {
  for (const auto& [name, visible] : view().action_visible) {
    const QString object_name = ToQ(name);
    if (auto* action = findChild<QAction*>(object_name)) {
      // A hidden command keeps no shortcut either (F3 and Ctrl+F in the simplified mode).
      action->setVisible(visible);
      action->setEnabled(visible);
    }
    if (auto* menu = findChild<QMenu*>(object_name)) menu->menuAction()->setVisible(visible);
  }
  simplify_action_->setText(ToQ(view().simplified_toggle.caption));
  simplify_action_->setToolTip(ToQ(view().simplified_toggle.hint));
  simplify_action_->setStatusTip(ToQ(view().simplified_toggle.hint));
}

// The version, or the "Nová verze!" indicator as a link that opens the upgrade.
void MainWindow::ApplyVersionPanel() {
  QLabel* panel = panels_[4];
  if (!view().new_version_indicator) {
    panel->setTextFormat(Qt::PlainText);
    panel->setText(ToQ(view().version_panel));
    return;
  }
  panel->setTextFormat(Qt::RichText);
  panel->setText(QStringLiteral("<a href=\"upgrade\" style=\"color:#c00000\">%1</a>")
                     .arg(ToQ(view().version_panel).toHtmlEscaped()));
}

void MainWindow::ApplyOnlineIndicator() {
  const app::OnlineIndicator& indicator = view().online_indicator;
  QLabel* panel = panels_[5];
  panel->setVisible(indicator.panel_width > 0);
  panel->setFixedWidth(indicator.panel_width);
  panel->setText(ToQ(indicator.text));
  QPalette palette = panel->palette();
  switch (indicator.colour) {
    case app::OnlineIndicator::Colour::Green:
      palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
      break;
    case app::OnlineIndicator::Colour::Red:
      palette.setColor(QPalette::WindowText, QColor(192, 0, 0));
      break;
    case app::OnlineIndicator::Colour::None:
      break;
  }
  panel->setPalette(palette);
}

void MainWindow::ApplyConnectionState() {
  const auto& change = view().connection_state;
  if (!change) {
    connection_icon_->clear();
    return;
  }
  connection_icon_->setPixmap(ConnectionPixmap(change->connected));
  connection_icon_->setToolTip(ToQ(change->hint));
  connection_icon_->setStatusTip(ToQ(change->hint));
}

void MainWindow::ApplyBackground() {
  const auto colour = ToQColor(view().background_colour, palette());
  if (!colour) return;
  // The window and its main panels; grids and edits keep their own base colour.
  for (QWidget* widget : std::initializer_list<QWidget*>{centralWidget(), left_panel_,
                                                         groups_panel_, grid_panel_, order_panel_})
    SetBackground(widget, *colour);
}

// --- Layout --------------------------------------------------------------------------------------

void MainWindow::ApplyLayout(const app::LayoutSizes& sizes) {
  // Only the panels without stretch take the stored size; the stretching part takes the rest.
  const auto rest = [](QSplitter* splitter, int used) {
    const int total =
        splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    return std::max(total - used, 1);
  };
  main_splitter_->setSizes({sizes.g_width, rest(main_splitter_, sizes.g_width)});
  picture_splitter_->setSizes({sizes.d_width, rest(picture_splitter_, sizes.d_width)});
  order_splitter_->setSizes({rest(order_splitter_, sizes.o_height), sizes.o_height});
  const int left_fixed = sizes.f_height + sizes.fi_height;
  left_splitter_->setSizes({rest(left_splitter_, left_fixed), sizes.f_height, sizes.fi_height});
  filter_splitter_->setSizes({sizes.af_height, sizes.af_height2});
}

app::LayoutSizes MainWindow::currentLayout() const {
  app::LayoutSizes sizes = view().layout;
  const auto at = [](QSplitter* splitter, int index) { return splitter->sizes().value(index); };
  sizes.g_width = at(main_splitter_, 0);
  // Without the picture panel the price list has the whole width: `DWidth` waits as it was.
  if (picture_panel_->isVisibleTo(this)) sizes.d_width = at(picture_splitter_, 0);
  if (order_panel_->isVisibleTo(this)) sizes.o_height = at(order_splitter_, 1);
  if (favourites_tree_->isVisibleTo(this)) sizes.f_height = at(left_splitter_, 1);
  if (filter_panel_->isVisibleTo(this)) {
    sizes.fi_height = at(left_splitter_, 2);
    sizes.af_height = at(filter_splitter_, 0);
    sizes.af_height2 = at(filter_splitter_, 1);
  }
  return sizes;
}

void MainWindow::LayoutMoved() {
  if (started_) layout_pending_ = true;
}

void MainWindow::StorePendingLayout() {
  if (!layout_pending_) return;
  layout_pending_ = false;
  controller().LayoutChanged(currentLayout());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QSplitterHandle*>(watched)) {
    // The splitter takes the release first; the sizes are final by the time it is queued here.
    QTimer::singleShot(0, this, &MainWindow::StorePendingLayout);
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::applyStandardLayout() {
  // The layout of a first start, on the window as it is.
  ApplyLayout(controller().ApplyStandardLayout());
  // The stored column widths are "0" now: the columns are sized from their descriptions again.
  price_grid_->applyColumnWidths();
}

void MainWindow::setGroupTree(const catalog::GroupTree& tree) {
  FillGroupTreeModel(tree, *static_cast<QStandardItemModel*>(groups_tree_->model()));
}

void MainWindow::setPriceTable(tables::MemTable* table,
                               const std::vector<tables::GridColumn>& columns) {
  if (table == nullptr) {
    if (!empty_price_table_) empty_price_table_ = std::make_unique<tables::MemTable>();
    table = empty_price_table_.get();
  }
  price_grid_->setPriceTable(table, columns);
}

void MainWindow::toggleSimplifiedMode() {
  controller().ToggleSimplifiedMode();
  ApplyActionVisibility();
}

// --- Events --------------------------------------------------------------------------------------

bool MainWindow::event(QEvent* event) {
  // The hint handler: the long hint of the control under the mouse goes to status panel 2.
  if (event->type() == QEvent::StatusTip) {
    panels_[2]->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_once_) return;
  shown_once_ = true;
  // The splitters know their real extent only now; the stored sizes are laid out again on it.
  ApplyLayout(view().layout);
  const app::FormShowResult shown = controller().FormShow();
  if (shown.pda_window) resize(app::kPdaWindowSize, app::kPdaWindowSize);
  if (view().catalogue_view) setCatalogueView(true);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  GeometryMoved();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  GeometryMoved();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) GeometryMoved();
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !controller().activated()) {
    // Not inside the event: the first activation may open dialogs of its own.
    QTimer::singleShot(0, this, &MainWindow::firstActivation);
  } else if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
             session_.documents().changed_on_disk()) {
    // Another part of the program rewrote `mirvo.ord` meanwhile: the order shown follows it.
    QTimer::singleShot(0, this, [this] { session_.documents().ApplicationActivated(); });
  }
}

void MainWindow::firstActivation() {
  const app::ActivationResult result = controller().FormActivate();
  if (!result.ran) return;
  if (result.first_run) {
    setWindowTitle(ToQ(view().caption));
    // The settings file of a first start keeps the window's place too.
    StoreGeometry();
  }
  // From now on a move or a resize is the user's.
  tracking_geometry_ = true;
  if (windowState() == Qt::WindowNoState) normal_geometry_ = {x(), y(), width(), height(), false};
  price_grid_->setFocus();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // `FormCloseQuery`: nothing to save, the settings and the order were written as they changed.
  controller().CloseQuery();
  for (auto& [name, timer] : timers_) timer->stop();
  // A move that has not rested yet is still the user's.
  if (geometry_timer_.isActive()) StoreGeometry();
  StorePendingLayout();
  event->accept();
  QApplication::quit();
}

// --- Access password (`HesloA`, `TSetPwdF`) ------------------------------------------------------

void MainWindow::SendOrder() {
  if (!send_action_->isEnabled()) return;
  app::OrderSending& sending = session_.sending();
  if (!sending.PreChecks()) return;
  QtSendPrompts prompts(this);
  sending.AttachPrompts(&prompts);
  SendDialog dialog(session_, this);
  dialog.setTransportChooser([this] { ChooseTransport(); });
  dialog.exec();
  sending.AttachPrompts(nullptr);
  UpdateSendEnabled();
}

void MainWindow::UpdateSendEnabled() {
  const bool can_send = session_.order().totals().lines > 0 && !session_.modes().browse_only;
  if (send_action_ != nullptr) send_action_->setEnabled(can_send);
  if (send_button_ != nullptr) send_button_->setEnabled(can_send);
}

void MainWindow::ChooseTransport() {
  app::OpenOrderStartup& open_order = session_.open_order();
  TransportDialog dialog(open_order.transport().OfferedMethods(), open_order.transport().current(),
                         this);
  if (dialog.exec() != QDialog::Accepted) return;
  open_order.ChooseTransportMethod(dialog.chosenCode());
}

void MainWindow::OpenDeveloperQuery() {
  requests::RequestParts parts{session_.channel(), session_.files(), session_.folder(),
                               session_.supplier(), session_.messages()};
  DeveloperQueryDialog dialog(parts, prompts_, this);
  dialog.exec();
}

void MainWindow::ChangeAccessPassword() {
  QDialog dialog(this);
  dialog.setObjectName(QStringLiteral("SetPwdF"));
  dialog.setWindowTitle(ToQ(session_.messages().LookupWord("Přístupové heslo")));
  auto field = [&dialog](const char* name) {
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
  };
  QLineEdit* old_password = field("OldPwd");
  QLineEdit* new_password = field("NewPwd");
  QLineEdit* confirmation = field("ConPwd");
  auto* form = new QFormLayout;
  form->addRow(ToQ(session_.messages().LookupWord("Staré heslo:")), old_password);
  form->addRow(ToQ(session_.messages().LookupWord("Nové heslo:")), new_password);
  form->addRow(ToQ(session_.messages().LookupWord("Potvrzení hesla:")), confirmation);
  const DialogButtons dialog_buttons =
      AddDialogButtons(&dialog, QStringLiteral("OK"), "OKB",
                       ToQ(session_.messages().LookupWord("Storno")), /*accept_closes=*/false);
  QDialogButtonBox* buttons = dialog_buttons.box;
  QPushButton* ok = dialog_buttons.accept;
  // Why OK is disabled, said beside it.
  auto* mismatch = new QLabel(ToQ(session_.messages().LookupText(
                                  "PwdNotSame", "Nové heslo a jeho potvrzení se neshodují.")),
                              &dialog);
  mismatch->setObjectName(QStringLiteral("NeshodaL"));
  mismatch->setWordWrap(true);
  QPalette warning = mismatch->palette();
  warning.setColor(QPalette::WindowText, QColor(192, 0, 0));
  mismatch->setPalette(warning);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(mismatch);
  layout->addWidget(buttons);

  // OK only while the new password and its confirmation agree.
  const auto update_ok = [=] {
    const bool same = new_password->text() == confirmation->text();
    ok->setEnabled(same);
    mismatch->setVisible(!same);
  };
  connect(new_password, &QLineEdit::textChanged, &dialog, update_ok);
  connect(confirmation, &QLineEdit::textChanged, &dialog, update_ok);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    config::PasswordContext context{
        prompts_, session_.messages(), session_.user_settings(),
        config::ServicePassword::FromEnvironment(session_.user_settings()), std::string()};
    if (config::ChangeAccessPassword(FromQ(old_password->text()), FromQ(new_password->text()),
                                     context)) {
      dialog.accept();
    } else {
      old_password->clear();
      old_password->setFocus();
    }
  });
  update_ok();
  dialog.exec();
  for (QLineEdit* edit : {old_password, new_password, confirmation}) edit->clear();
}

void MainWindow::UpdatePackagingCaption() {
  packaging_action_->setText(ToQ(order::Lookup(session_.messages(), session_.order().packaging_on()
                                                                        ? order::kTotalWithoutPack
                                                                        : order::kTotalWithPack)));
}

// --- The import module (`ImportA`) --------------------------------------------------------------

void MainWindow::StartImportModule() {
  // The module is a program of its own beside this one, started in the program folder.
  namespace fs = std::filesystem;
  constexpr char kModule[] = "velta";
  const fs::path root = session_.folder().Root();
  const fs::path program = root / kModule;
  std::error_code error;
  const bool present =
      fs::is_regular_file(program, error) &&
      (fs::status(program, error).permissions() & fs::perms::owner_exec) != fs::perms::none;
  const bool started =
      present && program_starter_ && program_starter_(ToQ(program.string()), ToQ(root.string()));
  if (started) {
    // The module may rewrite `mirvo.ord`: coming back to the window shows what it left there.
    session_.documents().MarkChangedOnDisk();
    return;
  }
  prompts_.ShowTyped(
      catalog::FillPlaces(present ? "Modul %s se nepodařilo spustit." : "Soubor %s nebyl nalezen.",
                          {std::string(kModule)}),
      text::MessageType::Error);
}

// --- Supplier on the web (`WebDodA`) -------------------------------------------------------------

void MainWindow::OpenSupplierWeb() {
  const std::string address = session_.supplier().Value("Dodavatel", "WWW");
  if (address.empty()) {
    prompts_.ShowTyped(
        session_.messages().LookupText("NoSupplierWeb",
                                       "Dodavatel nemá v konfiguraci uvedenou webovou adresu."),
        text::MessageType::Warning);
    return;
  }
  const QUrl url = QUrl::fromUserInput(ToQ(address));
  if (url.isValid() && url_opener_ && url_opener_(url)) return;
  // Without a web browser the command would do nothing at all: the user gets the address.
  prompts_.ShowTyped(
      catalog::FillPlaces(session_.messages().LookupText(
                              "NoWebBrowser",
                              "Stránky dodavatele %s nelze otevřít, v počítači není nastaven "
                              "webový prohlížeč."),
                          {address}),
      text::MessageType::Warning);
}

void MainWindow::setConfigurationDialog(std::function<void()> open) {
  configuration_dialog_ = std::move(open);
  config_action_->setEnabled(static_cast<bool>(configuration_dialog_));
}

}  // namespace mirvo::ui

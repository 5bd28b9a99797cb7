/*
 * Links the catalogue widgets (group tree, group radio buttons, search bar, legend, two filter
 * lists, price grid and order grid) to the catalogue session. Each user action goes to session_,
 * and sync() then redraws every widget from session_->view(). syncing_ is set during sync so that
 * signals caused by its own widget changes are not fed back to the session. A single-shot timer
 * provides the search box's typing delay. Event filters route keys between the tree, the search
 * box and the grid, and ask the one-time "all goods" question before the first typed character
 * while keeping any keys typed during it. priceListLoaded, groupTreeBuilt and filterAndLegendReady
 * fill the widgets as each piece of data arrives.
 */
#include "ui/catalog_panel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>

#include <chrono>
#include <unordered_map>

#include "catalog/price_tables.h"
#include "ui/colours.h"
#include "ui/group_tree_view.h"
#include "ui/legend_bar.h"
#include "ui/price_grid.h"
#include "ui/qt_text.h"
#include "ui/search_bar.h"
#include "ui/search_dialog.h"

namespace mirvo::ui {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How soon the timer looks again when it fired a little before the box's deadline.
constexpr int kRetryMs = 5;

// Returns null when there is no list or its model is not a QStandardItemModel; SyncLists then
// leaves that list alone.
QStandardItemModel* ListModel(QListView* list) {
  return list != nullptr ? qobject_cast<QStandardItemModel*>(list->model()) : nullptr;
}

// A key that types a character (no Ctrl or Alt chord, nothing unprintable).
bool TypesText(const QKeyEvent& key) {
  // isPrint excludes control characters such as Enter's "\r", Tab and Backspace. Shift is allowed,
  // so capitals count, but Ctrl or Alt chords do not.
  const QString text = key.text();
  return !text.isEmpty() && text.at(0).isPrint() &&
         (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
}

// While it lives, the characters typed anywhere in the program are taken and kept: the user who
// types on while a question pops up loses no letter to the question's buttons.
class KeyKeeper : public QObject {
 public:
  // The filter is installed on the application, so it sees key presses for every object, including
  // a modal box's buttons. The destructor removes it, so keys are taken only while a KeyKeeper
  // exists.
  KeyKeeper() { qApp->installEventFilter(this); }
  ~KeyKeeper() override { qApp->removeEventFilter(this); }
  KeyKeeper(const KeyKeeper&) = delete;
  KeyKeeper& operator=(const KeyKeeper&) = delete;
  const QString& kept() const { return kept_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (TypesText(*key)) {
        kept_ += key->text();
        // The key is consumed and never reaches its widget; its text only builds up in kept_.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QString kept_;
};

}  // namespace

CatalogPanel::CatalogPanel(CatalogWidgets widgets, app::Session& app, QWidget* window)
    : QObject(window), w_(widgets), app_(app), window_(window), session_(&app.catalog()) {
  // Single shot and restarted on each edit, so it fires once, after the last keystroke plus the
  // delay.
  typing_.setObjectName(QStringLiteral("FiltrTimer"));
  typing_.setSingleShot(true);
  connect(&typing_, &QTimer::timeout, this, &CatalogPanel::TypingTimeout);

  connect(w_.tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &CatalogPanel::TreeSelectionChanged);
  // A radio's position in w_.radios is its GroupRadio value. Empty slots are skipped.
  for (size_t i = 0; i < w_.radios.size(); ++i) {
    QRadioButton* radio = w_.radios[i];
    if (radio == nullptr) continue;
    connect(radio, &QRadioButton::clicked, this, [this, i] {
      if (syncing_) return;
      session_->SelectRadio(static_cast<catalog::GroupRadio>(i));
      sync();
    });
  }
  connect(w_.prices.search, &SearchBar::textEdited, this, &CatalogPanel::TextEdited);
  // The timer stops before the search is cleared, so no delayed search runs on the old text.
  connect(w_.prices.search->edit(), &SearchEdit::escapePressed, this, [this] {
    typing_.stop();
    session_->ClearSearch();
    sync();
  });
  connect(w_.prices.search->edit(), &SearchEdit::leaveToGrid, this, &CatalogPanel::LeaveToGrid);
  connect(w_.prices.search, &SearchBar::buttonClicked, this, [this](int button) {
    if (syncing_) return;
    session_->SearchButtonClicked(button);
    sync();
  });
  connect(w_.prices.search, &SearchBar::stockToggled, this, [this](bool checked) {
    if (syncing_) return;
    session_->StockOnlyChanged(checked);
    sync();
  });
  connect(w_.prices.legend, &LegendBar::entryClicked, this, [this](int index) {
    session_->LegendClicked(index);
    sync();
  });
  connect(w_.prices.legend, &LegendBar::allClicked, this, [this] {
    session_->LegendToggleAll();
    sync();
  });
  // Both lists share this code; `first` tells the handlers which session call to make.
  for (QListView* list : {w_.list_a.list, w_.list_b.list}) {
    if (list == nullptr) continue;
    const bool first = list == w_.list_a.list;
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, first](const QModelIndex& current) {
              // The index is invalid while the model is cleared and refilled.
              if (syncing_ || !current.isValid()) return;
              const auto line = static_cast<size_t>(current.row());
              if (first) {
                session_->ListAPicked(line);
              } else {
                session_->ListBPicked(line);
              }
              sync();
            });
    // Ctrl+A resets both lists, but only while the list that owns the shortcut has focus.
    auto* reset = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), list);
    reset->setContext(Qt::WidgetShortcut);
    connect(reset, &QShortcut::activated, this, [this] {
      session_->ResetLists();
      sync();
    });
  }
  connect(w_.prices.search, &SearchBar::clearClicked, this, [this] {
    // The box's clear button empties the search at once; the chosen search field stays (the
    // delayed event would switch an empty text to the code button).
    typing_.stop();
    session_->ClearSearch();
    sync();
  });
  // eventFilter tells these three widgets apart by `watched`.
  w_.prices.search->edit()->installEventFilter(this);
  w_.prices.grid->installEventFilter(this);
  w_.tree->installEventFilter(this);
  // Tab goes from the groups to the search box and on to the price list.
  QWidget::setTabOrder(w_.tree, w_.prices.search->edit());
  QWidget::setTabOrder(w_.prices.search->stockOnly(), w_.prices.grid);
}

CatalogPanel::~CatalogPanel() {
  typing_.stop();
}

void CatalogPanel::showStatus(std::string_view text) {
  if (status_) status_(ToQ(text));
}

// --- Start-up steps ------------------------------------------------------------------------------

void CatalogPanel::priceListLoaded() {
  ShowPriceTable();
  sync();
}

void CatalogPanel::ShowPriceTable() {
  tables::MemTable* data = &session_->data();
  // The grid reads the session's table through this pointer, and so does the colour callback
  // below.
  w_.prices.grid->setPriceTable(data, session_->PriceGridColumns());
  // Row colours from the item's colour texts; the few distinct texts are parsed once each.
  auto cache = std::make_shared<std::unordered_map<std::string, std::optional<QColor>>>();
  const QPalette palette = w_.prices.grid->palette();
  auto colour_of = [cache, palette](std::string_view text) -> std::optional<QColor> {
    // An empty colour text means no colour and is not cached.
    if (text.empty()) return std::nullopt;
    auto it = cache->find(std::string(text));
    if (it == cache->end()) {
      std::optional<QColor> colour;
      // Unparsable text is cached as nullopt, so it is not parsed again for the next row.
      if (auto parsed = config::ParseColour(text)) colour = ToQColor(*parsed, palette);
      it = cache->emplace(std::string(text), colour).first;
    }
    return it->second;
  };
  w_.prices.grid->setRowColours([data, colour_of](uint32_t row) {
    RowColours colours;
    // Rows past the table's end get default colours.
    if (row >= data->TotalRowCount()) return colours;
    colours.background = colour_of(data->RawTextAt(row, catalog::kBarvaPozadi));
    colours.foreground = colour_of(data->RawTextAt(row, catalog::kBarvaTextu));
    return colours;
  });
  // UniqueConnection keeps a repeated price-list load on the same selection model from connecting
  // twice.
  connect(w_.prices.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &CatalogPanel::GridCurrentChanged, Qt::UniqueConnection);
}

void CatalogPanel::groupTreeBuilt() {
  const catalog::GroupTreeState& groups = session_->groups();
  {
    // Signals are blocked while the model is filled, so the selections it passes through along the
    // way do not reach the session.
    const QSignalBlocker block(w_.tree->selectionModel());
    const std::vector<QPixmap> icons =
        groups.icons ? CutGroupIcons(*groups.icons) : std::vector<QPixmap>{};
    FillGroupTreeModel(groups.tree, *static_cast<QStandardItemModel*>(w_.tree->model()), icons);
  }
  // The model was replaced: its selection model is new.
  connect(w_.tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &CatalogPanel::TreeSelectionChanged, Qt::UniqueConnection);
  w_.tree->setVisible(groups.present);
  // Radios 2 and 3 are the promotions and news groups. Each is hidden when the tree has no such
  // root and otherwise shows the tree's caption.
  QRadioButton* promotions = w_.radios[2];
  QRadioButton* news = w_.radios[3];
  promotions->setVisible(groups.roots.promotions);
  if (groups.roots.promotions) promotions->setText(ToQ(groups.roots.promotions_caption));
  news->setVisible(groups.roots.news != catalog::kNoNode);
  if (groups.roots.news != catalog::kNoNode) news->setText(ToQ(groups.roots.news_caption));
  sync();
}

void CatalogPanel::filterAndLegendReady() {
  RebuildSearchButtons();
  // The stock-only checkbox is shown only when the supplier's flag is set.
  const bool stock = app_.KlientFlag("JenSklademCB");
  w_.prices.search->stockOnly()->setVisible(stock);
  RebuildLegend();
  // The list panels carry the supplier's names for them.
  const auto title = [this](QLabel* label, const char* key) {
    if (label == nullptr) return;
    const std::string name = app_.supplier().Klient(key);
    label->setText(ToQ(name));
    label->setVisible(!name.empty());
  };
  title(w_.list_a.title, "NazevFiltru");
  title(w_.list_b.title, "NazevFiltru2");
  // Clearing the remembered lines makes the next sync rebuild both list models, even when their
  // lines look the same as before.
  list_a_lines_.clear();
  list_b_lines_.clear();
  sync();
}

void CatalogPanel::RebuildSearchButtons() {
  const catalog::SearchBox* box = session_->search_box();
  std::vector<std::string> captions;
  std::vector<std::string> hints;
  if (box != nullptr) {
    // One caption and one hint per configured button. Without a search box both vectors stay empty
    // and the bar is left with no buttons.
    for (size_t i = 0; i < box->settings().buttons.size(); ++i) {
      captions.push_back(session_->ButtonCaption(static_cast<int>(i)));
      hints.push_back(box->ButtonHint(static_cast<int>(i)));
    }
  }
  w_.prices.search->setButtons(captions, hints);
}

// --- Events --------------------------------------------------------------------------------------

void CatalogPanel::TreeSelectionChanged() {
  if (syncing_) return;
  session_->SelectGroup(GroupNodeOf(w_.tree->currentIndex()));
  sync();
}

void CatalogPanel::StartTypingTimer() {
  const auto delay = session_->TypingDelay();
  if (!delay) return;  // no delay timer: Enter searches
  // A delay of 0 ms becomes 1 ms.
  typing_.start(std::max(1, static_cast<int>(delay->count())));
}

void CatalogPanel::TextEdited(const QString& text) {
  // The session receives the edit time so it can judge when the typing delay has passed.
  session_->SearchTextChanged(FromQ(text), SteadyClock::now());
  StartTypingTimer();
}

void CatalogPanel::TypingTimeout() {
  // When SearchTick reports a search, the view is redrawn. If the timer fired just before the
  // session's deadline and typing is still pending, it checks again 5 ms later. For example, a
  // timer firing at 299 ms against a 300 ms deadline retries at 304 ms.
  if (session_->SearchTick(SteadyClock::now())) {
    sync();
  } else if (session_->search_box() != nullptr && session_->search_box()->typing_pending()) {
    typing_.start(kRetryMs);
  }
}

void CatalogPanel::LeaveToGrid(int key) {
  // The session's answer is taken before SearchEnter runs.
  const bool pass = session_->PassKeyToGrid();
  typing_.stop();
  session_->SearchEnter();
  sync();
  w_.prices.grid->setFocus();
  // Up or Down is sent again to the grid, so the key that left the box also moves the grid cursor.
  if (pass && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w_.prices.grid, &press);
  }
}

QString CatalogPanel::AskAllGoodsKeepingKeys() {
  QString kept;
  {
    // The inner scope removes the keeper before sync, so keys flow normally again afterwards.
    const KeyKeeper keeper;
    session_->AskAllGoodsBeforeTyping();
    // The keys are copied out while the keeper still exists.
    kept = keeper.kept();
  }
  // "Ano" checked `VseR`; the box still holds the text from before the key.
  sync();
  return kept;
}

void CatalogPanel::TypeIntoBox(const QString& text) {
  SearchEdit* edit = w_.prices.search->edit();
  for (const QChar c : text) {
    // Key code 0 with text: the edit inserts the character through its normal key handling.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(edit, &press);
  }
}

bool CatalogPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) {
    return QObject::eventFilter(watched, event);
  }
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == w_.prices.search->edit()) {
    // The one-time question comes before the first key is taken, not in the middle of typing
    // when the typing delay runs out; then the key goes in, and whatever was typed meanwhile.
    if (!TypesText(*key) || !session_->AllGoodsQuestionDue()) return false;
    const QString kept = AskAllGoodsKeepingKeys();
    // The key that set off the question goes in first, then the ones kept during it, in the order
    // they were typed.
    TypeIntoBox(key->text() + kept);
    return true;
  }
  if (watched == w_.prices.grid) {
    // Left moves to the tree only when the tree is shown; otherwise the grid handles the key.
    if (key->key() == Qt::Key_Left && key->modifiers() == Qt::NoModifier && w_.tree->isVisible()) {
      w_.tree->setFocus();
      return true;
    }
    const QString text = key->text();
    // Only a single printable character that catalog::StartsSearch accepts starts a search from
    // the grid.
    if (text.size() != 1 || !TypesText(*key) || !catalog::StartsSearch(text.at(0).unicode())) {
      return QObject::eventFilter(watched, event);
    }
    // The key starts a search: the one-time question comes before it is taken.
    const QString kept = session_->AllGoodsQuestionDue() ? AskAllGoodsKeepingKeys() : QString();
    // The session's search text and button are copied into the bar by hand. The kept keys are then
    // typed after it, in the same order they were pressed.
    if (session_->TypedIntoGrid(text.at(0).unicode(), SteadyClock::now())) {
      w_.prices.search->setText(session_->view().search_text);
      w_.prices.search->setSelectedButton(session_->view().selected_button);
      w_.prices.search->edit()->setFocus();
      // The cursor goes to the end with no selection, so the next key adds to the text instead of
      // replacing it.
      w_.prices.search->edit()->end(false);
      StartTypingTimer();
      TypeIntoBox(kept);
      return true;
    }
  } else if (watched == w_.tree) {
    const QModelIndex current = w_.tree->currentIndex();
    // Right goes to the grid only from a leaf. On a group with children the tree handles Right
    // itself.
    const bool leaf = current.isValid() && !w_.tree->model()->hasChildren(current);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
        (key->key() == Qt::Key_Right && leaf)) {
      w_.prices.grid->setFocus();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void CatalogPanel::GridCurrentChanged() {
  if (syncing_) return;
  const QModelIndex current = w_.prices.grid->currentIndex();
  if (!current.isValid()) return;
  // Rows with no record are skipped, and the result of GotoRow is not used.
  if (auto record = w_.prices.grid->tableModel().recordAt(current.row())) {
    (void)session_->data().GotoRow(*record);
  }
}

// --- Search dialogs ------------------------------------------------------------------------------

void CatalogPanel::searchGroups() {
  // These flags decide what findNext continues and which dialog searchCommand opens.
  last_search_groups_ = true;
  group_search_continued_ = false;
  const auto request = AskSearch(window_, app_.messages(), SearchKind::Groups,
                                 session_->history().Texts(catalog::kGroupSection));
  // Cancelling the dialog changes nothing.
  if (!request) return;
  // The tree takes focus only when a group was found.
  if (session_->SearchGroups(*request, false)) w_.tree->setFocus();
  sync();
}

void CatalogPanel::searchGoods() {
  last_search_groups_ = false;
  group_search_continued_ = false;
  const auto request = AskSearch(window_, app_.messages(), SearchKind::Goods,
                                 session_->history().Texts(catalog::kGoodsSection));
  if (!request) return;
  (void)session_->SearchGoods(*request, false);
  sync();
  w_.prices.grid->setFocus();
}

void CatalogPanel::searchOrder() {
  last_search_groups_ = false;
  group_search_continued_ = false;
  const auto request = AskSearch(window_, app_.messages(), SearchKind::Order,
                                 session_->history().Texts(catalog::kGoodsSection));
  if (!request) return;
  (void)session_->SearchOrder(*request, false);
  sync();
  SyncOrderCursor();
}

void CatalogPanel::findNext() {
  // Continues, in this order of preference: the group search if it came last, the goods search
  // made in the order, the goods search in the price list. If there was no earlier search, the
  // goods search dialog opens.
  if (last_search_groups_ && session_->last_group_search()) {
    (void)session_->SearchGroups(*session_->last_group_search(), true);
    // Once a group search has been continued, searchCommand offers the group search again wherever
    // the focus is.
    group_search_continued_ = true;
  } else if (session_->last_goods_search() && session_->last_goods_search_in_order()) {
    (void)session_->SearchOrder(*session_->last_goods_search(), true);
    sync();
    SyncOrderCursor();
    return;
  } else if (session_->last_goods_search()) {
    (void)session_->SearchGoods(*session_->last_goods_search(), true);
    w_.prices.grid->setFocus();
  } else {
    searchGoods();
    return;
  }
  sync();
}

void CatalogPanel::searchCommand() {
  // The window's focus widget, not the application's: the command also comes from the menu,
  // which holds the keyboard while it is open.
  const QWidget* focus = window_->focusWidget();
  if (focus == w_.tree || group_search_continued_) {
    searchGroups();
  } else if (w_.order_grid != nullptr && focus == w_.order_grid) {
    searchOrder();
  } else {
    searchGoods();
  }
}

void CatalogPanel::SyncOrderCursor() {
  if (w_.order_grid == nullptr) return;
  w_.order_grid->setFocus();
  auto* model = qobject_cast<MemTableModel*>(w_.order_grid->model());
  tables::MemTable& obj = session_->tables().obj;
  const auto row = obj.CurrentRow();
  // The cursor is moved only when the order grid shows the session's own `obj` table and that
  // table has a current row.
  if (model == nullptr || model->table() != &obj || !row) return;
  const auto position = obj.VisiblePosition(*row);
  if (!position) return;
  const QModelIndex index = model->index(static_cast<int>(*position), 0);
  if (!index.isValid()) return;
  w_.order_grid->setCurrentIndex(index);
  w_.order_grid->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void CatalogPanel::toggleLegend() {
  session_->ToggleLegend();
  RebuildLegend();
}

void CatalogPanel::RebuildLegend() {
  // Defaults to 5 entries per row when the supplier sets no value.
  const int64_t per_row = app_.supplier().KlientInteger("LegendaMaxRadek", 5);
  w_.prices.legend->rebuild(session_->legend(), static_cast<int>(per_row),
                            app_.KlientFlag("LegendaZbytekNakonci"), session_->legend_visible());
  if (legend_action_ != nullptr) {
    legend_action_->setText(ToQ(session_->LegendToggleCaption()));
    // Disabled when there is no legend or the legend has no entries.
    legend_action_->setEnabled(session_->legend() != nullptr &&
                               !session_->legend()->entries().empty());
  }
}

// --- Showing the view ----------------------------------------------------------------------------

void CatalogPanel::sync() {
  // syncing_ stays set for the whole update, so the handlers above return early for changes made
  // here.
  syncing_ = true;
  const catalog::CatalogView& v = session_->view();
  for (size_t i = 0; i < w_.radios.size(); ++i) {
    if (w_.radios[i] == nullptr) continue;
    const QSignalBlocker block(w_.radios[i]);
    // Radio i is checked exactly when the view's radio value equals i.
    w_.radios[i]->setChecked(static_cast<size_t>(v.radio) == i);
  }
  SyncTree();
  w_.prices.search->setText(v.search_text);
  w_.prices.search->setSelectedButton(v.selected_button);
  {
    const QSignalBlocker block(w_.prices.search->stockOnly());
    w_.prices.search->stockOnly()->setChecked(v.stock_only);
  }
  w_.prices.count->setText(ToQ(v.outcome.count_caption));
  // Without any price list the grid stays: the "not found" texts speak of groups and search
  // texts, and the price-list download is what the user is asked for then.
  if (v.outcome.show_grid || session_->data().TotalRowCount() == 0) {
    w_.prices.grid_stack->setCurrentIndex(0);
  } else {
    w_.prices.not_found_caption->setText(ToQ(v.outcome.not_found_caption));
    w_.prices.not_found_text->setText(ToQ(v.outcome.not_found_text));
    w_.prices.grid_stack->setCurrentIndex(1);
  }
  if (session_->legend() != nullptr) w_.prices.legend->refresh(*session_->legend());
  SyncLists();
  SyncGridCursor();
  // syncing_ is cleared before the requested focus change, so the handlers work normally again
  // from here on.
  syncing_ = false;
  // TakeFocusRequest reports a pending focus request once.
  if (session_->TakeFocusRequest()) w_.prices.grid->setFocus();
}

void CatalogPanel::SyncTree() {
  const auto node = session_->view().selected_node;
  auto* model = static_cast<QStandardItemModel*>(w_.tree->model());
  const QModelIndex wanted = node ? IndexOfGroupNode(*model, *node) : QModelIndex();
  // When the current index and the selection already match the view, nothing is done, so there is
  // no scrolling and no signals.
  if (wanted == w_.tree->currentIndex() &&
      (wanted.isValid() == w_.tree->selectionModel()->hasSelection())) {
    return;
  }
  if (wanted.isValid()) {
    w_.tree->selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
    w_.tree->scrollTo(wanted);
  } else {
    w_.tree->selectionModel()->clearSelection();
    // NoUpdate clears the current index without selecting anything again.
    w_.tree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
}

void CatalogPanel::SyncLists() {
  const auto fill = [](QListView* list, const catalog::FilterList* lines,
                       std::vector<std::string>& shown, size_t current) {
    QStandardItemModel* model = ListModel(list);
    if (model == nullptr) return;
    const std::vector<std::string> wanted =
        lines != nullptr ? lines->Lines() : std::vector<std::string>{};
    // A model is rebuilt only when its lines changed; otherwise its items and scroll position
    // stay.
    if (wanted != shown) {
      model->clear();
      for (const std::string& line : wanted) {
        auto* item = new QStandardItem(ToQ(line));
        item->setEditable(false);
        model->appendRow(item);
      }
      shown = wanted;
    }
    const QModelIndex index = model->index(static_cast<int>(current), 0);
    // A line outside the list gives an invalid index, and the list is left as it was.
    if (index.isValid() && list->currentIndex() != index) {
      list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
  };
  const catalog::CatalogView& v = session_->view();
  fill(w_.list_a.list, session_->list_a(), list_a_lines_, v.list_a_line);
  fill(w_.list_b.list, session_->list_b(), list_b_lines_, v.list_b_line);
}

void CatalogPanel::SyncGridCursor() {
  tables::MemTable& data = session_->data();
  const auto row = data.CurrentRow();
  if (!row) return;
  const auto position = data.VisiblePosition(*row);
  // No visible position means the current row is filtered out; the grid cursor then stays where it
  // is.
  if (!position) return;
  PriceGrid* grid = w_.prices.grid;
  const QModelIndex index = grid->model()->index(static_cast<int>(*position), 0);
  if (!index.isValid()) return;
  // An item brought into view from elsewhere (a found item, the one the filter came back to)
  // stands in the middle of the grid with its neighbours around it; one in view stays put.
  const QRect rect = grid->visualRect(index);
  // The row counts as in view only when it fits entirely inside the viewport.
  const bool in_view = rect.top() >= 0 && rect.bottom() < grid->viewport()->height();
  grid->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  grid->scrollTo(index,
                 in_view ? QAbstractItemView::EnsureVisible : QAbstractItemView::PositionAtCenter);
}

}  // namespace mirvo::ui

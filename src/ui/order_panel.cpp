/*
 * Links two PriceGrid views, the order lines and the price list, to the session's order and
 * catalogue tables. Before each action, CursorFromGrid or PriceCursorFromGrid moves the table
 * cursor to the grid's current record; afterwards, GridFromCursor or PriceGridFromCursor sets the
 * grid's current row from the cursor again. Double-clicks, and key presses caught by the event
 * filter (Enter, Delete, Insert), add, change or remove lines through the order's own methods. The
 * controller registers itself as an order observer, and OrderChanged refreshes the grid position
 * and the totals labels, then emits orderChanged. bind installs the order grid's model and must
 * run before the order grid's selection can be followed.
 */
#include "ui/order_panel.h"

#include <QAbstractItemView>
#include <QColor>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>

#include <algorithm>
#include <string>
#include <vector>

#include "app/session.h"
#include "order/order_totals.h"
#include "tables/column_descriptions.h"
#include "text/ascii.h"
#include "text/fields.h"
#include "ui/price_grid.h"

namespace mirvo::ui {
namespace {

// Return and keypad Enter both count, and the keypad modifier is ignored; any other modifier, such
// as Shift, makes it not Enter.
bool IsEnter(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
         (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

OrderPanelController::OrderPanelController(PriceGrid* order_grid, PriceGrid* price_grid,
                                           app::Session& session, QObject* parent)
    : QObject(parent), order_grid_(order_grid), price_grid_(price_grid), session_(session) {
  // The order grid's column widths are kept in the session settings under this key.
  order_grid_->setWidthSettings(&session_.settings(), "ObjGrid");
  // Lines are made by the order's actions only: the grid edits nothing itself.
  order_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The filters let the controller see key presses before the grids handle them.
  order_grid_->installEventFilter(this);
  price_grid_->installEventFilter(this);
  connect(order_grid_, &QAbstractItemView::doubleClicked, this, [this] { changeCurrent(); });
  connect(price_grid_, &QAbstractItemView::doubleClicked, this, [this] { addSelected(); });
  // Removed in the destructor, so the order does not call into a destroyed controller.
  session_.order().AddObserver(this);
}

OrderPanelController::~OrderPanelController() {
  session_.order().RemoveObserver(this);
}

void OrderPanelController::setTotalsLabels(const OrderTotalsLabels& labels) {
  // Any label may be null; ShowTotals skips null labels.
  totals_labels_ = labels;
  ShowTotals();
}

void OrderPanelController::ShowTotals() {
  const order::OrderTotals& t = session_.order().totals();
  const OrderTotalsLabels& l = totals_labels_;
  // Before the first pass there is nothing to show.
  const bool computed = !t.caption.empty();
  auto show = [computed](QLabel* label, const order::TotalsRow& row) {
    if (label == nullptr) return;
    label->setText(QString::fromStdString(row.caption + ": " + row.Text()));
    label->setVisible(computed && row.visible);
  };
  // The caption label keeps its previous text until totals exist.
  if (l.caption != nullptr && !t.caption.empty()) {
    l.caption->setText(QString::fromStdString(t.caption));
  }
  show(l.net, t.bez_dph);
  show(l.transport, t.doprava);
  show(l.total_net, t.celkem_bez_dph);
  show(l.vat, t.dph);
  show(l.rounding, t.zaokrouhleni);
  show(l.to_pay, t.k_uhrade);
  show(l.discount, t.sleva);
  if (l.free_transport != nullptr) {
    l.free_transport->setText(QString::fromStdString(t.free_transport_text));
    l.free_transport->setVisible(computed && t.free_transport_shown);
  }
  auto show_text = [computed](QLabel* label, const std::string& text, bool visible) {
    if (label == nullptr) return;
    label->setText(QString::fromStdString(text));
    label->setVisible(computed && visible);
  };
  show_text(l.points, t.points_text, !t.points_text.empty());
  show_text(l.profit, t.profit_text, t.profit_shown);
  if (l.profit != nullptr) {
    // Coloured by the sign, as the dealer's profit display is.
    QPalette palette = l.profit->palette();
    // Green for a positive profit, red for a negative one, black for zero.
    palette.setColor(QPalette::WindowText, t.profit_sign > 0   ? QColor(0, 128, 0)
                                           : t.profit_sign < 0 ? QColor(192, 0, 0)
                                                               : QColor(0, 0, 0));
    l.profit->setPalette(palette);
  }
  show_text(l.offtake_planned, t.offtake_planned_text, t.offtake_shown);
  show_text(l.offtake_actual, t.offtake_actual_text, t.offtake_shown);
  show_text(l.offtake_left, t.offtake_left_text, t.offtake_shown);
  if (l.hint != nullptr) {
    // Each hint ends with CR; the label shows the first without it.
    std::string hint = t.hint;
    while (!hint.empty() && hint.back() == '\r') hint.pop_back();
    l.hint->setText(QString::fromStdString(hint));
    l.hint->setVisible(computed && !hint.empty());
  }
}

void OrderPanelController::bind() {
  tables::MemTable& obj = session_.order().obj();
  // The catalogue decides the columns, as for the price list.
  order_grid_->setPriceTable(&obj, session_.catalog().OrderGridColumns());
  // A new model brings a new selection model.
  connect(order_grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &OrderPanelController::GridCurrentChanged, Qt::UniqueConnection);
  // The MultiSelect flag decides whether several price rows can be added at once.
  price_grid_->setSelectionMode(session_.KlientFlag("MultiSelect")
                                    ? QAbstractItemView::ExtendedSelection
                                    : QAbstractItemView::SingleSelection);
  GridFromCursor();
  // The order that came with the price list has its totals at once.
  session_.order().RecalcOrder();
  ShowTotals();
  emit orderChanged();
}

// --- The price list ---------------------------------------------------------------------------

void OrderPanelController::PriceCursorFromGrid() {
  const QModelIndex current = price_grid_->currentIndex();
  if (!current.isValid()) return;
  // The result of GotoRow is ignored; without a current index the cursor stays where it is.
  if (auto record = price_grid_->tableModel().recordAt(current.row())) {
    (void)session_.catalog().data().GotoRow(*record);
  }
}

void OrderPanelController::PriceGridFromCursor() {
  tables::MemTable& data = session_.catalog().data();
  const std::optional<uint32_t> row = data.CurrentRow();
  if (!row) return;
  const std::optional<int64_t> position = data.VisiblePosition(*row);
  if (!position) return;
  // The current column is kept; max(0) covers the -1 column of an invalid current index.
  const QModelIndex index = price_grid_->model()->index(
      static_cast<int>(*position), std::max(0, price_grid_->currentIndex().column()));
  price_grid_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void OrderPanelController::addSelected() {
  // The catalogue cursor follows the grid before the add; the selected rows are then passed as
  // physical records.
  PriceCursorFromGrid();
  std::vector<uint32_t> rows;
  if (QItemSelectionModel* selection = price_grid_->selectionModel()) {
    for (const QModelIndex& index : selection->selectedRows()) {
      // Rows that no longer map to a record are skipped.
      if (auto record = price_grid_->tableModel().recordAt(index.row())) rows.push_back(*record);
    }
  }
  (void)session_.order().PridatAExecute(rows);
  // The selection is cleared after every add; the cursor may have moved on to the next item.
  price_grid_->clearSelection();
  PriceGridFromCursor();
}

// --- The order grid ---------------------------------------------------------------------------

bool OrderPanelController::CursorFromGrid() {
  const QModelIndex current = order_grid_->currentIndex();
  if (!current.isValid()) return false;
  const std::optional<uint32_t> record = order_grid_->tableModel().recordAt(current.row());
  // Returns false when there is no current index, no record, or GotoRow fails; callers then do
  // nothing.
  return record && session_.order().obj().GotoRow(*record);
}

void OrderPanelController::GridCurrentChanged() {
  (void)CursorFromGrid();
}

void OrderPanelController::GridFromCursor() {
  tables::MemTable& obj = session_.order().obj();
  const std::optional<uint32_t> row = obj.CurrentRow();
  const std::optional<int64_t> position = row ? obj.VisiblePosition(*row) : std::nullopt;
  QItemSelectionModel* selection = order_grid_->selectionModel();
  if (selection == nullptr) return;
  if (!position) {
    // When the cursor's record is not visible, the grid has no current row.
    selection->clearCurrentIndex();
    return;
  }
  const QModelIndex index = order_grid_->model()->index(
      static_cast<int>(*position), std::max(0, order_grid_->currentIndex().column()));
  // Blocking stops currentRowChanged from firing GridCurrentChanged and moving the cursor back;
  // because the view no longer hears the change, it is repainted by hand.
  const QSignalBlocker block(selection);
  selection->setCurrentIndex(index,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  order_grid_->viewport()->update();
}

void OrderPanelController::changeCurrent() {
  // The cursor is moved first, so MnozstviBClick acts on the line shown as current.
  if (!CursorFromGrid()) return;
  session_.order().MnozstviBClick();
  GridFromCursor();
}

void OrderPanelController::removeCurrent() {
  if (!CursorFromGrid()) return;
  session_.order().OdebratBClick();
  GridFromCursor();
}

void OrderPanelController::OrderChanged() {
  // Grid position first, then totals, then listeners, so they see the updated panel.
  GridFromCursor();
  ShowTotals();
  emit orderChanged();
}

bool OrderPanelController::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are handled; every other event passes through.
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (watched == price_grid_ && IsEnter(*key)) {
    addSelected();
    // Returning true swallows the key, so the grid itself does not act on Enter.
    return true;
  }
  if (watched == order_grid_) {
    if (IsEnter(*key)) {
      changeCurrent();
      return true;
    }
    // Delete counts only without modifiers.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      removeCurrent();
      return true;
    }
    // Lines are never made in the grid.
    if (key->key() == Qt::Key_Insert) return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace mirvo::ui

#include "ui/price_grid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

#include "config/settings_file.h"
#include "tables/column_descriptions.h"
#include "text/ascii.h"

namespace mirvo::ui {

namespace {
// How long a column must rest after a resize before its widths are written.
constexpr int kStoreDelayMs = 300;
}  // namespace

// The cells' tooltips: a cell cut short by its column shows its whole text, any other none.
class CellTips : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QString HiddenText(QStyleOptionViewItem option, const QModelIndex& index) const {
    initStyleOption(&option, index);
    if (option.text.isEmpty()) return {};
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The room the style draws the text in: the text rectangle less its margin on both sides.
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = text.width() - 2 * margin;
    return option.fontMetrics.horizontalAdvance(option.text) > room ? option.text : QString();
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip)
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString hidden = HiddenText(option, index);
    if (hidden.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(event->globalPos(), hidden, view->viewport(), option.rect);
    }
    return true;
  }
};

PriceGrid::PriceGrid(QWidget* parent)
    : QTableView(parent), model_(new MemTableModel(this)), tips_(new CellTips(this)) {
  setModel(model_);
  setItemDelegate(tips_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows are chosen, not cells: Tab leaves the grid for the next part of the window.
  setTabKeyNavigation(false);
  setWordWrap(false);
  // Every row has the same height, so the view never asks the model for a row's size: scrolling
  // a 100,000-row price list costs only the rows on screen.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setMinimumSectionSize(0);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, &PriceGrid::SectionResized);
  store_timer_.setSingleShot(true);
  store_timer_.setInterval(kStoreDelayMs);
  connect(&store_timer_, &QTimer::timeout, this, &PriceGrid::storePendingWidths);
}

PriceGrid::~PriceGrid() {
  storePendingWidths();
}

void PriceGrid::setWidthSettings(config::SettingsFile* settings, std::string section) {
  settings_ = settings;
  section_ = std::move(section);
}

void PriceGrid::setPriceTable(tables::MemTable* table,
                              const std::vector<tables::GridColumn>& columns) {
  // The header sizes its new sections itself; that is no resize of the user's.
  applying_ = true;
  model_->setTable(table);
  applying_ = false;
  setColumnSpecs(ColumnSpecsFrom(columns, palette()));
}

void PriceGrid::setColumnSpecs(std::vector<ColumnSpec> columns) {
  applying_ = true;
  model_->setColumns(std::move(columns));
  applying_ = false;
  applyColumnWidths();
}

void PriceGrid::setIndicator(bool on) {
  indicator_ = on;
  applyColumnWidths();
}

int PriceGrid::availableWidth() const {
  const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return tables::AvailableGridWidth(contentsRect().width(), scroll_bar, indicator_);
}

void PriceGrid::applyColumnWidths() {
  const auto& columns = model_->columns();
  const std::vector<std::string> stored =
      settings_ != nullptr ? settings_->ReadSection(section_) : std::vector<std::string>{};
  base_widths_.clear();
  base_widths_.reserve(columns.size());
  for (const auto& column : columns) {
    base_widths_.push_back(
        tables::StoredOrDescriptionWidth(stored, column.WidthKey(), column.width));
  }
  minimums_ = ReadableMinimums();
  SetWidths(FittedWidths());
}

std::vector<int> PriceGrid::FittedWidths() const {
  std::vector<int> widths = base_widths_;
  if (widths.empty()) return widths;
  // The extra width of a wide grid goes to every column in proportion; a narrow grid scrolls
  // sideways instead of squeezing them (one pixel of grid line between columns).
  const int64_t used = std::accumulate(widths.begin(), widths.end(), int64_t{0}) +
                       static_cast<int64_t>(widths.size()) - 1;
  const int available = availableWidth();
  if (used < available) widths = tables::ProportionalWidths(widths, available);
  for (size_t i = 0; i < widths.size() && i < minimums_.size(); ++i)
    widths[i] = std::max(widths[i], minimums_[i]);
  return widths;
}

std::vector<int> PriceGrid::ReadableMinimums() const {
  // Each column keeps at least the width of its caption; a number column also that of its widest
  // value, so that no price is ever cut to "…".
  const QFontMetrics metrics(horizontalHeader()->font());
  const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 6;
  const auto& columns = model_->columns();
  std::vector<int> out;
  out.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const int caption = metrics.horizontalAdvance(columns[i].caption) + padding;
    out.push_back(std::max(caption, WidestValueWidth(static_cast<int>(i))));
  }
  return out;
}

int PriceGrid::WidestValueWidth(int column) const {
  const tables::MemTable* table = model_->table();
  const int field = model_->fieldOf(column);
  if (table == nullptr || field < 0 || table->Field(field).kind == tables::FieldKind::Calculated)
    return 0;
  // Numbers, and the item code that identifies an item everywhere, are never shown cut short.
  // Every record counts, so that filtering never changes the widths.
  const bool number = IsNumericKind(model_->kindOf(column));
  const bool code = text::EqualsIgnoringAsciiCase(table->Field(field).name, "EAN") &&
                    tables::StorageOf(table->Field(field).type) == tables::Storage::Text;
  if (!number && !code) return 0;
  std::optional<uint32_t> widest;
  double largest = -1;
  for (uint32_t row = 0; row < table->TotalRowCount(); ++row) {
    // The value farthest from zero has the longest text, its sign included; of the codes the
    // longest one.
    const double size = number ? std::fabs(table->NumberAt(row, field))
                               : static_cast<double>(table->RawTextAt(row, field).size());
    if (size > largest) {
      largest = size;
      widest = row;
    }
  }
  if (!widest) return 0;
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  // The grid line and a little air, as the header's padding gives the captions.
  return fontMetrics().horizontalAdvance(model_->cellText(*widest, column)) + margin + 6;
}

std::vector<int> PriceGrid::columnWidths() const {
  std::vector<int> out;
  const int n = model_->columnCount();
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(horizontalHeader()->sectionSize(i));
  return out;
}

void PriceGrid::SetWidths(const std::vector<int>& widths) {
  applying_ = true;
  for (size_t i = 0; i < widths.size(); ++i)
    horizontalHeader()->resizeSection(static_cast<int>(i), widths[i]);
  applying_ = false;
}

void PriceGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  if (event->size().width() != event->oldSize().width() && !base_widths_.empty())
    SetWidths(FittedWidths());
}

void PriceGrid::SectionResized(int logical, int /*old_size*/, int new_size) {
  if (applying_ || logical < 0 || logical >= model_->columnCount()) return;
  // Only the column the user resized changes: the others keep their widths, and a grid that
  // grew wider than its place scrolls sideways.
  std::vector<int> widths = columnWidths();
  widths[static_cast<size_t>(logical)] = new_size;
  base_widths_ = widths;
  store_pending_ = true;
  store_timer_.start();
}

QModelIndex PriceGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // The grid shows whole items: Home and End (with Ctrl or without) go to the first and the last
  // item, in the first column, so that the code stays in sight. A jump along the row to its last
  // column would scroll the code away.
  if (action == MoveHome || action == MoveEnd) {
    const int rows = model_->rowCount();
    const int first_column = horizontalHeader()->logicalIndex(0);
    if (rows == 0 || first_column < 0) return {};
    return model_->index(action == MoveHome ? 0 : rows - 1, first_column);
  }
  return QTableView::moveCursor(action, modifiers);
}

QString PriceGrid::hiddenCellText(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  return tips_->HiddenText(option, index);
}

void PriceGrid::storePendingWidths() {
  store_timer_.stop();
  if (!store_pending_) return;
  store_pending_ = false;
  if (settings_ == nullptr) return;
  const auto& columns = model_->columns();
  std::vector<std::pair<std::string, std::string>> values;
  values.reserve(columns.size());
  for (size_t i = 0; i < columns.size() && i < base_widths_.size(); ++i) {
    values.emplace_back(tables::StoredWidthKey(columns[i].WidthKey()),
                        std::to_string(base_widths_[i]));
  }
  // A settings file that cannot be written loses only the widths; the grid keeps them.
  (void)settings_->WriteValues(section_, values);
}

}  // namespace mirvo::ui

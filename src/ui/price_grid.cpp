#include "ui/price_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <utility>

#include "config/settings_file.h"
#include "tables/column_descriptions.h"

namespace mirvo::ui {

namespace {
// How long a column must rest after a resize before its widths are written.
constexpr int kStoreDelayMs = 300;
}  // namespace

PriceGrid::PriceGrid(QWidget* parent) : QTableView(parent), model_(new MemTableModel(this)) {
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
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
                              const std::vector<std::string>& description_lines,
                              config::Role role) {
  const auto rule =
      role == config::Role::Dealer ? tables::ShowRule::Dealer : tables::ShowRule::Klient;
  auto columns = ColumnSpecsFrom(
      tables::ShownColumns(tables::ParseColumnDescriptions(description_lines), rule), palette());
  // The price column shows the price the user pays, which the price list keeps in `CenaE`;
  // its width stays stored under the name the description gives it.
  if (table != nullptr && table->HasField("CenaE")) {
    for (auto& column : columns) {
      if (column.field == "Cena") column.field = "CenaE";
    }
  }
  // The header sizes its new sections itself; that is no resize of the user's.
  applying_ = true;
  model_->setTable(table);
  applying_ = false;
  setColumnSpecs(std::move(columns));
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
  SetWidths(WithReadableCaptions(tables::ProportionalWidths(base_widths_, availableWidth())));
}

std::vector<int> PriceGrid::WithReadableCaptions(std::vector<int> widths) const {
  // A narrow grid would cut every caption to a few letters; each column keeps at least the
  // width of its caption, and the grid scrolls sideways when they do not all fit.
  const QFontMetrics metrics(horizontalHeader()->font());
  const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 6;
  const auto& columns = model_->columns();
  for (size_t i = 0; i < widths.size() && i < columns.size(); ++i) {
    widths[i] = std::max(widths[i], metrics.horizontalAdvance(columns[i].caption) + padding);
  }
  return widths;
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
    SetWidths(WithReadableCaptions(tables::ProportionalWidths(base_widths_, availableWidth())));
}

void PriceGrid::SectionResized(int logical, int /*old_size*/, int new_size) {
  if (applying_ || logical < 0 || logical >= model_->columnCount()) return;
  std::vector<int> widths = columnWidths();
  widths[static_cast<size_t>(logical)] = new_size;
  widths = tables::RescaleAfterResize(widths, static_cast<size_t>(logical), availableWidth());
  SetWidths(widths);
  base_widths_ = widths;
  store_pending_ = true;
  store_timer_.start();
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

// `DataGrid`, the price-list grid: a table view over a MemTableModel whose columns come from the
// supplier's `Fields` description (shown to a `Klient` by field 4, to a `Dealer` by field 5), with
// the widths the user stored ("@" + field in the settings section `DataGrid`, 0 or less = the
// description's width). A grid wider than the columns shares the extra width among them in
// proportion; a narrower one keeps them and scrolls sideways, so that no column is squeezed to
// "…": numbers and the item code keep at least the width of their widest value and captions stay
// readable. A
// column the user resizes is stored and the others keep their widths. A cell that does not fit
// shows its whole text as a tooltip.
#pragma once

#include <QTableView>
#include <QTimer>

#include <string>
#include <vector>

#include "config/modes.h"
#include "tables/memtable.h"
#include "ui/memtable_model.h"

namespace mirvo::config {
class SettingsFile;
}

namespace mirvo::ui {

class CellTips;

class PriceGrid : public QTableView {
  Q_OBJECT
 public:
  explicit PriceGrid(QWidget* parent = nullptr);
  ~PriceGrid() override;

  MemTableModel& tableModel() { return *model_; }

  // Where the column widths are stored; without settings the widths are not kept.
  void setWidthSettings(config::SettingsFile* settings, std::string section = "DataGrid");

  // The price list, the lines of the supplier's `Fields` section and the role that picks the
  // shown columns. `table` may be null (no price list yet); it must outlive the grid or be
  // replaced first.
  void setPriceTable(tables::MemTable* table, const std::vector<tables::GridColumn>& columns);
  // Columns given directly (the order grid and tests).
  void setColumnSpecs(std::vector<ColumnSpec> columns);
  void setRowColours(RowColourFunction colours) { model_->setRowColours(std::move(colours)); }

  // Whether the grid shows an indicator column: 21 pixels instead of 5 kept free at the right.
  void setIndicator(bool on);

  // W: the width the columns share.
  int availableWidth() const;
  // Sizes the columns from the stored widths (or the descriptions' widths): stretched in
  // proportion to fill W when they are narrower, else as they are. Run after loading and after
  // the stored widths were reset (`StandardA`).
  void applyColumnWidths();
  std::vector<int> columnWidths() const;
  // A drag resizes a column many times a second; its widths are written once it rests. This
  // writes what is still waiting (also done when the grid goes away).
  void storePendingWidths();

  // The whole text of a cell that its column shows cut short (its tooltip); empty when it fits.
  QString hiddenCellText(const QModelIndex& index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

 private:
  void SectionResized(int logical, int old_size, int new_size);
  void SetWidths(const std::vector<int>& widths);
  // The widths for W: the base widths, stretched to fill W when they are narrower, each at least
  // as wide as its caption and, for numbers, its widest value.
  std::vector<int> FittedWidths() const;
  std::vector<int> ReadableMinimums() const;
  int WidestValueWidth(int column) const;

  MemTableModel* model_;
  CellTips* tips_;
  config::SettingsFile* settings_ = nullptr;
  std::string section_ = "DataGrid";
  bool indicator_ = false;
  bool applying_ = false;  // our own width changes are not the user's
  // The widths the grid is fitted from when it is resized: the stored or described ones, or what
  // the user made of them.
  std::vector<int> base_widths_;
  // Per column: the least width that shows the caption and, for numbers and the item code, the
  // widest value.
  // Taken when the columns are built, so that a resize does not read the whole table.
  std::vector<int> minimums_;
  QTimer store_timer_;
  bool store_pending_ = false;
};

}  // namespace mirvo::ui

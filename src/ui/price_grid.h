// `DataGrid`, the price-list grid: a table view over a MemTableModel whose columns come from the
// supplier's `Fields` description (shown to a `Klient` by field 4, to a `Dealer` by field 5),
// sized proportionally to the grid's width from the widths the user stored ("@" + field in the
// settings section `DataGrid`, 0 or less = the description's width). A column the user resizes
// is stored and the columns right of it are rescaled so that the grid stays filled.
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
  void setPriceTable(tables::MemTable* table, const std::vector<std::string>& description_lines,
                     config::Role role);
  // Columns given directly (the order grid and tests).
  void setColumnSpecs(std::vector<ColumnSpec> columns);
  void setRowColours(RowColourFunction colours) { model_->setRowColours(std::move(colours)); }

  // Whether the grid shows an indicator column: 21 pixels instead of 5 kept free at the right.
  void setIndicator(bool on);

  // W: the width the columns share.
  int availableWidth() const;
  // Sizes the columns proportionally from the stored widths (or the descriptions' widths) so
  // that they fill W. Run after loading and after the stored widths were reset (`StandardA`).
  void applyColumnWidths();
  std::vector<int> columnWidths() const;
  // A drag resizes a column many times a second; its widths are written once it rests. This
  // writes what is still waiting (also done when the grid goes away).
  void storePendingWidths();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SectionResized(int logical, int old_size, int new_size);
  void SetWidths(const std::vector<int>& widths);
  std::vector<int> WithReadableCaptions(std::vector<int> widths) const;
  void StoreWidths(const std::vector<int>& widths);

  MemTableModel* model_;
  config::SettingsFile* settings_ = nullptr;
  std::string section_ = "DataGrid";
  bool indicator_ = false;
  bool applying_ = false;  // our own width changes are not the user's
  // The widths the proportions are taken from when the grid is resized.
  std::vector<int> base_widths_;
  QTimer store_timer_;
  bool store_pending_ = false;
};

}  // namespace mirvo::ui

// A Qt table model over a MemTable: one model row per visible record (the table's filtered rows
// in index order), one model column per column spec. Cells are read straight from the table's
// columns by row number, so a 100,000-row price list costs the view only the rows it paints.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPalette>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/column_descriptions.h"
#include "tables/memtable.h"

namespace mirvo::ui {

// The program's display formats of money and quantities.
inline constexpr std::string_view kMoneyFormat = "#,###,###,##0.00";
inline constexpr std::string_view kQuantityFormat = "#,###,###,##0.###";

// How a column shows its values.
enum class DisplayKind {
  Text,      // as stored
  Integer,   // as stored, right-aligned
  Number,    // a float without a display format: shortest text with a decimal comma
  Money,     // kMoneyFormat
  Quantity,  // kQuantityFormat
  Masked,    // the field's own display format ("#,##0.0" and the like)
  Boolean,   // "True" / "False"
  Date,      // "d.M.yyyy"
  Picture,   // nothing: pictures are painted elsewhere
};

// What a field shows by its type and display format: a float field with the money format is
// Money, with the quantity format Quantity, with another format Masked.
DisplayKind DisplayKindOf(const tables::FieldDef& field);
// Numbers of every kind: right-aligned, and never cut short in the price list.
bool IsNumericKind(DisplayKind kind);

struct ColumnSpec {
  std::string field;  // the data field the column reads (compared without regard to case)
  std::string key;    // the column's name for stored widths; empty = `field`
  QString caption;
  int width = 0;                 // the description's width in pixels
  std::optional<QColor> colour;  // the column's background; nullopt = the grid's own
  // nullopt: taken from the field's type and display format when the table is bound.
  std::optional<DisplayKind> kind;

  const std::string& WidthKey() const { return key.empty() ? field : key; }
};

// Column specs of the shown columns of a description list, in list order. A field written as
// "Name=expression" (a computed column) reads the field Name. Colours are resolved against the
// palette; an empty or unknown colour leaves the grid's own.
std::vector<ColumnSpec> ColumnSpecsFrom(const std::vector<tables::GridColumn>& columns,
                                        const QPalette& palette);

// Per-record colours (the price list's `BarvaPozadi` / `BarvaTextu`); nullopt keeps the column's
// or the grid's colour.
struct RowColours {
  std::optional<QColor> background;
  std::optional<QColor> foreground;
};
// Called with the physical row of the record being painted.
using RowColourFunction = std::function<RowColours(uint32_t row)>;

class MemTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit MemTableModel(QObject* parent = nullptr);
  ~MemTableModel() override;

  // The table must outlive the model or be detached first (setTable(nullptr)). The model listens
  // to the table's change notifications: a reset (a load, a filter, a sort, a batch) resets the
  // model once, an edited record repaints its row.
  void setTable(tables::MemTable* table);
  tables::MemTable* table() const { return table_; }

  void setColumns(std::vector<ColumnSpec> columns);
  const std::vector<ColumnSpec>& columns() const { return columns_; }
  // The field index column `column` reads in the bound table; -1 when the table has no such
  // field (the column stays empty).
  int fieldOf(int column) const;
  DisplayKind kindOf(int column) const;

  void setRowColours(RowColourFunction colours);

  // The physical row of the record shown in model row `row`.
  std::optional<uint32_t> recordAt(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The text a cell shows (also for the cell's copy and for tests).
  QString cellText(uint32_t record, int column) const;

 private:
  void TableChanged(const tables::ChangeEvent& event);
  // Binds the column specs to the table's current fields.
  void BindColumns();
  void Detach();

  tables::MemTable* table_ = nullptr;
  int listener_ = 0;
  std::vector<ColumnSpec> columns_;
  std::vector<int> fields_;  // per column: field index in table_, -1 when missing
  std::vector<DisplayKind> kinds_;
  RowColourFunction row_colours_;
  // The row count the views were last told about. The table's visible rows may change before
  // its notification arrives; until then the views keep seeing the count they were given.
  int rows_ = 0;
};

}  // namespace mirvo::ui

/*
 * Adapts a MemTable to a Qt table model: model rows are the table's visible rows, and model
 * columns are ColumnSpecs bound to the table's field indexes. setTable and setColumns each reset
 * the model and call BindColumns, which caches each column's field index and display kind and the
 * row count the views are told about. data and cellText map a model row to a physical record
 * through recordAt, then read and format that record's field. A change listener registered in
 * setTable calls TableChanged, which repaints one row for an edited visible record and otherwise
 * rebinds under a full reset. Detach removes the listener on a table switch and on destruction.
 */
#include "ui/memtable_model.h"

#include <limits>
#include <utility>

#include "config/values.h"
#include "tables/memtable_values.h"
#include "text/numbers.h"
#include "ui/colours.h"

namespace mirvo::ui {

namespace {

// Uses the view's size, so the text need not be null-terminated.
QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A cell of a calculated field as a number (its handler runs on every read).
double NumberOf(const tables::Value& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
  // Text that does not parse counts as 0, e.g. "abc" gives 0.0, as does any other alternative such
  // as a null value.
  if (const auto* s = std::get_if<std::string>(&value)) return text::ParseNumber(*s).value_or(0.0);
  return 0.0;
}

}  // namespace

// Masked counts as numeric because DisplayKindOf gives it only to integer and float storage.
bool IsNumericKind(DisplayKind kind) {
  switch (kind) {
    case DisplayKind::Integer:
    case DisplayKind::Number:
    case DisplayKind::Money:
    case DisplayKind::Quantity:
    case DisplayKind::Masked:
      return true;
    default:
      return false;
  }
}

DisplayKind DisplayKindOf(const tables::FieldDef& field) {
  using tables::FieldType;
  using tables::Storage;
  // Date and time types are checked before storage, so they show as Date whatever they are stored
  // as.
  if (tables::IsDateTimeType(field.type)) return DisplayKind::Date;
  switch (tables::StorageOf(field.type)) {
    case Storage::Int32:
    case Storage::Int64:
      // An integer field with any display format is formatted through that format.
      return field.display_format.empty() ? DisplayKind::Integer : DisplayKind::Masked;
    case Storage::Double:
      // The formats are compared exactly: kMoneyFormat gives Money, while a format such as
      // "#,##0.0" gives Masked.
      if (field.display_format == kMoneyFormat) return DisplayKind::Money;
      if (field.display_format == kQuantityFormat) return DisplayKind::Quantity;
      return field.display_format.empty() ? DisplayKind::Number : DisplayKind::Masked;
    case Storage::Bool:
      return DisplayKind::Boolean;
    // Among byte fields, only Graphic and Blob become pictures; the rest are shown as text.
    case Storage::Bytes:
      return field.type == FieldType::Graphic || field.type == FieldType::Blob
                 ? DisplayKind::Picture
                 : DisplayKind::Text;
    // Text and None leave the switch and share the Text result below, as does any storage not
    // listed.
    case Storage::Text:
    case Storage::None:
      break;
  }
  return DisplayKind::Text;
}

std::vector<ColumnSpec> ColumnSpecsFrom(const std::vector<tables::GridColumn>& columns,
                                        const QPalette& palette) {
  std::vector<ColumnSpec> out;
  out.reserve(columns.size());
  for (const auto& c : columns) {
    ColumnSpec spec;
    // Everything from the first '=' on is dropped, e.g. "Sum=Price*Qty" reads the field "Sum".
    const size_t eq = c.field.find('=');
    spec.field = eq == std::string::npos ? c.field : c.field.substr(0, eq);
    spec.key = c.width_key.empty() ? spec.field : c.width_key;
    spec.caption = FromUtf8(c.caption);
    spec.width = c.width;
    if (!c.colour.empty()) {
      // A colour that does not parse leaves colour empty, so the grid's own background stays.
      if (auto colour = config::ParseColour(c.colour)) spec.colour = ToQColor(*colour, palette);
    }
    out.push_back(std::move(spec));
  }
  return out;
}

MemTableModel::MemTableModel(QObject* parent) : QAbstractTableModel(parent) {}

MemTableModel::~MemTableModel() {
  // The listener's lambda captures this, so it must be removed before the model is destroyed.
  Detach();
}

void MemTableModel::Detach() {
  // A listener_ of 0 means that no listener is registered.
  if (table_ != nullptr && listener_ != 0) table_->RemoveChangeListener(listener_);
  listener_ = 0;
}

void MemTableModel::setTable(tables::MemTable* table) {
  // The reset brackets the switch, so views drop their cached rows before table_ changes.
  beginResetModel();
  Detach();
  table_ = table;
  if (table_ != nullptr) {
    listener_ =
        table_->AddChangeListener([this](const tables::ChangeEvent& e) { TableChanged(e); });
  }
  // Field indexes belong to one table, so the columns are bound again for the new one.
  BindColumns();
  endResetModel();
}

void MemTableModel::setColumns(std::vector<ColumnSpec> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  // Binding again is needed because the new specs name other fields and may carry their own kinds.
  BindColumns();
  endResetModel();
}

void MemTableModel::setRowColours(RowColourFunction colours) {
  row_colours_ = std::move(colours);
  // The guard is needed because with no rows or no columns the corner indexes would be invalid;
  // colours can change on every cell, so the whole range is repainted for the two colour roles
  // only.
  if (rows_ > 0 && !columns_.empty()) {
    emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1),
                     {Qt::BackgroundRole, Qt::ForegroundRole});
  }
}

void MemTableModel::BindColumns() {
  // Both vectors are resized to the column count and defaulted, so a column whose field is missing
  // stays an empty Text column.
  fields_.assign(columns_.size(), -1);
  kinds_.assign(columns_.size(), DisplayKind::Text);
  for (size_t i = 0; i < columns_.size(); ++i) {
    const int f = table_ != nullptr ? table_->FieldIndex(columns_[i].field) : -1;
    fields_[i] = f;
    // An explicit kind in the spec wins; otherwise the kind is derived only when the field exists.
    if (columns_[i].kind) {
      kinds_[i] = *columns_[i].kind;
    } else if (f >= 0) {
      kinds_[i] = DisplayKindOf(table_->Field(f));
    }
  }
  const size_t visible = table_ != nullptr ? table_->VisibleRows().size() : 0;
  // A model cannot show more rows than an int counts; a table that large is far beyond a price
  // list, and the rest simply is not shown.
  rows_ = visible > static_cast<size_t>(std::numeric_limits<int>::max())
              ? std::numeric_limits<int>::max()
              : static_cast<int>(visible);
}

void MemTableModel::TableChanged(const tables::ChangeEvent& event) {
  if (event.kind == tables::ChangeKind::RecordChanged) {
    // This is the record's position among the currently visible rows, or nothing when it is
    // hidden.
    const auto position = table_->VisiblePosition(event.row);
    // If the record is hidden or lies beyond the rows the views know of, control falls through to
    // the full reset; without columns, columnCount() - 1 would be -1.
    if (position && *position < rows_ && !columns_.empty()) {
      const int row = static_cast<int>(*position);
      emit dataChanged(index(row, 0), index(row, columnCount() - 1));
      return;
    }
    // The record is not where the views last saw it: show the table as it is now.
  }
  // Fields may have been replaced by a load with other definitions, so the columns are bound
  // again; one reset however many rows changed.
  beginResetModel();
  BindColumns();
  endResetModel();
}

int MemTableModel::fieldOf(int column) const {
  // An out-of-range column is treated like a missing field.
  if (column < 0 || static_cast<size_t>(column) >= fields_.size()) return -1;
  return fields_[static_cast<size_t>(column)];
}

DisplayKind MemTableModel::kindOf(int column) const {
  if (column < 0 || static_cast<size_t>(column) >= kinds_.size()) return DisplayKind::Text;
  return kinds_[static_cast<size_t>(column)];
}

std::optional<uint32_t> MemTableModel::recordAt(int row) const {
  // Checking rows_ keeps the answers in line with the count the views were given.
  if (table_ == nullptr || row < 0 || row >= rows_) return std::nullopt;
  const auto& visible = table_->VisibleRows();
  // The table may already have fewer visible rows than rows_ before its notification arrives.
  if (static_cast<size_t>(row) >= visible.size()) return std::nullopt;
  return visible[static_cast<size_t>(row)];
}

int MemTableModel::rowCount(const QModelIndex& parent) const {
  // The model is flat: a valid parent has no children.
  return parent.isValid() ? 0 : rows_;
}

int MemTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString MemTableModel::cellText(uint32_t record, int column) const {
  const int f = fieldOf(column);
  // The record is a physical row, so it is checked against the total row count, not the visible
  // count.
  if (table_ == nullptr || f < 0 || record >= table_->TotalRowCount()) return {};
  const DisplayKind kind = kindOf(column);
  if (kind == DisplayKind::Picture) return {};
  // A calculated cell is read once as a Value, and both the null test and the formatting use that
  // one read.
  const bool calculated = table_->Field(f).kind == tables::FieldKind::Calculated;
  if (calculated) {
    // The handler runs once for the cell.
    const tables::Value value = table_->ValueAt(record, f);
    if (tables::IsNullValue(value)) return {};
    switch (kind) {
      case DisplayKind::Money:
        return FromUtf8(text::FormatMasked(NumberOf(value), kMoneyFormat));
      case DisplayKind::Quantity:
        return FromUtf8(text::FormatMasked(NumberOf(value), kQuantityFormat));
      case DisplayKind::Masked:
        return FromUtf8(text::FormatMasked(NumberOf(value), table_->Field(f).display_format));
      default:
        // Text, Integer, Number, Boolean and Date kinds use the table's own text for the value and
        // field type.
        return FromUtf8(tables::ValueToText(value, table_->Field(f).type));
    }
  }
  // A null stored cell is empty whatever its kind.
  if (table_->IsNullAt(record, f)) return {};
  switch (kind) {
    case DisplayKind::Text: {
      // Text columns are read in place from the column's arena; no copy before the QString.
      const tables::Storage storage = tables::StorageOf(table_->Field(f).type);
      // Other storage with a Text kind, such as a number column given Text explicitly, goes
      // through TextAt.
      if (storage == tables::Storage::Text || storage == tables::Storage::Bytes)
        return FromUtf8(table_->RawTextAt(record, f));
      return FromUtf8(table_->TextAt(record, f));
    }
    case DisplayKind::Integer:
      // Printed as a plain integer, with no grouping.
      return QString::number(static_cast<qlonglong>(table_->NumberAt(record, f)));
    case DisplayKind::Money:
      return FromUtf8(text::FormatMasked(table_->NumberAt(record, f), kMoneyFormat));
    case DisplayKind::Quantity:
      return FromUtf8(text::FormatMasked(table_->NumberAt(record, f), kQuantityFormat));
    case DisplayKind::Masked:
      return FromUtf8(
          text::FormatMasked(table_->NumberAt(record, f), table_->Field(f).display_format));
    case DisplayKind::Number:
      // FormatNumber is used when there is no display format.
      return FromUtf8(text::FormatNumber(table_->NumberAt(record, f)));
    case DisplayKind::Boolean:
    case DisplayKind::Date:
      return FromUtf8(table_->TextAt(record, f));
    case DisplayKind::Picture:
      break;
  }
  return {};
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // A row beyond the table's visible rows yields no data for any role.
  const auto record = recordAt(index.row());
  if (!record) return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return cellText(*record, column);
    case Qt::TextAlignmentRole:
      // Numeric kinds are right-aligned and all kinds are centred vertically.
      return QVariant::fromValue(
          Qt::Alignment(IsNumericKind(kindOf(column)) ? Qt::AlignRight : Qt::AlignLeft) |
          Qt::AlignVCenter);
    case Qt::BackgroundRole: {
      if (row_colours_) {
        // The row colour wins over the column colour; the function runs for each cell and role it
        // is asked for.
        if (auto colour = row_colours_(*record).background) return *colour;
      }
      if (column >= 0 && static_cast<size_t>(column) < columns_.size()) {
        if (const auto& colour = columns_[static_cast<size_t>(column)].colour) return *colour;
      }
      return {};
    }
    // The foreground has no column fallback: only the row function can set it.
    case Qt::ForegroundRole:
      if (row_colours_) {
        if (auto colour = row_colours_(*record).foreground) return *colour;
      }
      return {};
    default:
      return {};
  }
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal display captions are supplied.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || static_cast<size_t>(section) >= columns_.size()) return {};
  return columns_[static_cast<size_t>(section)].caption;
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const {
  // Without ItemIsEditable, views open no editors on these cells.
  if (!index.isValid()) return Qt::NoItemFlags;
  // The price list is read-only in the grid; items are ordered through the order dialog.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace mirvo::ui

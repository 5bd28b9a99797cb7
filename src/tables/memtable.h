// The MemTable: the program's in-memory table with named typed fields, index definitions and
// sorting, a record filter (predicate and/or filter text), cursors with edit/post/cancel, and
// calculated fields. Built for the price list: 100,000 rows of 68 fields, filtered on every
// keystroke. Values are kept by column (one typed vector per field, a null flag per cell); text
// is UTF-8 in one arena per column. The current index gives a permutation of the rows and the
// filter a vector of visible rows in index order; cursors walk that vector.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/memtable_values.h"
#include "tables/table_stream.h"
#include "text/result.h"

namespace mirvo::tables {

class MemTable;
class MemTableCursor;
class FilterExpression;

enum class FieldKind { Data, Calculated };

struct FieldDef {
  std::string name;
  FieldType type = FieldType::String;
  int32_t size = 0;  // characters of a text field; 0 for most other types
  std::string label;
  std::string edit_mask;
  int32_t display_width = 0;
  bool required = false;
  bool read_only = false;
  FieldKind kind = FieldKind::Data;
  std::string default_expression;
  bool visible = true;
  // Not part of the stream: "#,###,###,##0.00" and the like, used by DisplayText.
  std::string display_format;
};

// An index definition has the same members as in the stream, its texts in UTF-8 here. `unique`
// is kept and saved, not enforced on post.
using IndexDef = StreamIndexDef;

enum class EditState { Browse, Edit, Insert };

struct LocateOptions {
  bool case_insensitive = false;
  bool partial_key = false;  // text fields: the record's text starts with the value
};

// What a change listener hears. A batch (BeginUpdate/EndUpdate) reports one Reset at its end.
enum class ChangeKind {
  Reset,          // rows appeared, disappeared or moved, or the structure changed
  RecordChanged,  // the record `row` was edited in place; its visible position did not change
};
struct ChangeEvent {
  ChangeKind kind = ChangeKind::Reset;
  uint32_t row = 0;
};

// A read-only view of one record for filters, calculated fields and lookups. Through a cursor in
// edit or insert state it sees the values being edited.
class RowView {
 public:
  RowView(const MemTable& table, uint32_t row, const MemTableCursor* editing = nullptr)
      : table_(&table), row_(row), editing_(editing) {}

  const MemTable& table() const { return *table_; }
  uint32_t row() const { return row_; }
  int FieldIndex(std::string_view name) const;

  Value Get(int field) const;
  bool IsNull(int field) const;
  std::string AsString(int field) const;
  int64_t AsInteger(int field) const;
  double AsFloat(int field) const;
  bool AsBoolean(int field) const;

  Value Get(std::string_view name) const { return Get(FieldIndex(name)); }
  bool IsNull(std::string_view name) const { return IsNull(FieldIndex(name)); }
  std::string AsString(std::string_view name) const { return AsString(FieldIndex(name)); }
  int64_t AsInteger(std::string_view name) const { return AsInteger(FieldIndex(name)); }
  double AsFloat(std::string_view name) const { return AsFloat(FieldIndex(name)); }
  bool AsBoolean(std::string_view name) const { return AsBoolean(FieldIndex(name)); }

 private:
  const MemTable* table_;
  uint32_t row_;
  const MemTableCursor* editing_;
};

using RowPredicate = std::function<bool(const RowView&)>;
// Computes a calculated field of a record when it is read.
using CalcHandler = std::function<Value(const RowView&, int field)>;
using BeforePostHandler = std::function<Status(MemTableCursor&)>;
using CursorHandler = std::function<void(MemTableCursor&)>;
using ChangeListener = std::function<void(const ChangeEvent&)>;

// A position over the visible records of a table, with its own edit buffer. The table itself is
// one (the grid's); further cursors share the records, so lookups need not move the grid.
//
// A cursor stays on its record while other cursors append, edit or delete. When its record is
// deleted or no longer passes the filter, it moves to the record now at its old visible position
// (the next one), or to the last record when it was at the end. Navigating away from a record in
// edit or insert state posts it first; when the post is refused, the cursor stays where it is.
class MemTableCursor {
 public:
  explicit MemTableCursor(MemTable& table);  // starts on the table's first visible record
  virtual ~MemTableCursor();
  MemTableCursor(const MemTableCursor&) = delete;
  MemTableCursor& operator=(const MemTableCursor&) = delete;

  MemTable& table() { return *table_; }
  const MemTable& table() const { return *table_; }

  // --- Navigation over the visible records ---------------------------------------------
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const;
  int64_t RecordCount() const;  // visible records
  int64_t RecNo() const;        // 1-based position among the visible records; 0 when none
  bool SetRecNo(int64_t rec_no);
  // The physical row of the current record (also while inserting: the record it was inserted
  // before), if any.
  std::optional<uint32_t> CurrentRow() const;
  // Bookmarks identify a record for as long as it exists.
  uint32_t Bookmark() const;
  bool GotoBookmark(uint32_t bookmark);
  bool GotoRow(uint32_t row);
  // First visible record whose fields ("A;B") equal the values; the cursor stays put when none.
  bool Locate(std::string_view fields, const std::vector<Value>& values,
              LocateOptions options = {});
  bool Locate(std::string_view field, const Value& value, LocateOptions options = {}) {
    return Locate(field, std::vector<Value>{value}, options);
  }

  // --- Fields of the current record ----------------------------------------------------
  int FieldIndex(std::string_view name) const;
  Value GetValue(int field) const;
  bool IsNull(int field) const;
  std::string AsString(int field) const;     // numbers with a decimal comma, dates "d.M.yyyy"
  std::string DisplayText(int field) const;  // AsString through the field's display format
  int64_t AsInteger(int field) const;        // 0 for null or text that is not a number
  double AsFloat(int field) const;
  bool AsBoolean(int field) const;
  double AsDateTime(int field) const;  // day count; 0 for null

  Value GetValue(std::string_view name) const { return GetValue(FieldIndex(name)); }
  bool IsNull(std::string_view name) const { return IsNull(FieldIndex(name)); }
  std::string AsString(std::string_view name) const { return AsString(FieldIndex(name)); }
  std::string DisplayText(std::string_view name) const { return DisplayText(FieldIndex(name)); }
  int64_t AsInteger(std::string_view name) const { return AsInteger(FieldIndex(name)); }
  double AsFloat(std::string_view name) const { return AsFloat(FieldIndex(name)); }
  bool AsBoolean(std::string_view name) const { return AsBoolean(FieldIndex(name)); }
  double AsDateTime(std::string_view name) const { return AsDateTime(FieldIndex(name)); }

  // Writing needs edit or insert state. The value is converted to the field's type at once;
  // assigning empty text to a field makes it null, as the grid's editors do.
  Status SetValue(int field, const Value& value);
  Status SetValue(std::string_view name, const Value& value);
  Status SetString(std::string_view name, std::string_view text) {
    return SetValue(name, Value{std::string(text)});
  }
  Status SetInteger(std::string_view name, int64_t v) { return SetValue(name, Value{v}); }
  Status SetFloat(std::string_view name, double v) { return SetValue(name, Value{v}); }
  Status SetBoolean(std::string_view name, bool v) { return SetValue(name, Value{v}); }
  Status SetDateTime(std::string_view name, double days) { return SetValue(name, Value{days}); }
  Status Clear(std::string_view name) { return SetValue(name, Value{}); }

  // --- Editing ---------------------------------------------------------------------------
  EditState State() const { return state_; }
  bool Modified() const { return modified_; }
  Status Append();  // a new record at the end (or at its place in the current index)
  Status Insert();  // a new record before the current one (or at its place in the index)
  Status Edit();    // on an empty table: Insert
  Status Post();
  void Cancel();
  Status Delete();  // the current record; the cursor moves to the next one
  // Posts a record being edited (a modified one) or cancels an unmodified one.
  Status CheckBrowseMode();

 protected:
  struct MainCursorTag {};
  MemTableCursor(MemTable* table, MainCursorTag);

 private:
  friend class MemTable;
  friend class RowView;

  bool Readable() const;  // a record to read: a current row or the insert buffer
  Value ReadField(int field) const;
  void ResetBuffer();
  void BackToBrowse();    // the edit buffer dropped, as after a post or a cancel
  bool LeaveEditState();  // false when a post was refused
  bool ParkIfNoRows();    // true (and parked) when no record is visible

  MemTable* table_;
  bool main_;
  int64_t row_ = -1;  // physical row of the current record, -1 when none
  bool bof_ = true;
  bool eof_ = true;
  int64_t pos_hint_ = 0;  // visible position before a change of the row set

  EditState state_ = EditState::Browse;
  bool modified_ = false;
  std::vector<Value> buffer_;
  std::vector<uint8_t> buffer_set_;
  int64_t insert_before_ = -1;  // physical row an Insert goes before, when there is no index
};

class MemTable : public MemTableCursor {
 public:
  MemTable();
  ~MemTable() override;

  // --- Fields ------------------------------------------------------------------------------
  // Adding or removing fields empties the table.
  Status AddField(FieldDef def);
  Status AddFields(std::vector<FieldDef> defs);
  void ClearFields();
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const FieldDef& Field(int index) const { return fields_[static_cast<size_t>(index)]; }
  const std::vector<FieldDef>& Fields() const { return fields_; }
  // -1 when there is no such field. Names are compared without regard to case.
  int FieldIndex(std::string_view name) const;
  bool HasField(std::string_view name) const { return FieldIndex(name) >= 0; }
  // Attributes that do not change what the column holds.
  void SetFieldLabel(int field, std::string label);
  void SetFieldVisible(int field, bool visible);
  void SetFieldDisplayFormat(int field, std::string format);
  void SetFieldDisplayWidth(int field, int32_t width);
  void SetFieldReadOnly(int field, bool read_only);
  void SetFieldRequired(int field, bool required);

  // --- Indexes and sorting -------------------------------------------------------------
  const std::vector<IndexDef>& IndexDefs() const { return index_defs_; }
  void SetIndexDefs(std::vector<IndexDef> defs);  // the current index is dropped when gone
  // Makes a defined index current; "" returns to the natural (append) order.
  Status SetIndexName(std::string_view name);
  const std::string& IndexName() const { return index_name_; }
  // Sorts by fields "A;B" without an index definition (the grid's column sort).
  Status SortOn(std::string_view fields, bool descending = false, bool case_insensitive = false);
  void ClearSort();
  bool Sorted() const { return sort_.has_value(); }

  // --- Record filter ---------------------------------------------------------------------
  // Parses and checks the text; on an error the previous filter stays in force. "" clears it.
  Status SetFilterText(std::string_view text);
  const std::string& FilterText() const { return filter_text_; }
  void SetFilterPredicate(RowPredicate predicate);  // nullptr removes it
  void SetFilterCaseInsensitive(bool on);
  // Switches the filter (text and predicate together) on or off; both are kept.
  void SetFiltered(bool on);
  bool Filtered() const { return filtered_; }
  // Evaluates the filter and the order again (for a predicate that reads outside state).
  void Refresh();

  // --- Records ---------------------------------------------------------------------------
  uint32_t TotalRowCount() const { return row_count_; }  // all records, filter or not
  const std::vector<uint32_t>& VisibleRows() const { return visible_; }
  const std::vector<uint32_t>& OrderedRows() const { return order_; }  // all, in index order
  void EmptyTable();
  // Deletes the rows in one pass (one notification).
  void DeleteRows(std::vector<uint32_t> rows);

  // Raw access by physical row (filters, sorting, views). Text views stay valid until the next
  // change of the table.
  Value ValueAt(uint32_t row, int field) const;
  bool IsNullAt(uint32_t row, int field) const;
  std::string TextAt(uint32_t row, int field) const;          // as AsString
  std::string_view RawTextAt(uint32_t row, int field) const;  // text/bytes columns only
  double NumberAt(uint32_t row, int field) const;  // numeric and boolean columns; 0 when null
  uint32_t BookmarkOf(uint32_t row) const { return row_ids_[row]; }
  std::optional<uint32_t> RowOfBookmark(uint32_t bookmark) const;
  std::optional<int64_t> VisiblePosition(uint32_t row) const;
  bool PassesFilter(uint32_t row) const;

  // --- Handlers and notifications ------------------------------------------------------
  void SetCalcHandler(CalcHandler handler) { calc_handler_ = std::move(handler); }
  void SetBeforePost(BeforePostHandler handler) { before_post_ = std::move(handler); }
  void SetAfterPost(CursorHandler handler) { after_post_ = std::move(handler); }
  void SetAfterInsert(CursorHandler handler) { after_insert_ = std::move(handler); }
  int AddChangeListener(ChangeListener listener);
  void RemoveChangeListener(int id);
  // Batches changes: one Reset at the outermost EndUpdate. Inside a batch, a posted record keeps
  // its place and its visibility until the batch ends, so a walk over the records that edits
  // them visits every record once.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return update_depth_ > 0; }

  // --- Loading many records -------------------------------------------------------------
  // The same as Append, SetValue of every value that is not null and Post on the table's own
  // cursor, which is left on the new record; `values` holds one value per field (strings are
  // moved out of it). Without the cursor's edit buffer, so that loading a large list costs one
  // store per value. A table with a before-post or after-insert handler goes through the
  // cursor, since those handlers see its buffer.
  Status AppendRecord(std::vector<Value>& values);
  // Room for `rows` records without reallocating the columns.
  void Reserve(size_t rows);

  // --- Stream form -----------------------------------------------------------------------
  // Loads per the table-file rules: empties the table, takes field and index definitions from
  // the stream when it has any, maps stream field i to (data) field i. A failure leaves the
  // table empty.
  Status LoadFromStream(const TableStream& stream);
  // The same from the stream's bytes (a table file's content, a server answer), filling the
  // columns while the records are read, without a parsed copy of the whole stream.
  Status LoadFromStreamBytes(std::string_view bytes);
  // Version 251: data fields, index definitions, data-type header, all records in index order.
  TableStream ToStream() const;
  int64_t NextAutoIncValue() const { return next_autoinc_; }

  // Bytes held by the columns, the arenas and the row vectors (capacity, not just size).
  size_t MemoryUsage() const;

 private:
  friend class MemTableCursor;
  friend class RowView;

  // One column per field. Text and bytes sit in an arena, each cell a LEB128 length followed by
  // its bytes; a cell holds the arena offset (offset 0 is the empty text).
  struct Column {
    Storage storage = Storage::None;
    std::vector<bool> nulls;
    std::vector<int32_t> i32;
    std::vector<int64_t> i64;
    std::vector<double> f64;
    std::vector<uint8_t> b;
    std::vector<uint32_t> text;
    std::string arena;
    size_t garbage = 0;
  };
  struct SortSpec {
    std::vector<int> fields;
    bool descending = false;
    bool case_insensitive = false;
  };

  // Fills the columns from a stream, record by record (memtable_stream.cpp).
  class StreamLoader;

  // Calls `f` with the vector of the column's values, whichever type it holds (none for
  // Storage::None): for what is done to every row of a column alike.
  template <class F>
  static void ForValueVector(Column& c, F&& f) {
    switch (c.storage) {
      case Storage::Int32:
        f(c.i32);
        break;
      case Storage::Int64:
        f(c.i64);
        break;
      case Storage::Double:
        f(c.f64);
        break;
      case Storage::Bool:
        f(c.b);
        break;
      case Storage::Text:
      case Storage::Bytes:
        f(c.text);
        break;
      case Storage::None:
        break;
    }
  }
  // Bytes of the LEB128 length in front of an arena cell of `length` bytes.
  static size_t LebSize(size_t length) {
    size_t n = 1;
    while (length >= 0x80) {
      length >>= 7;
      ++n;
    }
    return n;
  }

  void ResetStorage();
  void AddRowStorage();
  Status StoreValue(uint32_t row, int field, const Value& value);  // value already converted
  std::string_view ArenaText(const Column& column, uint32_t row) const;
  void SetArenaText(Column& column, uint32_t row, std::string_view bytes);
  // Appends a cell of `length` (> 0) bytes for `row` at the end of the arena, whose capacity the
  // caller has made sure of, and returns where the cell's bytes go.
  static char* AppendArenaCell(Column& column, uint32_t row, size_t length);
  void CompactArena(Column& column);
  void EraseRowsStorageNoNotify(const std::vector<uint32_t>& sorted_rows);

  Status ResolveSort(std::string_view fields, bool descending, bool case_insensitive,
                     SortSpec& out) const;
  int CompareRows(uint32_t a, uint32_t b) const;  // index order with the row as tie-break
  void SortOrder();
  struct SortKey;
  std::vector<SortKey> BuildSortKeys() const;
  void BuildTextKeys(SortKey& key) const;
  int CompareByKey(const SortKey& key, uint32_t a, uint32_t b) const;
  void RebuildVisible();
  void RefilterAll();
  void RebuildAll();
  void EnsureVisiblePos() const;

  // Cursor bookkeeping around a change of the row set.
  void RememberCursorPositions();
  void ReconcileCursors();
  void AfterRowsChanged();

  // Called by cursors.
  Result<uint32_t> PostInsert(MemTableCursor& cursor);
  Status AppendThroughCursor(const std::vector<Value>& values);
  // A value as the field stores it (SetValue's conversion), converted in place.
  Status ConvertInPlace(Value& value, int field) const;
  // The steps of PostInsert: the new last row moved to where it was inserted, the cursor's
  // values written into it, and the row placed in the order and among the visible rows.
  void MoveLastRowTo(uint32_t anchor);
  Status StoreInsertedValues(const MemTableCursor& cursor, uint32_t row);
  void PlaceInsertedRow(uint32_t row, bool at_anchor);
  Status PostEdit(MemTableCursor& cursor);
  void DeleteRowAt(uint32_t row);
  void Notify(const ChangeEvent& event);
  void NotifyReset() { Notify(ChangeEvent{ChangeKind::Reset, 0}); }

  std::vector<FieldDef> fields_;
  std::vector<Column> columns_;
  std::vector<std::pair<std::string, int>> field_lookup_;  // upper-cased name, sorted
  uint32_t row_count_ = 0;
  std::vector<uint32_t> row_ids_;
  uint32_t next_row_id_ = 1;
  int64_t next_autoinc_ = 1;

  std::vector<uint32_t> order_;
  std::vector<uint32_t> visible_;
  std::vector<uint8_t> passes_;
  mutable std::vector<int32_t> visible_pos_;
  mutable bool visible_pos_valid_ = false;

  std::vector<IndexDef> index_defs_;
  std::string index_name_;
  std::optional<SortSpec> sort_;
  // What the current sort was asked for, so that it can be resolved again when fields change.
  struct SortSource {
    std::string fields;
    bool descending = false;
    bool case_insensitive = false;
  };
  SortSource sort_source_;
  void ResolveSortAgain();

  std::string filter_text_;
  std::unique_ptr<FilterExpression> filter_expr_;
  bool filter_bound_ = true;  // false when the fields no longer fit the filter text
  RowPredicate filter_predicate_;
  bool filtered_ = false;
  bool filter_case_insensitive_ = false;

  std::vector<MemTableCursor*> cursors_;

  CalcHandler calc_handler_;
  BeforePostHandler before_post_;
  CursorHandler after_post_;
  CursorHandler after_insert_;
  std::vector<std::pair<int, ChangeListener>> listeners_;
  int next_listener_id_ = 1;
  int update_depth_ = 0;
  bool pending_reset_ = false;
  bool pending_rebuild_ = false;
};

}  // namespace mirvo::tables

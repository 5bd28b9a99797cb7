/*
 * Stores an in-memory table by columns: every field has a Column with a null flag per row and
 * either a typed value vector or per-row offsets into a text arena of length-prefixed byte runs.
 * Rows carry ids that serve as bookmarks; order_ lists all rows in index order, passes_ holds each
 * row's filter result, and visible_ lists the passing rows in that order, with visible_pos_ as its
 * lazily rebuilt inverse. The table is itself the main cursor and keeps a list of all cursors,
 * which storage changes renumber and ReconcileCursors moves when their record vanishes. Edits go
 * through a cursor's buffer and Post into PostInsert or PostEdit, and BeginUpdate/EndUpdate defer
 * rebuilds and notifications until the outermost batch ends.
 */
#include "tables/memtable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "tables/collation.h"
#include "tables/filter_expression.h"
#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/numbers.h"
#include "text/parallel.h"

namespace mirvo::tables {
namespace {

// Marks erased rows in the remap of EraseRowsStorageNoNotify; a kept row's new index is always
// below the old row count, so it never equals this value.
constexpr uint32_t kGone = std::numeric_limits<uint32_t>::max();

// Field names are compared without regard to case ("ID_adresy" and "id_adresy" are one field).
std::string NameKey(std::string_view name) {
  // ASCII names take the cheap lowercase path and others go through FoldCase; FieldIndex,
  // AddFields and SetIndexName all build keys here, so they agree.
  return text::IsAscii(name) ? text::AsciiLower(name) : FoldCase(name);
}

// Splits "A; B;;C" into "A", "B", "C": parts are trimmed of spaces and tabs and empty parts
// dropped, so a trailing ";" adds nothing and an empty list gives no names.
std::vector<std::string_view> SplitFieldList(std::string_view list) {
  std::vector<std::string_view> out;
  while (true) {
    const size_t semi = list.find(';');
    const std::string_view part = text::TrimSpacesAndTabs(list.substr(0, semi));
    if (!part.empty()) out.push_back(part);
    if (semi == std::string_view::npos) break;
    list.remove_prefix(semi + 1);
  }
  return out;
}

int CompareNumbers(double a, double b) {
  // A NaN is neither less nor greater than anything, so it compares equal to every number here.
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Order of two loose values (calculated fields): nulls first, numbers by value, text in Czech
// order, mixed kinds by their text.
int CompareValues(const Value& a, const Value& b, bool case_insensitive) {
  // Two nulls are equal and a null comes before any value, as in CompareRows and CompareByKey.
  if (IsNullValue(a) || IsNullValue(b))
    return IsNullValue(a) == IsNullValue(b) ? 0 : (IsNullValue(a) ? -1 : 1);
  auto number = [](const Value& v) -> std::optional<double> {
    if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    // Booleans count as 0 and 1, so true compares equal to the integer 1.
    if (const auto* flag = std::get_if<bool>(&v)) return *flag ? 1.0 : 0.0;
    return std::nullopt;
  };
  const auto na = number(a);
  const auto nb = number(b);
  if (na && nb) return CompareNumbers(*na, *nb);
  // When either side is not numeric, both are turned into text and compared in Czech order, so a
  // number and a text compare by their texts.
  return CompareCzech(ValueToText(a, FieldType::Unknown), ValueToText(b, FieldType::Unknown),
                      case_insensitive);
}

std::optional<bool> TextToBool(std::string_view s) {
  // Reuses the Boolean field conversion, so exactly the texts a Boolean field accepts are read
  // here; anything else gives nullopt and the callers fall back to false.
  auto converted = ConvertForField(Value{std::string(s)}, FieldType::Boolean, "");
  if (!converted) return std::nullopt;
  if (const auto* b = std::get_if<bool>(&*converted)) return *b;
  return std::nullopt;
}

}  // namespace

// ============================================================================================
// RowView

int RowView::FieldIndex(std::string_view name) const {
  return table_->FieldIndex(name);
}

Value RowView::Get(int field) const {
  // An out-of-range field reads as null.
  if (field < 0 || field >= table_->FieldCount()) return {};
  // A view made with an editing cursor reads through it, so a calculated-field handler sees the
  // unposted buffer values of the record being edited or inserted.
  if (editing_ != nullptr) return editing_->ReadField(field);
  return table_->ValueAt(row_, field);
}

bool RowView::IsNull(int field) const {
  return tables::IsNullValue(Get(field));
}

std::string RowView::AsString(int field) const {
  if (field < 0 || field >= table_->FieldCount()) return {};
  // Stored data fields with no editing cursor take TextAt's direct arena path; calculated fields
  // and edited records go through the value and its text conversion.
  if (editing_ == nullptr && table_->Field(field).kind == FieldKind::Data) {
    return table_->TextAt(row_, field);
  }
  return ValueToText(Get(field), table_->Field(field).type);
}

int64_t RowView::AsInteger(int field) const {
  const Value v = Get(field);
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) {
    // NaN, infinities and doubles beyond about ±9.2e18 (outside the int64 range of llround) read
    // as 0; others round half away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return std::isfinite(*d) && std::fabs(*d) < 9.2e18 ? std::llround(*d) : 0;
  }
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  // Text is read with IntegerOrZero, so text that is not an integer gives 0.
  if (const auto* s = std::get_if<std::string>(&v)) return text::IntegerOrZero(*s);
  return 0;
}

double RowView::AsFloat(int field) const {
  const Value v = Get(field);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
  // Text that does not parse as a number reads as 0.
  if (const auto* s = std::get_if<std::string>(&v)) return text::ParseNumber(*s).value_or(0.0);
  return 0;
}

bool RowView::AsBoolean(int field) const {
  const Value v = Get(field);
  if (const auto* b = std::get_if<bool>(&v)) return *b;
  if (const auto* i = std::get_if<int64_t>(&v)) return *i != 0;
  if (const auto* d = std::get_if<double>(&v)) return *d != 0;
  if (const auto* s = std::get_if<std::string>(&v)) return TextToBool(*s).value_or(false);
  return false;
}

// ============================================================================================
// MemTableCursor

MemTableCursor::MemTableCursor(MemTable& table) : table_(&table), main_(false) {
  // Registering lets the table renumber, park or detach this cursor on every structural change;
  // First() then places it on the first visible row or parks it when there is none.
  table_->cursors_.push_back(this);
  First();
}

// The table's own cursor: the MemTable constructor registers it, and its destructor skips
// unregistering because the list dies with the table.
MemTableCursor::MemTableCursor(MemTable* table, MainCursorTag) : table_(table), main_(true) {}

MemTableCursor::~MemTableCursor() {
  // table_ is null once the table was destroyed, because the table's destructor detaches every
  // other cursor.
  if (main_ || table_ == nullptr) return;
  auto& list = table_->cursors_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool MemTableCursor::LeaveEditState() {
  // Posts a modified buffer or cancels an unmodified one; it is false only when that Post fails,
  // and then the navigation methods below stay where they are.
  return CheckBrowseMode().ok();
}

Status MemTableCursor::CheckBrowseMode() {
  if (state_ == EditState::Browse) return Status::Ok();
  // An Edit with no SetValue since is cancelled rather than posted, so before_post and after_post
  // do not run for it.
  if (modified_) return Post();
  Cancel();
  return Status::Ok();
}

// With no visible record the cursor sits before and after everything at once.
bool MemTableCursor::ParkIfNoRows() {
  if (!table_->visible_.empty()) return false;
  row_ = -1;
  bof_ = eof_ = true;
  return true;
}

void MemTableCursor::First() {
  // Standing on the first visible row sets Bof, and Eof is cleared.
  if (!LeaveEditState() || ParkIfNoRows()) return;
  const auto& visible = table_->visible_;
  row_ = visible.front();
  bof_ = true;
  eof_ = false;
}

void MemTableCursor::Last() {
  if (!LeaveEditState() || ParkIfNoRows()) return;
  const auto& visible = table_->visible_;
  row_ = visible.back();
  bof_ = false;
  eof_ = true;
}

void MemTableCursor::Next() {
  if (!LeaveEditState() || ParkIfNoRows()) return;
  const auto& visible = table_->visible_;
  // The current row may have been filtered out of view; then Next lands on the first visible row
  // instead of failing.
  const auto pos = row_ >= 0 ? table_->VisiblePosition(static_cast<uint32_t>(row_)) : std::nullopt;
  if (!pos) {
    row_ = visible.front();
    bof_ = false;
    eof_ = false;
    return;
  }
  bof_ = false;
  // On the last visible row the cursor stays put and only sets Eof.
  if (static_cast<size_t>(*pos) + 1 < visible.size()) {
    row_ = visible[static_cast<size_t>(*pos) + 1];
    eof_ = false;
  } else {
    eof_ = true;
  }
}

void MemTableCursor::Prior() {
  if (!LeaveEditState() || ParkIfNoRows()) return;
  const auto& visible = table_->visible_;
  const auto pos = row_ >= 0 ? table_->VisiblePosition(static_cast<uint32_t>(row_)) : std::nullopt;
  // As in Next, a row no longer visible sends the cursor to the first visible row, here with Bof
  // set.
  if (!pos) {
    row_ = visible.front();
    bof_ = true;
    eof_ = false;
    return;
  }
  eof_ = false;
  if (*pos > 0) {
    row_ = visible[static_cast<size_t>(*pos) - 1];
    bof_ = false;
  } else {
    bof_ = true;
  }
}

bool MemTableCursor::Eof() const {
  // An empty view reports both ends whatever the flags say.
  return table_->visible_.empty() || eof_;
}
bool MemTableCursor::Bof() const {
  return table_->visible_.empty() || bof_;
}
bool MemTableCursor::IsEmpty() const {
  return table_->visible_.empty();
}
int64_t MemTableCursor::RecordCount() const {
  return static_cast<int64_t>(table_->visible_.size());
}

int64_t MemTableCursor::RecNo() const {
  // RecNo is the 1-based position in the visible order; 0 when there is no row or the row is
  // hidden.
  if (row_ < 0) return 0;
  const auto pos = table_->VisiblePosition(static_cast<uint32_t>(row_));
  return pos ? *pos + 1 : 0;
}

bool MemTableCursor::SetRecNo(int64_t rec_no) {
  const auto& visible = table_->visible_;
  // The range is checked before leaving edit state, so a bad number leaves a pending edit
  // untouched.
  if (rec_no < 1 || rec_no > static_cast<int64_t>(visible.size())) return false;
  if (!LeaveEditState()) return false;
  row_ = visible[static_cast<size_t>(rec_no - 1)];
  bof_ = eof_ = false;
  return true;
}

std::optional<uint32_t> MemTableCursor::CurrentRow() const {
  if (row_ < 0) return std::nullopt;
  return static_cast<uint32_t>(row_);
}

uint32_t MemTableCursor::Bookmark() const {
  // The bookmark is the row's id, which never is 0, so 0 means no record.
  return row_ >= 0 ? table_->BookmarkOf(static_cast<uint32_t>(row_)) : 0;
}

bool MemTableCursor::GotoBookmark(uint32_t bookmark) {
  const auto row = table_->RowOfBookmark(bookmark);
  return row && GotoRow(*row);
}

bool MemTableCursor::GotoRow(uint32_t row) {
  // Only rows in the current visible set can be reached; a hidden row returns false.
  if (row >= table_->row_count_ || !table_->VisiblePosition(row)) return false;
  if (!LeaveEditState()) return false;
  row_ = row;
  bof_ = eof_ = false;
  return true;
}

bool MemTableCursor::Locate(std::string_view fields, const std::vector<Value>& values,
                            LocateOptions options) {
  // Names and values pair by position; a count mismatch, an unknown field or an unconvertible
  // value returns false without moving.
  const auto names = SplitFieldList(fields);
  if (names.empty() || names.size() != values.size()) return false;
  struct Key {
    int field;
    bool text;
    std::string wanted;  // text fields: folded when the case is ignored
    Value converted;     // other fields: the value in the field's type
  };
  std::vector<Key> keys;
  for (size_t i = 0; i < names.size(); ++i) {
    const int field = table_->FieldIndex(names[i]);
    if (field < 0) return false;
    const FieldDef& def = table_->Field(field);
    Key key{field, false, {}, {}};
    const Storage storage = StorageOf(def.type);
    // Text and byte fields compare as text; the wanted text is folded once here instead of once
    // per row.
    if (storage == Storage::Text || storage == Storage::Bytes) {
      key.text = true;
      key.wanted = ValueToText(values[i], FieldType::Unknown);
      if (options.case_insensitive) key.wanted = FoldCase(key.wanted);
    } else {
      // Other fields convert the wanted value to the field's type once, so each row compares
      // values of the same kind.
      auto converted = ConvertForField(values[i], def.type, def.name);
      if (!converted) return false;
      key.converted = std::move(*converted);
    }
    keys.push_back(std::move(key));
  }
  // Rows are scanned in the current visible order, so the first match in display order wins.
  for (const uint32_t row : table_->visible_) {
    bool match = true;
    for (const Key& key : keys) {
      if (key.text) {
        std::string have = table_->TextAt(row, key.field);
        if (options.case_insensitive) have = FoldCase(have);
        // With partial_key the wanted text must be a prefix of the cell, e.g. "Nov" matches
        // "Novák"; a cell shorter than the wanted text never matches.
        match = options.partial_key ? have.compare(0, key.wanted.size(), key.wanted) == 0
                                    : have == key.wanted;
      } else {
        const Value have = table_->ValueAt(row, key.field);
        // A null matches only a null; other values compare through CompareValues with case kept.
        match = IsNullValue(have) || IsNullValue(key.converted)
                    ? IsNullValue(have) == IsNullValue(key.converted)
                    : CompareValues(have, key.converted, false) == 0;
      }
      if (!match) break;
    }
    if (match) {
      // Edit state is left only once a match is found, so a failed search never posts or cancels.
      if (!LeaveEditState()) return false;
      row_ = row;
      bof_ = eof_ = false;
      return true;
    }
  }
  return false;
}

int MemTableCursor::FieldIndex(std::string_view name) const {
  return table_->FieldIndex(name);
}

bool MemTableCursor::Readable() const {
  // A record being inserted is readable even when the cursor has no row, because its values come
  // from the buffer.
  return state_ == EditState::Insert || row_ >= 0;
}

Value MemTableCursor::ReadField(int field) const {
  if (field < 0 || field >= table_->FieldCount() || !Readable()) return {};
  const FieldDef& def = table_->Field(field);
  if (def.kind == FieldKind::Calculated) {
    if (!table_->calc_handler_) return {};
    // In Insert state the row number is only a placeholder: whenever the cursor is not browsing,
    // the view reads through this cursor.
    const uint32_t row = row_ >= 0 ? static_cast<uint32_t>(row_) : 0;
    const MemTableCursor* editing = state_ == EditState::Browse ? nullptr : this;
    return table_->calc_handler_(RowView(*table_, row, editing), field);
  }
  const auto f = static_cast<size_t>(field);
  // Buffer values set by SetValue win; unset fields of an inserted record read null, while an
  // edited record falls back to its stored values.
  if (state_ != EditState::Browse && f < buffer_set_.size() && buffer_set_[f]) return buffer_[f];
  if (state_ == EditState::Insert) return {};
  return table_->ValueAt(static_cast<uint32_t>(row_), field);
}

Value MemTableCursor::GetValue(int field) const {
  return ReadField(field);
}
bool MemTableCursor::IsNull(int field) const {
  return tables::IsNullValue(ReadField(field));
}

std::string MemTableCursor::AsString(int field) const {
  if (field < 0 || field >= table_->FieldCount()) return {};
  return ValueToText(ReadField(field), table_->Field(field).type);
}

std::string MemTableCursor::DisplayText(int field) const {
  if (field < 0 || field >= table_->FieldCount()) return {};
  const FieldDef& def = table_->Field(field);
  const Value v = ReadField(field);
  // A display format applies only to numeric values of non-date fields; everything else shows its
  // plain text.
  if (!def.display_format.empty() && !IsDateTimeType(def.type)) {
    if (const auto* d = std::get_if<double>(&v)) return text::FormatMasked(*d, def.display_format);
    if (const auto* i = std::get_if<int64_t>(&v)) {
      return text::FormatMasked(static_cast<double>(*i), def.display_format);
    }
  }
  return ValueToText(v, def.type);
}

int64_t MemTableCursor::AsInteger(int field) const {
  // Row 0 is a placeholder: the view reads through this cursor's ReadField, so these share
  // RowView's conversions.
  return RowView(*table_, 0, this).AsInteger(field);
}
double MemTableCursor::AsFloat(int field) const {
  return RowView(*table_, 0, this).AsFloat(field);
}
bool MemTableCursor::AsBoolean(int field) const {
  return RowView(*table_, 0, this).AsBoolean(field);
}

double MemTableCursor::AsDateTime(int field) const {
  const Value v = ReadField(field);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  // Text is read as a date and time and gives 0 when it does not parse.
  if (const auto* s = std::get_if<std::string>(&v)) return ParseDateTimeText(*s).value_or(0.0);
  return 0;
}

Status MemTableCursor::SetValue(std::string_view name, const Value& value) {
  const int field = table_->FieldIndex(name);
  if (field < 0) return Status::Error("Pole " + std::string(name) + " nebylo nalezeno.");
  return SetValue(field, value);
}

Status MemTableCursor::SetValue(int field, const Value& value) {
  if (field < 0 || field >= table_->FieldCount()) return Status::Error("Pole nebylo nalezeno.");
  const FieldDef& def = table_->Field(field);
  if (state_ == EditState::Browse) {
    return Status::Error("Záznam tabulky není v režimu úprav (pole " + def.name + ").");
  }
  if (def.kind == FieldKind::Calculated) {
    return Status::Error("Pole " + def.name + " je počítané a nelze do něj zapisovat.");
  }
  if (def.read_only) return Status::Error("Pole " + def.name + " nelze měnit.");
  Value converted;
  const auto* text = std::get_if<std::string>(&value);
  // Empty text means null in any field, skipping conversion, so SetValue(f, "") on an integer
  // field stores null instead of failing.
  if (text == nullptr || !text->empty()) {
    auto result = ConvertForField(value, def.type, def.name);
    if (!result) return result.status();
    converted = std::move(*result);
  }
  const auto f = static_cast<size_t>(field);
  // ResetBuffer sized the buffer for every field when the edit began, and the Browse check above
  // ensures that happened.
  buffer_[f] = std::move(converted);
  buffer_set_[f] = 1;
  modified_ = true;
  return Status::Ok();
}

void MemTableCursor::ResetBuffer() {
  const auto n = static_cast<size_t>(table_->FieldCount());
  buffer_.assign(n, Value{});
  buffer_set_.assign(n, 0);
  modified_ = false;
}

Status MemTableCursor::Append() {
  // A pending edit is posted or cancelled first; a failing Post keeps it and blocks the append.
  if (auto s = CheckBrowseMode(); !s) return s;
  ResetBuffer();
  state_ = EditState::Insert;
  // -1 means no anchor: the new record goes to the end.
  insert_before_ = -1;
  // after_insert runs with the cursor already in Insert state, so it can fill default values
  // through SetValue.
  if (table_->after_insert_) table_->after_insert_(*this);
  return Status::Ok();
}

Status MemTableCursor::Insert() {
  if (auto s = CheckBrowseMode(); !s) return s;
  ResetBuffer();
  state_ = EditState::Insert;
  // The current row becomes the anchor; PostInsert uses it only when no index is set.
  insert_before_ = row_;
  if (table_->after_insert_) table_->after_insert_(*this);
  return Status::Ok();
}

Status MemTableCursor::Edit() {
  if (state_ != EditState::Browse) return Status::Ok();
  // Editing with no current record starts an insert instead.
  if (row_ < 0) return Insert();
  ResetBuffer();
  state_ = EditState::Edit;
  return Status::Ok();
}

Status MemTableCursor::Post() {
  if (state_ == EditState::Browse) return Status::Ok();
  if (table_->before_post_) {
    // before_post can refuse the record; the cursor then stays in its edit state with the buffer
    // intact.
    if (auto s = table_->before_post_(*this); !s) return s;
  }
  for (int f = 0; f < table_->FieldCount(); ++f) {
    const FieldDef& def = table_->Field(f);
    // The merged buffer-or-stored value is checked; calculated fields are skipped and AutoInc
    // fields are exempt because they get a number when stored.
    if (def.required && def.kind == FieldKind::Data && def.type != FieldType::AutoInc &&
        tables::IsNullValue(ReadField(f))) {
      return Status::Error("Pole " + def.name + " musí mít hodnotu.");
    }
  }
  if (state_ == EditState::Insert) {
    auto row = table_->PostInsert(*this);
    if (!row) return row.status();
  } else {
    if (auto s = table_->PostEdit(*this); !s) return s;
  }
  // after_post runs with the cursor back in Browse, standing on the stored row.
  if (table_->after_post_) table_->after_post_(*this);
  return Status::Ok();
}

void MemTableCursor::Cancel() {
  BackToBrowse();
}

void MemTableCursor::BackToBrowse() {
  state_ = EditState::Browse;
  buffer_.clear();
  buffer_set_.clear();
  modified_ = false;
  insert_before_ = -1;
}

Status MemTableCursor::Delete() {
  // Deleting while inserting only discards the unposted record.
  if (state_ == EditState::Insert) {
    Cancel();
    return Status::Ok();
  }
  // Pending edits are dropped before the stored record is deleted.
  if (state_ == EditState::Edit) Cancel();
  if (row_ < 0) return Status::Error("Tabulka je prázdná, není co smazat.");
  table_->DeleteRowAt(static_cast<uint32_t>(row_));
  return Status::Ok();
}

// ============================================================================================
// MemTable: structure

MemTable::MemTable() : MemTableCursor(this, MainCursorTag{}) {
  // The table is its own main cursor and the first entry of cursors_.
  cursors_.push_back(this);
}

MemTable::~MemTable() {
  // Every other cursor is detached by clearing its table pointer, so its destructor skips
  // unregistering from the freed list.
  for (MemTableCursor* c : cursors_) {
    if (c != this) c->table_ = nullptr;
  }
}

int MemTable::FieldIndex(std::string_view name) const {
  const std::string key = NameKey(name);
  // field_lookup_ is sorted by key, so a binary search finds the field; -1 when no field has that
  // name.
  const auto it = std::lower_bound(
      field_lookup_.begin(), field_lookup_.end(), key,
      [](const std::pair<std::string, int>& e, const std::string& k) { return e.first < k; });
  if (it == field_lookup_.end() || it->first != key) return -1;
  return it->second;
}

Status MemTable::AddField(FieldDef def) {
  std::vector<FieldDef> defs;
  defs.push_back(std::move(def));
  return AddFields(std::move(defs));
}

Status MemTable::AddFields(std::vector<FieldDef> defs) {
  // Validation runs on a copy, so any error leaves fields, rows and cursors as they were.
  std::vector<FieldDef> all = fields_;
  for (auto& def : defs) all.push_back(std::move(def));
  std::vector<std::pair<std::string, int>> lookup;
  for (size_t i = 0; i < all.size(); ++i) {
    const FieldDef& def = all[i];
    if (text::TrimSpacesAndTabs(def.name).empty())
      return Status::Error("Pole tabulky musí mít název.");
    // Types without a storage are refused, so every data column has a typed vector or an arena.
    if (def.type == FieldType::Unknown || StorageOf(def.type) == Storage::None) {
      return Status::Error("Unknown field type (" + std::string(FieldTypeName(def.type)) + ")");
    }
    lookup.emplace_back(NameKey(def.name), static_cast<int>(i));
  }
  // Sorting puts equal keys next to each other, so "ID" and "id" collide here and the error names
  // the later-defined one.
  std::sort(lookup.begin(), lookup.end());
  for (size_t i = 1; i < lookup.size(); ++i) {
    if (lookup[i].first == lookup[i - 1].first) {
      return Status::Error("Duplicitní název pole (" +
                           all[static_cast<size_t>(lookup[i].second)].name + ").");
    }
  }
  // Any change of fields drops all rows: edits are cancelled, storage is rebuilt empty, the sort
  // is looked up again by name and RebuildAll rebinds the filter.
  for (MemTableCursor* c : cursors_) c->Cancel();
  fields_ = std::move(all);
  field_lookup_ = std::move(lookup);
  ResetStorage();
  ResolveSortAgain();
  RebuildAll();
  return Status::Ok();
}

void MemTable::ClearFields() {
  for (MemTableCursor* c : cursors_) c->Cancel();
  fields_.clear();
  field_lookup_.clear();
  ResetStorage();
  ResolveSortAgain();
  RebuildAll();
}

void MemTable::SetFieldLabel(int field, std::string label) {
  // These setters change only field metadata and trigger no rebuild or notification; field must be
  // a valid index.
  fields_[static_cast<size_t>(field)].label = std::move(label);
}
void MemTable::SetFieldVisible(int field, bool visible) {
  fields_[static_cast<size_t>(field)].visible = visible;
}
void MemTable::SetFieldDisplayFormat(int field, std::string format) {
  fields_[static_cast<size_t>(field)].display_format = std::move(format);
}
void MemTable::SetFieldDisplayWidth(int field, int32_t width) {
  fields_[static_cast<size_t>(field)].display_width = width;
}
void MemTable::SetFieldReadOnly(int field, bool read_only) {
  fields_[static_cast<size_t>(field)].read_only = read_only;
}
void MemTable::SetFieldRequired(int field, bool required) {
  fields_[static_cast<size_t>(field)].required = required;
}

// Drops every row and makes one (empty) column per field.
void MemTable::ResetStorage() {
  columns_.clear();
  columns_.resize(fields_.size());
  for (size_t i = 0; i < fields_.size(); ++i) {
    Column& c = columns_[i];
    // Calculated fields get no storage, so nothing is stored for them.
    c.storage =
        fields_[i].kind == FieldKind::Calculated ? Storage::None : StorageOf(fields_[i].type);
    // Every arena starts with one zero byte, so offset 0 reads as the empty text and can mean
    // "nothing stored"; SetArenaText, CompactArena and row erasing rely on it.
    c.arena.assign(1, '\0');  // offset 0: the empty text
  }
  row_count_ = 0;
  row_ids_.clear();
  order_.clear();
  visible_.clear();
  passes_.clear();
  visible_pos_valid_ = false;
  // Every cursor, the table included, is parked with no row and no insert anchor.
  for (MemTableCursor* c : cursors_) {
    c->row_ = -1;
    c->bof_ = c->eof_ = true;
    c->insert_before_ = -1;
  }
}

void MemTable::EmptyTable() {
  for (MemTableCursor* c : cursors_) c->Cancel();
  ResetStorage();
  // Unlike ResetStorage alone, this tells the listeners.
  NotifyReset();
}

// ============================================================================================
// MemTable: cells

void MemTable::AddRowStorage() {
  for (Column& c : columns_) {
    // A new row starts null in every column, with a default slot in its value vector.
    c.nulls.push_back(true);
    ForValueVector(c, [](auto& v) { v.emplace_back(); });
  }
  row_ids_.push_back(next_row_id_++);
  // The ids wrap around past 0, keeping 0 free for "no record".
  if (next_row_id_ == 0) next_row_id_ = 1;  // 0 means "no record"
  ++row_count_;
  // Keeps visible_pos_ sized to the rows; the new row is not visible until it is placed.
  if (visible_pos_valid_) visible_pos_.push_back(-1);
}

// A cell is its length in 7-bit groups, low group first with the high bit meaning "more", then the
// bytes; e.g. a 300-byte text starts with 0xAC 0x02. Offset 0 reads the leading zero byte, giving
// length 0.
std::string_view MemTable::ArenaText(const Column& column, uint32_t row) const {
  const uint32_t offset = column.text[row];
  const auto* p = reinterpret_cast<const unsigned char*>(column.arena.data()) + offset;
  size_t length = 0;
  int shift = 0;
  size_t header = 0;
  while (true) {
    const unsigned char byte = p[header++];
    length |= static_cast<size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
    shift += 7;
  }
  return std::string_view(column.arena.data() + offset + header, length);
}

void MemTable::SetArenaText(Column& column, uint32_t row, std::string_view bytes) {
  const uint32_t old = column.text[row];
  // The old bytes stay in the arena and are only counted as garbage.
  if (old != 0) {
    const size_t length = ArenaText(column, row).size();
    column.garbage += LebSize(length) + length;
    column.text[row] = 0;
  }
  // Compaction waits until garbage exceeds 1 MiB and half the arena, so repeated rewrites do not
  // copy the arena each time.
  if (column.garbage > (1u << 20) && column.garbage > column.arena.size() / 2) {
    CompactArena(column);
  }
  // Empty text leaves offset 0; whether the cell is null or empty is told by the null flags alone.
  if (bytes.empty()) return;
  const size_t need = LebSize(bytes.size()) + bytes.size();
  // Offsets are 32-bit, so the arena must stay within that range: compact first, and throw only if
  // it still does not fit; StoreValue turns the throw into an error status.
  if (column.arena.size() + need > std::numeric_limits<uint32_t>::max()) {
    CompactArena(column);
    if (column.arena.size() + need > std::numeric_limits<uint32_t>::max()) {
      throw std::length_error("MemTable column too large");
    }
  }
  std::memcpy(AppendArenaCell(column, row, bytes.size()), bytes.data(), bytes.size());
}

char* MemTable::AppendArenaCell(Column& column, uint32_t row, size_t length) {
  const size_t offset = column.arena.size();
  column.text[row] = static_cast<uint32_t>(offset);
  // The arena grows by exactly the header and the payload; LebSize must give the number of bytes
  // the loop below writes.
  column.arena.resize(offset + LebSize(length) + length);
  char* out = column.arena.data() + offset;
  while (length >= 0x80) {
    *out++ = static_cast<char>((length & 0x7F) | 0x80);
    length >>= 7;
  }
  *out++ = static_cast<char>(length);
  // Points at the payload space just after the length header, for the caller to fill.
  return out;
}

void MemTable::CompactArena(Column& column) {
  std::string arena;
  // The new arena begins with the zero byte too, and cells are copied in row order with their
  // headers as they are.
  arena.reserve(column.arena.size() - column.garbage);
  arena.push_back('\0');
  for (uint32_t row = 0; row < row_count_; ++row) {
    if (column.text[row] == 0) continue;
    const std::string_view t = ArenaText(column, row);
    const auto offset = static_cast<uint32_t>(arena.size());
    const size_t header = LebSize(t.size());
    arena.append(column.arena, column.text[row], header + t.size());
    column.text[row] = offset;
  }
  column.arena = std::move(arena);
  column.garbage = 0;
}

Status MemTable::StoreValue(uint32_t row, int field, const Value& value) {
  Column& c = columns_[static_cast<size_t>(field)];
  // A null text cell also drops its arena text, so its bytes are counted as garbage.
  if (IsNullValue(value)) {
    c.nulls[row] = true;
    if (c.storage == Storage::Text || c.storage == Storage::Bytes) SetArenaText(c, row, {});
    return Status::Ok();
  }
  switch (c.storage) {
    case Storage::Int32:
      // std::get throws if the value does not hold this storage's alternative, so values must be
      // converted for the field before they get here.
      c.i32[row] = static_cast<int32_t>(std::get<int64_t>(value));
      break;
    case Storage::Int64:
      c.i64[row] = std::get<int64_t>(value);
      break;
    case Storage::Double:
      c.f64[row] = std::get<double>(value);
      break;
    case Storage::Bool:
      c.b[row] = std::get<bool>(value) ? 1 : 0;
      break;
    case Storage::Text:
    case Storage::Bytes:
      try {
        SetArenaText(c, row, std::get<std::string>(value));
      } catch (const std::length_error&) {
        return Status::Error("Tabulka je příliš velká.");
      }
      break;
    case Storage::None:
      return Status::Ok();
  }
  // The null flag is cleared only after the value was stored.
  c.nulls[row] = false;
  return Status::Ok();
}

Value MemTable::ValueAt(uint32_t row, int field) const {
  if (field < 0 || field >= FieldCount() || row >= row_count_) return {};
  const auto f = static_cast<size_t>(field);
  if (fields_[f].kind == FieldKind::Calculated) {
    // Calculated values come from the handler on every call; without a handler they read null.
    return calc_handler_ ? calc_handler_(RowView(*this, row), field) : Value{};
  }
  const Column& c = columns_[f];
  if (c.nulls[row]) return {};
  switch (c.storage) {
    case Storage::Int32:
      return Value{static_cast<int64_t>(c.i32[row])};
    case Storage::Int64:
      return Value{c.i64[row]};
    case Storage::Double:
      return Value{c.f64[row]};
    case Storage::Bool:
      return Value{c.b[row] != 0};
    case Storage::Text:
    case Storage::Bytes:
      return Value{std::string(ArenaText(c, row))};
    case Storage::None:
      break;
  }
  return {};
}

bool MemTable::IsNullAt(uint32_t row, int field) const {
  if (field < 0 || field >= FieldCount() || row >= row_count_) return true;
  const auto f = static_cast<size_t>(field);
  if (fields_[f].kind == FieldKind::Calculated) return IsNullValue(ValueAt(row, field));
  return columns_[f].nulls[row];
}

std::string MemTable::TextAt(uint32_t row, int field) const {
  if (field < 0 || field >= FieldCount() || row >= row_count_) return {};
  const auto f = static_cast<size_t>(field);
  const Column& c = columns_[f];
  if ((c.storage == Storage::Text || c.storage == Storage::Bytes) &&
      fields_[f].kind == FieldKind::Data) {
    return std::string(ArenaText(c, row));
  }
  return ValueToText(ValueAt(row, field), fields_[f].type);
}

std::string_view MemTable::RawTextAt(uint32_t row, int field) const {
  if (field < 0 || field >= FieldCount() || row >= row_count_) return {};
  const Column& c = columns_[static_cast<size_t>(field)];
  if (c.storage != Storage::Text && c.storage != Storage::Bytes) return {};
  // The view points into the arena, so any later text write or compaction on this column
  // invalidates it.
  return ArenaText(c, row);
}

double MemTable::NumberAt(uint32_t row, int field) const {
  if (field < 0 || field >= FieldCount() || row >= row_count_) return 0;
  const Column& c = columns_[static_cast<size_t>(field)];
  // Null cells and non-numeric storage read as 0; a Boolean reads as 0 or 1.
  if (c.nulls.empty() || c.nulls[row]) return 0;
  switch (c.storage) {
    case Storage::Int32:
      return c.i32[row];
    case Storage::Int64:
      return static_cast<double>(c.i64[row]);
    case Storage::Double:
      return c.f64[row];
    case Storage::Bool:
      return c.b[row];
    default:
      return 0;
  }
}

std::optional<uint32_t> MemTable::RowOfBookmark(uint32_t bookmark) const {
  if (bookmark == 0) return std::nullopt;
  // Row ids grow with the rows, so the ids are sorted unless an Insert placed a row inside.
  const auto it = std::lower_bound(row_ids_.begin(), row_ids_.end(), bookmark);
  if (it != row_ids_.end() && *it == bookmark) return static_cast<uint32_t>(it - row_ids_.begin());
  // An insert at an anchor rotates the ids so they are no longer sorted, and the binary search can
  // then miss; the linear search still finds the row.
  const auto linear = std::find(row_ids_.begin(), row_ids_.end(), bookmark);
  if (linear == row_ids_.end()) return std::nullopt;
  return static_cast<uint32_t>(linear - row_ids_.begin());
}

void MemTable::EnsureVisiblePos() const {
  if (visible_pos_valid_) return;
  // Rebuilt only when needed after a change cleared visible_pos_valid_; hidden rows keep -1.
  visible_pos_.assign(row_count_, -1);
  for (size_t i = 0; i < visible_.size(); ++i) visible_pos_[visible_[i]] = static_cast<int32_t>(i);
  visible_pos_valid_ = true;
}

std::optional<int64_t> MemTable::VisiblePosition(uint32_t row) const {
  if (row >= row_count_) return std::nullopt;
  EnsureVisiblePos();
  const int32_t pos = visible_pos_[row];
  if (pos < 0) return std::nullopt;
  return pos;
}

// ============================================================================================
// MemTable: order and filter

Status MemTable::ResolveSort(std::string_view fields, bool descending, bool case_insensitive,
                             SortSpec& out) const {
  SortSpec spec;
  spec.descending = descending;
  spec.case_insensitive = case_insensitive;
  for (const std::string_view name : SplitFieldList(fields)) {
    const int field = FieldIndex(name);
    if (field < 0) return Status::Error("Pole " + std::string(name) + " nebylo nalezeno.");
    const Storage storage = StorageOf(Field(field).type);
    // Byte fields cannot be sorted, and a list with no usable names is refused.
    if (storage == Storage::Bytes) {
      return Status::Error("Podle pole " + std::string(name) + " nelze řadit.");
    }
    spec.fields.push_back(field);
  }
  if (spec.fields.empty()) return Status::Error("Index nemá žádná pole.");
  out = std::move(spec);
  return Status::Ok();
}

// Used for single rows placed into an existing order; like the less in SortOrder, ties fall back
// to the row number, and descending flips the field results but not that tie-break.
int MemTable::CompareRows(uint32_t a, uint32_t b) const {
  if (sort_) {
    for (const int field : sort_->fields) {
      int c = 0;
      const auto f = static_cast<size_t>(field);
      if (fields_[f].kind == FieldKind::Calculated) {
        c = CompareValues(ValueAt(a, field), ValueAt(b, field), sort_->case_insensitive);
      } else {
        const Column& col = columns_[f];
        const bool na = col.nulls[a];
        const bool nb = col.nulls[b];
        if (na || nb) {
          c = na == nb ? 0 : (na ? -1 : 1);
        } else if (col.storage == Storage::Text) {
          c = CompareCzech(ArenaText(col, a), ArenaText(col, b), sort_->case_insensitive);
        } else if (col.storage == Storage::Int64) {
          c = col.i64[a] < col.i64[b] ? -1 : (col.i64[a] > col.i64[b] ? 1 : 0);
        } else {
          // Int32, Double and Boolean columns compare as doubles through NumberAt.
          c = CompareNumbers(NumberAt(a, field), NumberAt(b, field));
        }
      }
      if (c != 0) return sort_->descending ? -c : c;
    }
  }
  return a < b ? -1 : (a > b ? 1 : 0);
}

namespace {

// The first eight bytes of a sort key, big-endian, zero-padded: comparing these first settles
// most comparisons without touching the keys. A collation key holds no zero byte, so a shorter
// key still sorts before every longer key it begins.
uint64_t KeyPrefix(std::string_view key) {
  // E.g. the key "ab" gives 0x6162000000000000; a key of eight bytes or more keeps only its first
  // eight.
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i) {
    prefix <<= 8;
    if (i < key.size()) prefix |= static_cast<unsigned char>(key[i]);
  }
  return prefix;
}

}  // namespace

// The keys of one index field over all rows: collation keys for text (with their prefixes),
// the values of a calculated field, or nothing extra for stored numbers.
struct MemTable::SortKey {
  enum class Kind { Text, Number, Int64, Loose } kind = Kind::Number;
  const Column* column = nullptr;
  std::string keys;
  std::vector<uint32_t> key_offsets;
  std::vector<uint64_t> prefixes;
  std::vector<Value> loose;

  // key_offsets has one entry more than rows, so row r's key runs from its offset to the next
  // row's.
  std::string_view KeyOf(uint32_t row) const {
    return std::string_view(keys.data() + key_offsets[row],
                            key_offsets[row + 1] - key_offsets[row]);
  }
};

// The text keys of a column: made in two halves at once, then joined.
void MemTable::BuildTextKeys(SortKey& key) const {
  std::string second_keys;
  std::vector<uint32_t> second_offsets;
  const size_t n = row_count_;
  key.key_offsets.resize(n + 1);
  key.prefixes.resize(n);
  size_t split = n;
  // The half starting at row 0 writes straight into key.keys and key.key_offsets; the other writes
  // into its own buffer with offsets counted from its start, and each half writes only its own
  // prefixes.
  text::InTwoHalves(n, [&](size_t begin, size_t end) {
    const bool first = begin == 0;
    // split marks where the second half starts; it stays n when there is only one half, and then
    // the joining loop below does nothing.
    if (!first) split = begin;
    std::string& out = first ? key.keys : second_keys;
    std::vector<uint32_t>* offsets = first ? &key.key_offsets : &second_offsets;
    if (!first) second_offsets.resize(end - begin);
    for (size_t r = begin; r < end; ++r) {
      const size_t at = out.size();
      (*offsets)[first ? r : r - begin] = static_cast<uint32_t>(at);
      // Null rows get an empty key; CompareByKey tests the null flags before looking at keys.
      if (!key.column->nulls[r]) {
        AppendCzechSortKey(ArenaText(*key.column, static_cast<uint32_t>(r)),
                           sort_->case_insensitive, out);
      }
      key.prefixes[r] = KeyPrefix(std::string_view(out).substr(at));
    }
  });
  const auto base = static_cast<uint32_t>(key.keys.size());
  // The second half's offsets are shifted by the length of the first half's keys.
  for (size_t r = split; r < n; ++r) key.key_offsets[r] = base + second_offsets[r - split];
  key.keys += second_keys;
  // The closing offset gives the last row's key its end.
  key.key_offsets[n] = static_cast<uint32_t>(key.keys.size());
}

std::vector<MemTable::SortKey> MemTable::BuildSortKeys() const {
  std::vector<SortKey> keys(sort_->fields.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    const int field = sort_->fields[k];
    const auto f = static_cast<size_t>(field);
    SortKey& key = keys[k];
    key.column = &columns_[f];
    if (fields_[f].kind == FieldKind::Calculated) {
      key.kind = SortKey::Kind::Loose;
      key.loose.reserve(row_count_);
      // Calculated values are taken once per row before sorting, so the handler runs once per row
      // instead of on every comparison.
      for (uint32_t r = 0; r < row_count_; ++r) key.loose.push_back(ValueAt(r, field));
    } else if (key.column->storage == Storage::Text) {
      key.kind = SortKey::Kind::Text;
      BuildTextKeys(key);
    } else if (key.column->storage == Storage::Int64) {
      // Other numeric storages keep the Number kind and read their column directly.
      key.kind = SortKey::Kind::Int64;
    }
  }
  return keys;
}

namespace {

int Sign(int64_t difference) {
  return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

}  // namespace

// -1, 0 or 1 as row `a` comes before, with or after row `b` by one index field.
int MemTable::CompareByKey(const SortKey& key, uint32_t a, uint32_t b) const {
  if (key.kind == SortKey::Kind::Loose) {
    return CompareValues(key.loose[a], key.loose[b], sort_->case_insensitive);
  }
  const bool na = key.column->nulls[a];
  const bool nb = key.column->nulls[b];
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  switch (key.kind) {
    case SortKey::Kind::Text: {
      // Differing prefixes decide at once; only equal prefixes need the full keys.
      if (key.prefixes[a] != key.prefixes[b]) return key.prefixes[a] < key.prefixes[b] ? -1 : 1;
      return Sign(key.KeyOf(a).compare(key.KeyOf(b)));
    }
    case SortKey::Kind::Int64: {
      const int64_t x = key.column->i64[a];
      const int64_t y = key.column->i64[b];
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:
      break;
  }
  const Column& col = *key.column;
  // The Number kind goes by storage; Booleans compare as 0 and 1.
  if (col.storage == Storage::Int32) return CompareNumbers(col.i32[a], col.i32[b]);
  if (col.storage == Storage::Double) return CompareNumbers(col.f64[a], col.f64[b]);
  return CompareNumbers(col.b[a], col.b[b]);
}

// Sorts all rows by the current index. Text keys are made once per row, then compared bytewise;
// a large table is sorted in two halves at once, which are then merged.
void MemTable::SortOrder() {
  order_.resize(row_count_);
  std::iota(order_.begin(), order_.end(), 0u);
  // With no index, or fewer than two rows, the natural order is the storage order.
  if (!sort_ || row_count_ < 2) return;
  const std::vector<SortKey> keys = BuildSortKeys();
  const bool descending = sort_->descending;
  auto less = [&](uint32_t a, uint32_t b) {
    for (const SortKey& key : keys) {
      const int c = CompareByKey(key, a, b);
      if (c != 0) return descending ? c > 0 : c < 0;
    }
    return a < b;  // equal keys keep the natural order: a stable sort
  };
  size_t middle = order_.size();
  // Each half is sorted on its own and middle records where the second half begins; the halves are
  // then merged. less breaks every tie by row number, so no two rows compare equal.
  text::InTwoHalves(order_.size(), [&](size_t begin, size_t end) {
    if (begin > 0) middle = begin;
    std::sort(order_.begin() + static_cast<std::ptrdiff_t>(begin),
              order_.begin() + static_cast<std::ptrdiff_t>(end), less);
  });
  if (middle < order_.size()) {
    std::inplace_merge(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(middle),
                       order_.end(), less);
  }
}

bool MemTable::PassesFilter(uint32_t row) const {
  if (!filtered_) return true;
  if (filter_expr_) {
    // An expression that failed to bind hides every row while filtering is on.
    if (!filter_bound_ || !filter_expr_->Matches(*this, row)) return false;
  }
  // When both are set, a row must pass the expression and the predicate.
  if (filter_predicate_ && !filter_predicate_(RowView(*this, row))) return false;
  return true;
}

void MemTable::RebuildVisible() {
  visible_.clear();
  visible_.reserve(order_.size());
  for (const uint32_t r : order_) {
    // visible_ takes its order from order_, so it stays sorted by the index.
    if (passes_[r]) visible_.push_back(r);
  }
  visible_pos_valid_ = false;
}

void MemTable::RefilterAll() {
  passes_.assign(row_count_, 1);
  // With filtering off, or no filter set, every row passes.
  if (filtered_ && (filter_expr_ || filter_predicate_)) {
    for (uint32_t r = 0; r < row_count_; ++r) passes_[r] = PassesFilter(r) ? 1 : 0;
  }
  RebuildVisible();
}

// Saves each cursor's visible position (0 when it has no row or is hidden), so ReconcileCursors
// can put a cursor whose row vanished on the row now at that position; a cursor at position 5
// whose row was deleted lands on the new fifth-from-zero row, or on the last row if fewer remain.
void MemTable::RememberCursorPositions() {
  for (MemTableCursor* c : cursors_) {
    if (c->row_ < 0) {
      c->pos_hint_ = 0;
      continue;
    }
    const auto pos = VisiblePosition(static_cast<uint32_t>(c->row_));
    c->pos_hint_ = pos ? *pos : 0;
  }
}

void MemTable::ReconcileCursors() {
  for (MemTableCursor* c : cursors_) {
    // A cursor whose row is still visible keeps it.
    if (c->row_ >= 0 && VisiblePosition(static_cast<uint32_t>(c->row_))) continue;
    // An Insert state has no row and is kept; an edited record that vanished is cancelled.
    if (c->state_ == EditState::Edit) c->Cancel();  // its record is gone
    if (visible_.empty()) {
      c->row_ = -1;
      c->bof_ = c->eof_ = true;
      continue;
    }
    const auto pos = std::min<int64_t>(c->pos_hint_, static_cast<int64_t>(visible_.size()) - 1);
    c->row_ = visible_[static_cast<size_t>(std::max<int64_t>(pos, 0))];
    c->bof_ = c->eof_ = false;
  }
}

// Re-sorts and re-filters everything; cursors stay on their records where they can.
void MemTable::RebuildAll() {
  if (filter_expr_) {
    // Field numbers may have changed, so the expression is bound again; with no fields it stays
    // unbound and hides every row while filtering is on.
    filter_bound_ = FieldCount() > 0 && filter_expr_->Bind(*this, filter_case_insensitive_).ok();
  }
  // The order matters: positions are taken against the old visible set before the sort and filter
  // replace it, and cursors are placed afterwards.
  RememberCursorPositions();
  SortOrder();
  RefilterAll();
  ReconcileCursors();
  NotifyReset();
}

void MemTable::AfterRowsChanged() {
  // Callers have already updated order_ and passes_; only the visible list and cursors follow.
  RebuildVisible();
  ReconcileCursors();
  NotifyReset();
}

void MemTable::SetIndexDefs(std::vector<IndexDef> defs) {
  index_defs_ = std::move(defs);
  if (index_name_.empty()) return;
  // A copy, because SetIndexName assigns index_name_; an index that is gone or no longer resolves
  // clears the sort.
  const std::string current = index_name_;
  if (!SetIndexName(current).ok()) ClearSort();
}

Status MemTable::SetIndexName(std::string_view name) {
  if (text::TrimSpacesAndTabs(name).empty()) {
    ClearSort();
    return Status::Ok();
  }
  const std::string key = NameKey(name);
  for (const IndexDef& def : index_defs_) {
    // Index names compare without regard to case, and the first match wins.
    if (NameKey(def.name) != key) continue;
    SortSpec spec;
    if (auto s = ResolveSort(def.fields, def.descending, def.case_insensitive, spec); !s) return s;
    index_name_ = def.name;
    sort_ = std::move(spec);
    // The source text is kept so ResolveSortAgain can look the fields up by name after the fields
    // change.
    sort_source_ = SortSource{def.fields, def.descending, def.case_insensitive};
    RebuildAll();
    return Status::Ok();
  }
  return Status::Error("Index " + std::string(name) + " nebyl nalezen.");
}

Status MemTable::SortOn(std::string_view fields, bool descending, bool case_insensitive) {
  SortSpec spec;
  if (auto s = ResolveSort(fields, descending, case_insensitive, spec); !s) return s;
  // A sort given by field list has no index name.
  index_name_.clear();
  sort_ = std::move(spec);
  sort_source_ = SortSource{std::string(fields), descending, case_insensitive};
  RebuildAll();
  return Status::Ok();
}

// Field numbers change with the fields: the sort is looked up again by name, and dropped when
// its fields are gone.
void MemTable::ResolveSortAgain() {
  if (!sort_) return;
  SortSpec spec;
  if (ResolveSort(sort_source_.fields, sort_source_.descending, sort_source_.case_insensitive, spec)
          .ok()) {
    sort_ = std::move(spec);
  } else {
    sort_.reset();
    index_name_.clear();
  }
}

void MemTable::ClearSort() {
  index_name_.clear();
  sort_.reset();
  RebuildAll();
}

Status MemTable::SetFilterText(std::string_view text) {
  // Blank text clears the filter; marking it bound keeps PassesFilter from hiding rows.
  if (text::TrimSpacesAndTabs(text).empty()) {
    filter_text_.clear();
    filter_expr_.reset();
    filter_bound_ = true;
  } else {
    auto parsed = FilterExpression::Parse(text);
    if (!parsed) return parsed.status();
    std::unique_ptr<FilterExpression> expr = std::move(*parsed);
    bool bound = false;
    // A table without fields yet takes the text and binds it when its fields arrive.
    if (FieldCount() > 0) {
      // A parse or bind error returns before any change, so the previous filter stays in force.
      if (auto s = expr->Bind(*this, filter_case_insensitive_); !s) return s;
      bound = true;
    }
    filter_text_ = std::string(text);
    filter_expr_ = std::move(expr);
    // Unbound when the table has no fields yet; RebuildAll binds it when fields are added.
    filter_bound_ = bound;
  }
  RememberCursorPositions();
  RefilterAll();
  ReconcileCursors();
  NotifyReset();
  return Status::Ok();
}

void MemTable::SetFilterPredicate(RowPredicate predicate) {
  filter_predicate_ = std::move(predicate);
  RememberCursorPositions();
  RefilterAll();
  ReconcileCursors();
  NotifyReset();
}

void MemTable::SetFilterCaseInsensitive(bool on) {
  filter_case_insensitive_ = on;
  if (filter_expr_ && FieldCount() > 0) {
    // Bind prepares literals for the case mode, so changing the mode needs a rebind.
    filter_bound_ = filter_expr_->Bind(*this, filter_case_insensitive_).ok();
  }
  RememberCursorPositions();
  RefilterAll();
  ReconcileCursors();
  NotifyReset();
}

void MemTable::SetFiltered(bool on) {
  filtered_ = on;
  RememberCursorPositions();
  RefilterAll();
  ReconcileCursors();
  NotifyReset();
}

void MemTable::Refresh() {
  RebuildAll();
}

// ============================================================================================
// MemTable: record changes

Status MemTable::ConvertInPlace(Value& value, int field) const {
  const FieldDef& def = fields_[static_cast<size_t>(field)];
  // The same refusals as SetValue: calculated and read-only fields cannot take values.
  if (def.kind == FieldKind::Calculated) {
    return Status::Error("Pole " + def.name + " je počítané a nelze do něj zapisovat.");
  }
  if (def.read_only) return Status::Error("Pole " + def.name + " nelze měnit.");
  const Storage storage = columns_[static_cast<size_t>(field)].storage;
  // The common cases need no conversion: the value already has the field's storage.
  if (const auto* text = std::get_if<std::string>(&value)) {
    // Empty text becomes null in any field type, as in SetValue.
    if (text->empty()) {
      value = Value{};
      return Status::Ok();
    }
    if (storage == Storage::Text || storage == Storage::Bytes) return Status::Ok();
  } else if (std::holds_alternative<double>(value)) {
    if (storage == Storage::Double) return Status::Ok();
  } else if (const auto* n = std::get_if<int64_t>(&value)) {
    if (storage == Storage::Int64) return Status::Ok();
    // An int64 is taken as it is for an Int32 column only when it fits; otherwise ConvertForField
    // decides.
    if (storage == Storage::Int32 && *n >= std::numeric_limits<int32_t>::min() &&
        *n <= std::numeric_limits<int32_t>::max())
      return Status::Ok();
  }
  auto converted = ConvertForField(value, def.type, def.name);
  if (!converted) return converted.status();
  value = std::move(*converted);
  return Status::Ok();
}

Status MemTable::AppendThroughCursor(const std::vector<Value>& values) {
  if (auto s = Append(); !s) return s;
  for (int f = 0; f < FieldCount() && static_cast<size_t>(f) < values.size(); ++f) {
    if (IsNullValue(values[static_cast<size_t>(f)])) continue;
    if (auto s = SetValue(f, values[static_cast<size_t>(f)]); !s) {
      Cancel();
      return s;
    }
  }
  if (auto s = Post(); !s) {
    Cancel();
    return s;
  }
  return Status::Ok();
}

Status MemTable::AppendRecord(std::vector<Value>& values) {
  // With either hook set, the record goes through the table's cursor so the hooks see it; only
  // non-null values are set, so defaults from after_insert survive for fields given as null.
  if (before_post_ || after_insert_) return AppendThroughCursor(values);
  if (auto s = CheckBrowseMode(); !s) return s;
  // Missing trailing values become null and extra ones are dropped; the caller's vector also
  // receives the converted values and any AutoInc numbers assigned below.
  values.resize(static_cast<size_t>(FieldCount()));
  for (int f = 0; f < FieldCount(); ++f) {
    Value& value = values[static_cast<size_t>(f)];
    if (IsNullValue(value)) continue;
    if (auto s = ConvertInPlace(value, f); !s) return s;
  }
  for (int f = 0; f < FieldCount(); ++f) {
    const FieldDef& def = fields_[static_cast<size_t>(f)];
    if (def.required && def.kind == FieldKind::Data && def.type != FieldType::AutoInc &&
        IsNullValue(values[static_cast<size_t>(f)])) {
      return Status::Error("Pole " + def.name + " musí mít hodnotu.");
    }
  }
  // All values are converted and checked before any storage is touched.
  RememberCursorPositions();
  AddRowStorage();
  // passes_ grows with the row; PlaceInsertedRow gives it the real filter result.
  passes_.push_back(1);
  const uint32_t row = row_count_ - 1;
  for (int f = 0; f < FieldCount(); ++f) {
    const auto i = static_cast<size_t>(f);
    if (fields_[i].kind != FieldKind::Data) continue;
    Value& v = values[i];
    if (fields_[i].type == FieldType::AutoInc) {
      if (IsNullValue(v)) {
        // A null AutoInc gets the next number; an explicit value at or above the counter moves it
        // past that value, e.g. counter 5 and value 9 store 9 and leave the counter at 10, while
        // value 3 leaves it at 5.
        v = Value{next_autoinc_++};
      } else if (const auto* n = std::get_if<int64_t>(&v); n && *n >= next_autoinc_) {
        next_autoinc_ = *n + 1;
      }
    }
    if (auto s = StoreValue(row, f, v); !s) {
      std::vector<uint32_t> rows{row};
      // A failed store takes the half-written row out again.
      EraseRowsStorageNoNotify(rows);
      return s;
    }
  }
  // The table's own cursor moves to the new record.
  row_ = row;
  bof_ = eof_ = false;
  // Appended records always go to the end, never at an anchor.
  PlaceInsertedRow(row, false);
  ReconcileCursors();
  NotifyReset();
  if (after_post_) after_post_(*this);
  return Status::Ok();
}

void MemTable::Reserve(size_t rows) {
  for (Column& c : columns_) {
    c.nulls.reserve(rows);
    ForValueVector(c, [rows](auto& v) { v.reserve(rows); });
  }
  row_ids_.reserve(rows);
  passes_.reserve(rows);
  order_.reserve(rows);
  visible_.reserve(rows);
}

Result<uint32_t> MemTable::PostInsert(MemTableCursor& cursor) {
  RememberCursorPositions();
  // Without an index an inserted record goes physically before the record it was inserted at,
  // so that the natural order is the storage order.
  uint32_t row = row_count_;
  // The anchor counts only with no index and when it still names an existing row.
  const bool at_anchor = !sort_ && cursor.insert_before_ >= 0 &&
                         cursor.insert_before_ < static_cast<int64_t>(row_count_);
  AddRowStorage();
  if (at_anchor) {
    row = static_cast<uint32_t>(cursor.insert_before_);
    // The new row moves to the anchor's index, and every later row shifts up by one.
    MoveLastRowTo(row);
  } else {
    // MoveLastRowTo inserts the anchored row's entry in passes_ itself.
    passes_.push_back(1);
  }
  if (auto s = StoreInsertedValues(cursor, row); !s) {
    // Keep the table consistent: take the half-written row out again.
    std::vector<uint32_t> rows{row};
    EraseRowsStorageNoNotify(rows);
    return s;
  }
  // The cursor drops its buffer only after every value was stored.
  cursor.BackToBrowse();
  cursor.row_ = row;
  cursor.bof_ = cursor.eof_ = false;
  PlaceInsertedRow(row, at_anchor);
  ReconcileCursors();
  NotifyReset();
  return row;
}

void MemTable::MoveLastRowTo(uint32_t anchor) {
  // Rotating moves the last element to the anchor, e.g. [a, b, c, N] with anchor 1 becomes [a, N,
  // b, c].
  auto rotate = [anchor](auto& v) { std::rotate(v.begin() + anchor, v.end() - 1, v.end()); };
  for (Column& c : columns_) {
    ForValueVector(c, rotate);
    // The null flags are moved the same way by taking the last one out and inserting it at the
    // anchor.
    const bool last = c.nulls.back();
    c.nulls.pop_back();
    c.nulls.insert(c.nulls.begin() + anchor, last);
  }
  rotate(row_ids_);
  passes_.insert(passes_.begin() + anchor, 1);
  // Every index at or after the anchor now names the row one higher; the new row is not in these
  // lists yet.
  for (uint32_t& r : order_) r = r >= anchor ? r + 1 : r;
  for (uint32_t& r : visible_) r = r >= anchor ? r + 1 : r;
  for (MemTableCursor* c : cursors_) {
    if (c->row_ >= anchor) ++c->row_;
    if (c->insert_before_ >= anchor) ++c->insert_before_;
  }
  visible_pos_valid_ = false;
}

Status MemTable::StoreInsertedValues(const MemTableCursor& cursor, uint32_t row) {
  for (int f = 0; f < FieldCount(); ++f) {
    const auto i = static_cast<size_t>(f);
    if (fields_[i].kind != FieldKind::Data) continue;
    // Fields never set store null, or the next number for AutoInc.
    Value v = i < cursor.buffer_set_.size() && cursor.buffer_set_[i] ? cursor.buffer_[i] : Value{};
    if (fields_[i].type == FieldType::AutoInc) {
      if (IsNullValue(v)) {
        v = Value{next_autoinc_++};
      } else if (const auto* n = std::get_if<int64_t>(&v); n && *n >= next_autoinc_) {
        next_autoinc_ = *n + 1;
      }
    }
    if (auto s = StoreValue(row, f, v); !s) return s;
  }
  return Status::Ok();
}

void MemTable::PlaceInsertedRow(uint32_t row, bool at_anchor) {
  // Inside BeginUpdate/EndUpdate the filter and index are left for the rebuild at the end of the
  // batch.
  const bool batch = update_depth_ > 0;
  if (at_anchor) {
    // Natural order is the storage order, which just changed under every later row.
    order_.resize(row_count_);
    std::iota(order_.begin(), order_.end(), 0u);
    // In a batch passes_ keeps 1, so the new row shows until the batch ends.
    if (!batch) passes_[row] = PassesFilter(row) ? 1 : 0;
    RebuildVisible();
  } else if (batch || !sort_) {
    // At the end of the order. Inside a batch a new record stays visible at the end until the
    // batch ends and the filter and index see it.
    if (!batch) passes_[row] = PassesFilter(row) ? 1 : 0;
    order_.push_back(row);
    if (passes_[row]) {
      visible_.push_back(row);
      if (visible_pos_valid_) visible_pos_[row] = static_cast<int32_t>(visible_.size() - 1);
    }
  } else {
    passes_[row] = PassesFilter(row) ? 1 : 0;
    auto before = [&](uint32_t a, uint32_t b) { return CompareRows(a, b) < 0; };
    // Both lists are sorted by CompareRows, so a binary search finds the place for the new row.
    order_.insert(std::lower_bound(order_.begin(), order_.end(), row, before), row);
    if (passes_[row]) {
      visible_.insert(std::lower_bound(visible_.begin(), visible_.end(), row, before), row);
      visible_pos_valid_ = false;
    }
  }
  if (batch) pending_rebuild_ = true;
}

Status MemTable::PostEdit(MemTableCursor& cursor) {
  if (cursor.row_ < 0) return Status::Error("Tabulka je prázdná.");
  const auto row = static_cast<uint32_t>(cursor.row_);
  RememberCursorPositions();
  // Check every value before writing any, so that a refused write changes nothing.
  for (int f = 0; f < FieldCount(); ++f) {
    const auto i = static_cast<size_t>(f);
    if (!cursor.buffer_set_[i] || fields_[i].kind != FieldKind::Data) continue;
    // An explicit AutoInc value at or above the counter moves the counter past it.
    if (const auto* n = std::get_if<int64_t>(&cursor.buffer_[i]);
        n && fields_[i].type == FieldType::AutoInc && *n >= next_autoinc_) {
      next_autoinc_ = *n + 1;
    }
    if (auto s = StoreValue(row, f, cursor.buffer_[i]); !s) return s;
  }
  cursor.BackToBrowse();

  // In a batch the row is not reordered or refiltered; EndUpdate rebuilds everything.
  if (update_depth_ > 0) {
    pending_rebuild_ = true;
    Notify(ChangeEvent{ChangeKind::RecordChanged, row});
    return Status::Ok();
  }
  const uint8_t passes = PassesFilter(row) ? 1 : 0;
  bool moved = false;
  if (sort_) {
    const auto it = std::find(order_.begin(), order_.end(), row);
    // The row stays put when it still sorts strictly between its neighbours; otherwise it is taken
    // out and put back by binary search.
    const bool in_order = it != order_.end() &&
                          (it == order_.begin() || CompareRows(*(it - 1), row) < 0) &&
                          (it + 1 == order_.end() || CompareRows(row, *(it + 1)) < 0);
    if (!in_order) {
      if (it != order_.end()) order_.erase(it);
      const auto at =
          std::lower_bound(order_.begin(), order_.end(), row,
                           [&](uint32_t a, uint32_t b) { return CompareRows(a, b) < 0; });
      order_.insert(at, row);
      moved = true;
    }
  }
  // An unchanged place and filter result send one record event instead of a reset.
  if (moved || passes != passes_[row]) {
    passes_[row] = passes;
    AfterRowsChanged();
  } else {
    Notify(ChangeEvent{ChangeKind::RecordChanged, row});
  }
  return Status::Ok();
}

void MemTable::EraseRowsStorageNoNotify(const std::vector<uint32_t>& sorted_rows) {
  if (sorted_rows.empty()) return;
  // E.g. five rows with rows 1 and 3 erased give the remap 0, gone, 1, gone, 2 and three kept
  // rows.
  std::vector<uint32_t> remap(row_count_);
  uint32_t kept = 0;
  size_t k = 0;
  for (uint32_t r = 0; r < row_count_; ++r) {
    if (k < sorted_rows.size() && sorted_rows[k] == r) {
      remap[r] = kGone;
      ++k;
    } else {
      remap[r] = kept++;
    }
  }
  // Copying forward is safe because a kept row never moves to a higher index; unused value vectors
  // are empty and skipped.
  auto compact = [&](auto& v) {
    if (v.empty()) return;
    for (uint32_t r = 0; r < row_count_; ++r) {
      if (remap[r] != kGone && remap[r] != r) v[remap[r]] = v[r];
    }
    v.resize(kept);
  };
  for (Column& c : columns_) {
    if (c.storage == Storage::Text || c.storage == Storage::Bytes) {
      // Erased text is counted as garbage before the offsets are compacted, while the old row
      // numbers still apply.
      for (const uint32_t r : sorted_rows) {
        if (c.text[r] != 0) {
          const size_t length = ArenaText(c, r).size();
          c.garbage += LebSize(length) + length;
        }
      }
    }
    compact(c.nulls);
    compact(c.i32);
    compact(c.i64);
    compact(c.f64);
    compact(c.b);
    compact(c.text);
  }
  compact(row_ids_);
  compact(passes_);
  const uint32_t old_count = row_count_;
  row_count_ = kept;
  for (Column& c : columns_) {
    if ((c.storage == Storage::Text || c.storage == Storage::Bytes) &&
        c.garbage > c.arena.size() / 2 && c.garbage > (1u << 16)) {
      CompactArena(c);
    }
  }
  auto remap_list = [&](std::vector<uint32_t>& list) {
    size_t w = 0;
    for (const uint32_t r : list) {
      // Rows at or beyond the old row count, or erased, are dropped from the list; the rest get
      // their new numbers.
      if (r < old_count && remap[r] != kGone) list[w++] = remap[r];
    }
    list.resize(w);
  };
  remap_list(order_);
  remap_list(visible_);
  visible_pos_valid_ = false;
  for (MemTableCursor* c : cursors_) {
    if (c->row_ >= 0) {
      const uint32_t to = remap[static_cast<size_t>(c->row_)];
      // Cursors on erased rows get no row; ReconcileCursors then places them by their remembered
      // position.
      c->row_ = to == kGone ? -1 : static_cast<int64_t>(to);
    }
    if (c->insert_before_ >= 0) {
      const uint32_t to = remap[static_cast<size_t>(c->insert_before_)];
      c->insert_before_ = to == kGone ? -1 : static_cast<int64_t>(to);
    }
  }
}

void MemTable::DeleteRowAt(uint32_t row) {
  DeleteRows({row});
}

void MemTable::DeleteRows(std::vector<uint32_t> rows) {
  // Rows are sorted and made unique, and rows beyond the table are dropped, as
  // EraseRowsStorageNoNotify needs.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  while (!rows.empty() && rows.back() >= row_count_) rows.pop_back();
  if (rows.empty()) return;
  RememberCursorPositions();
  EraseRowsStorageNoNotify(rows);
  ReconcileCursors();
  NotifyReset();
}

size_t MemTable::MemoryUsage() const {
  size_t bytes = 0;
  for (const Column& c : columns_) {
    // Counts reserved capacity; the null flags are counted as bits.
    bytes += c.nulls.capacity() / 8 + c.i32.capacity() * sizeof(int32_t) +
             c.i64.capacity() * sizeof(int64_t) + c.f64.capacity() * sizeof(double) +
             c.b.capacity() + c.text.capacity() * sizeof(uint32_t) + c.arena.capacity();
  }
  bytes += row_ids_.capacity() * sizeof(uint32_t) + order_.capacity() * sizeof(uint32_t) +
           visible_.capacity() * sizeof(uint32_t) + passes_.capacity() +
           visible_pos_.capacity() * sizeof(int32_t);
  return bytes;
}

// ============================================================================================
// MemTable: notifications

int MemTable::AddChangeListener(ChangeListener listener) {
  // Ids only grow, so RemoveChangeListener finds a listener by its id.
  const int id = next_listener_id_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void MemTable::RemoveChangeListener(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [id](const auto& e) { return e.first == id; }),
                   listeners_.end());
}

void MemTable::Notify(const ChangeEvent& event) {
  if (update_depth_ > 0) {
    // Within a batch every event, record changes included, collapses into one reset at EndUpdate.
    pending_reset_ = true;
    return;
  }
  const auto listeners = listeners_;  // a listener may remove itself
  for (const auto& [id, listener] : listeners) listener(event);
}

void MemTable::BeginUpdate() {
  ++update_depth_;
}

void MemTable::EndUpdate() {
  // EndUpdate without a matching BeginUpdate is ignored; only the outermost one acts.
  if (update_depth_ == 0) return;
  if (--update_depth_ > 0) return;
  if (pending_rebuild_) {
    pending_rebuild_ = false;
    ++update_depth_;  // the rebuild's own notification joins the batch's one
    RebuildAll();
    --update_depth_;
    // RebuildAll's own reset was held back by the raised depth, so one reset goes out just below.
    pending_reset_ = true;
  }
  if (pending_reset_) {
    pending_reset_ = false;
    NotifyReset();
  }
}

}  // namespace mirvo::tables

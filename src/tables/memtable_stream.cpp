// MemTable <-> the table stream: the load and save rules of table files and server answers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tables/memtable.h"
#include "text/cp1250.h"
#include "text/numbers.h"

namespace mirvo::tables {
namespace {

using text::IsAscii;

std::string ToUtf8(std::string_view cp1250) {
  return IsAscii(cp1250) ? std::string(cp1250) : text::Cp1250ToUtf8(cp1250);
}

std::string ToCp1250(std::string_view utf8) {
  return IsAscii(utf8) ? std::string(utf8) : text::Utf8ToCp1250(utf8);
}

// The definition members that a MemTable's field or index and its stream form share, copied
// with their texts converted (`convert`: ToUtf8 on loading, ToCp1250 on saving).
template <class Convert>
void CopyFieldDefMembers(const auto& from, auto& to, Convert convert) {
  to.name = convert(from.name);
  to.size = from.size;
  to.label = convert(from.label);
  to.edit_mask = convert(from.edit_mask);
  to.display_width = from.display_width;
  to.required = from.required;
  to.read_only = from.read_only;
  to.default_expression = convert(from.default_expression);
}

template <class Convert>
IndexDef ConvertIndexDef(const IndexDef& from, Convert convert) {
  return IndexDef{convert(from.name), convert(from.fields),  convert(from.display_name),
                  from.descending,    from.case_insensitive, from.not_maintained,
                  from.unique};
}

// Windows-1250 byte -> its UTF-8 sequence, taken once from the program's codec, so that text is
// converted straight into a column's arena without a temporary string per value.
struct Cp1250Utf8Table {
  uint8_t length[256];
  char bytes[256][4];
  Cp1250Utf8Table() {
    for (int b = 0; b < 256; ++b) {
      const std::string utf8 = text::Cp1250ToUtf8(std::string(1, static_cast<char>(b)));
      const size_t n = std::min<size_t>(utf8.size(), 4);
      length[b] = static_cast<uint8_t>(n);
      for (size_t i = 0; i < n; ++i) bytes[b][i] = utf8[i];
    }
  }
};

const Cp1250Utf8Table& Utf8Table() {
  static const Cp1250Utf8Table table;
  return table;
}

FieldKind KindFromName(std::string_view kind) {
  // Calculated, lookup and aggregate fields hold nothing of their own; anything else is data.
  if (kind == "Calculated" || kind == "InternalCalc" || kind == "Lookup" || kind == "Aggregate") {
    return FieldKind::Calculated;
  }
  return FieldKind::Data;
}

}  // namespace

// Fills a table from a stream as it is read: the table-file load rules in one place, for a
// stream's bytes and for a parsed TableStream alike. Columns are sized ahead from what the
// records so far took of the input (or from exact counts when the whole stream is known), so
// that filling allocates nothing per value and the columns end near their final size.
class MemTable::StreamLoader final : public TableStreamVisitor {
 public:
  // Exact sizes of a parsed stream: its records, and per stream field the arena bytes its texts
  // take as UTF-8 text and as raw bytes.
  struct SizeHint {
    size_t rows = 0;
    std::vector<size_t> text_bytes;
    std::vector<size_t> raw_bytes;
  };
  static SizeHint HintFor(const TableStream& stream);

  StreamLoader(MemTable& table, const SizeHint* hint) : table_(table), hint_(hint) {
    for (MemTableCursor* c : table_.cursors_) c->Cancel();
    table_.BeginUpdate();
    table_.ResetStorage();  // a failed load leaves the table empty
    table_.pending_reset_ = true;
  }

  bool OnHeader(const TableStreamHeader& header) override;
  bool OnRecordBegin(int32_t status, size_t bytes_left) override;
  bool OnValue(size_t field, const StreamValueView& value) override;
  bool OnRecordEnd() override {
    ++row_;
    return true;
  }
  Status StopReason() const override { return stop_; }

  // Ends the load that `read` reports on: the reader's error comes first (as when the stream was
  // parsed before loading), then the definitions' error. The table is left empty on either.
  Status Finish(Status read);

 private:
  struct Target {
    Column* column;
    Storage storage;
    bool currency;
    bool date_time;
    bool auto_inc;
    const std::string* name;
  };

  // Records read before the bytes per record are taken as the measure of the rest.
  static constexpr size_t kFirstRows = 256;

  bool Stop(std::string message) {
    stop_ = Status::Error(std::move(message));
    return false;
  }
  void GrowRows(size_t bytes_left);
  void GrowArena(Column& column, size_t need);
  bool StoreText(const Target& target, const StreamValueView& value);
  void StoreNumber(const Target& target, const StreamValueView& value);
  void StoreInteger(const Target& target, const StreamValueView& value);
  void StoreBoolean(const Target& target, const StreamValueView& value);
  bool AppendCell(Column& column, std::string_view bytes, bool from_cp1250);

  MemTable& table_;
  const SizeHint* hint_;
  Status stop_;
  Status definitions_error_;  // reported once the reader has checked the whole stream
  std::vector<Target> plan_;  // by stream field; fields beyond it are skipped
  uint32_t row_ = 0;
  size_t rows_allocated_ = 0;
  // Where the records began and where the current one begins, in bytes left of the input.
  size_t first_bytes_left_ = 0;
  size_t bytes_left_ = 0;
  std::string converted_;
  const Cp1250Utf8Table& utf8_ = Utf8Table();
};

MemTable::StreamLoader::SizeHint MemTable::StreamLoader::HintFor(const TableStream& stream) {
  SizeHint hint;
  hint.rows = stream.records.size();
  const size_t fields = stream.type_numbers.size();
  hint.text_bytes.assign(fields, 1);
  hint.raw_bytes.assign(fields, 1);
  const Cp1250Utf8Table& table = Utf8Table();
  for (const StreamRecord& rec : stream.records) {
    const size_t n = std::min(fields, rec.values.size());
    for (size_t i = 0; i < n; ++i) {
      const auto* s = std::get_if<std::string>(&rec.values[i]);
      if (s == nullptr) continue;
      size_t utf8 = s->size();
      if (!IsAscii(*s)) {
        utf8 = 0;
        for (const char ch : *s) utf8 += table.length[static_cast<uint8_t>(ch)];
      }
      hint.text_bytes[i] += LebSize(utf8) + utf8;
      hint.raw_bytes[i] += LebSize(s->size()) + s->size();
    }
  }
  return hint;
}

bool MemTable::StreamLoader::OnHeader(const TableStreamHeader& header) {
  MemTable& t = table_;
  if (!header.fields.empty()) {
    std::vector<FieldDef> defs;
    defs.reserve(header.fields.size());
    for (const StreamFieldDef& sf : header.fields) {
      const auto type = FieldTypeFromName(sf.type_name);
      if (!type || StorageOf(*type) == Storage::None) {
        definitions_error_ = Status::Error("Unknown field type (" + ToUtf8(sf.type_name) + ")");
        return true;
      }
      FieldDef def;
      CopyFieldDefMembers(sf, def, ToUtf8);
      def.type = *type;
      def.kind = KindFromName(sf.kind);
      defs.push_back(std::move(def));
    }
    const std::vector<FieldDef> old_fields = t.fields_;
    t.fields_.clear();
    t.field_lookup_.clear();
    if (auto s = t.AddFields(std::move(defs)); !s) {
      // Keep the table usable with the fields it had.
      t.fields_.clear();
      (void)t.AddFields(old_fields);
      definitions_error_ = s;
      return true;
    }
  }
  if (!header.indexes.empty()) {
    std::vector<IndexDef> defs;
    for (const IndexDef& si : header.indexes) defs.push_back(ConvertIndexDef(si, ToUtf8));
    t.index_defs_ = std::move(defs);
  }

  // Stream field i goes to data field i; a stream field beyond the table's is skipped.
  std::vector<int> targets;
  for (int f = 0; f < t.FieldCount(); ++f) {
    if (t.Field(f).kind == FieldKind::Data) targets.push_back(f);
  }
  const size_t mapped = std::min(targets.size(), header.type_numbers.size());
  if (mapped == 0) {
    definitions_error_ = Status::Error("Couldnt determine field count for load.");
    return true;
  }
  plan_.reserve(mapped);
  for (size_t i = 0; i < mapped; ++i) {
    const FieldDef& def = t.fields_[static_cast<size_t>(targets[i])];
    Column& c = t.columns_[static_cast<size_t>(targets[i])];
    plan_.push_back(Target{&c, c.storage,
                           def.type == FieldType::Currency || def.type == FieldType::BCD,
                           IsDateTimeType(def.type), def.type == FieldType::AutoInc, &def.name});
  }
  if (hint_ != nullptr) {
    for (size_t i = 0; i < mapped && i < hint_->text_bytes.size(); ++i) {
      Column& c = *plan_[i].column;
      if (c.storage == Storage::Text) c.arena.reserve(hint_->text_bytes[i]);
      if (c.storage == Storage::Bytes) c.arena.reserve(hint_->raw_bytes[i]);
    }
  }
  return true;
}

// Makes room for more rows in every column (null cells), as many as the rest of the input will
// probably hold at the bytes per record seen so far.
void MemTable::StreamLoader::GrowRows(size_t bytes_left) {
  size_t want = 0;
  if (hint_ != nullptr && rows_allocated_ == 0) {
    want = std::max<size_t>(hint_->rows, 1);
  } else {
    if (row_ == 0) {
      want = kFirstRows;
    } else if (bytes_left > 0 && first_bytes_left_ > bytes_left) {
      const double per_row = static_cast<double>(first_bytes_left_ - bytes_left) / row_;
      want = row_ + static_cast<size_t>(static_cast<double>(bytes_left) / per_row * 1.02) + 16;
    }
    // Grow by a good step even when the guess is short, so that the columns are copied rarely;
    // but a record takes at least two bytes, so the input bounds what can still come.
    want = std::max(want, row_ + std::max<size_t>(row_ / 8, 64));
    if (bytes_left > 0) want = std::min(want, row_ + bytes_left / 2 + 1);
  }
  want = std::min<size_t>(want, std::numeric_limits<uint32_t>::max() - 1);
  // New cells are null, their values 0.
  for (Column& c : table_.columns_) {
    c.nulls.reserve(want);
    c.nulls.resize(want, true);
    ForValueVector(c, [want](auto& v) {
      v.reserve(want);
      v.resize(want);
    });
  }
  rows_allocated_ = want;
}

// Moves the arena into a buffer big enough for the cell and, at the rate this column has grown
// per byte of input so far, for the rest of the input. (A bigger string is built and swapped in
// because growing a string in place may double it whatever it was asked for.)
void MemTable::StreamLoader::GrowArena(Column& column, size_t need) {
  const size_t size = column.arena.size();
  size_t want = size + need;
  size_t step = std::max<size_t>(size / 2, 4096);
  // The rate is taken once the first records have shown it.
  const size_t consumed = first_bytes_left_ - bytes_left_;
  if (bytes_left_ > 0 && consumed > 0 && row_ >= kFirstRows) {
    const double per_byte = static_cast<double>(size) / static_cast<double>(consumed);
    want += static_cast<size_t>(per_byte * static_cast<double>(bytes_left_) * 1.02);
    step = std::max<size_t>(size / 8, 4096);
  }
  want = std::max(want, size + need + step);
  std::string bigger;
  bigger.reserve(want);
  bigger.append(column.arena);
  column.arena.swap(bigger);
}

bool MemTable::StreamLoader::OnRecordBegin(int32_t /*status*/, size_t bytes_left) {
  if (!definitions_error_.ok()) return true;  // the reader still checks the rest
  if (row_ == 0) first_bytes_left_ = bytes_left;
  bytes_left_ = bytes_left;
  if (row_ >= std::numeric_limits<uint32_t>::max() - 1) return Stop("Tabulka je příliš velká.");
  if (row_ == rows_allocated_) GrowRows(bytes_left);
  return true;
}

// Appends a text or bytes cell, converting Windows-1250 text to UTF-8 on the way in.
bool MemTable::StreamLoader::AppendCell(Column& column, std::string_view bytes, bool from_cp1250) {
  const Cp1250Utf8Table& table = utf8_;
  size_t length = bytes.size();
  if (from_cp1250) {
    if (IsAscii(bytes)) {
      from_cp1250 = false;
    } else {
      length = 0;
      for (const char ch : bytes) length += table.length[static_cast<uint8_t>(ch)];
    }
  }
  if (column.arena.size() + length + 5 > std::numeric_limits<uint32_t>::max()) {
    return Stop("Tabulka je příliš velká.");
  }
  column.nulls[row_] = false;
  if (length == 0) return true;  // offset 0: the empty text
  const size_t need = LebSize(length) + length;
  if (column.arena.capacity() - column.arena.size() < need) GrowArena(column, need);
  char* out = AppendArenaCell(column, row_, length);
  if (!from_cp1250) {
    std::memcpy(out, bytes.data(), length);
    return true;
  }
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    std::memcpy(out, table.bytes[b], table.length[b]);
    out += table.length[b];
  }
  return true;
}

bool MemTable::StreamLoader::StoreText(const Target& target, const StreamValueView& v) {
  Column& c = *target.column;
  switch (v.kind) {
    case StreamValueView::Kind::String:
      return AppendCell(c, v.text, target.storage == Storage::Text);
    case StreamValueView::Kind::Float:
      converted_ = text::FormatNumber(v.number);
      break;
    case StreamValueView::Kind::Boolean:
      converted_ = ValueToText(Value{v.boolean}, FieldType::Unknown);
      break;
    case StreamValueView::Kind::Integer:
      converted_ = ValueToText(Value{v.integer}, FieldType::Unknown);
      break;
    case StreamValueView::Kind::Null:
      return true;
  }
  return AppendCell(c, converted_, false);
}

bool MemTable::StreamLoader::OnValue(size_t field, const StreamValueView& v) {
  if (field >= plan_.size() || v.kind == StreamValueView::Kind::Null) return true;
  const Target& target = plan_[field];
  switch (target.storage) {
    case Storage::Text:
    case Storage::Bytes:
      return StoreText(target, v);
    case Storage::Double:
      StoreNumber(target, v);
      return true;
    case Storage::Int32:
    case Storage::Int64:
      StoreInteger(target, v);
      return true;
    case Storage::Bool:
      StoreBoolean(target, v);
      return true;
    case Storage::None:
      return true;
  }
  return true;
}

// A value that does not convert leaves the cell null, as does a date-time of 0 (no date).
void MemTable::StreamLoader::StoreNumber(const Target& target, const StreamValueView& v) {
  double d = 0;
  if (v.kind == StreamValueView::Kind::Float) {
    d = v.number;
  } else if (v.kind == StreamValueView::Kind::Integer) {
    d = static_cast<double>(v.integer);
  } else if (v.kind == StreamValueView::Kind::Boolean) {
    d = v.boolean ? 1 : 0;
  } else {
    const auto parsed = text::ParseNumber(ToUtf8(v.text));
    if (!parsed) return;
    d = *parsed;
  }
  if (target.currency) {
    // Amounts are whole ten-thousandths.
    if (std::isfinite(d) && std::fabs(d) < 9e14) {
      d = static_cast<double>(std::llround(d * 10000.0)) / 10000.0;
    }
  } else if (target.date_time && d == 0) {
    return;
  }
  target.column->f64[row_] = d;
  target.column->nulls[row_] = false;
}

// A value that does not convert or does not fit the column leaves the cell null; an AutoInc
// field counts on from the highest value loaded.
void MemTable::StreamLoader::StoreInteger(const Target& target, const StreamValueView& v) {
  int64_t num = 0;
  if (v.kind == StreamValueView::Kind::Integer) {
    num = v.integer;
  } else if (v.kind == StreamValueView::Kind::Float) {
    if (!std::isfinite(v.number) || std::fabs(v.number) > 9.2e18) return;
    num = std::llround(v.number);
  } else if (v.kind == StreamValueView::Kind::Boolean) {
    num = v.boolean ? 1 : 0;
  } else {
    const auto parsed = text::ParseInteger(v.text);
    if (!parsed) return;
    num = *parsed;
  }
  Column& c = *target.column;
  if (target.storage == Storage::Int32) {
    if (num < std::numeric_limits<int32_t>::min() || num > std::numeric_limits<int32_t>::max()) {
      return;
    }
    c.i32[row_] = static_cast<int32_t>(num);
  } else {
    c.i64[row_] = num;
  }
  c.nulls[row_] = false;
  if (target.auto_inc && num >= table_.next_autoinc_) table_.next_autoinc_ = num + 1;
}

// Text is read by the field's boolean rules; a value that does not convert leaves the cell null.
void MemTable::StreamLoader::StoreBoolean(const Target& target, const StreamValueView& v) {
  bool b = false;
  if (v.kind == StreamValueView::Kind::Boolean) {
    b = v.boolean;
  } else if (v.kind == StreamValueView::Kind::Integer) {
    b = v.integer != 0;
  } else if (v.kind == StreamValueView::Kind::Float) {
    b = v.number != 0;
  } else {
    auto parsed = ConvertForField(Value{ToUtf8(v.text)}, FieldType::Boolean, *target.name);
    if (!parsed || IsNullValue(*parsed)) return;
    b = std::get<bool>(*parsed);
  }
  target.column->b[row_] = b ? 1 : 0;
  target.column->nulls[row_] = false;
}

Status MemTable::StreamLoader::Finish(Status read) {
  MemTable& t = table_;
  if (read.ok() && !definitions_error_.ok()) read = definitions_error_;
  if (!read.ok()) {
    t.ResetStorage();
    t.EndUpdate();
    return read;
  }

  // Down to the records really read; a guess that overshot by much gives its memory back.
  const size_t count = row_;
  auto trim = [count](auto& v) {
    if (v.empty()) return;  // not this column's storage
    v.resize(count);
    if (v.capacity() > count + count / 16 + 64) v.shrink_to_fit();
  };
  for (Column& c : t.columns_) {
    trim(c.nulls);
    trim(c.i32);
    trim(c.i64);
    trim(c.f64);
    trim(c.b);
    trim(c.text);
    if (c.arena.capacity() > c.arena.size() + c.arena.size() / 8 + 65536) c.arena.shrink_to_fit();
  }
  t.row_ids_.resize(count);
  for (uint32_t& id : t.row_ids_) {
    id = t.next_row_id_++;
    if (t.next_row_id_ == 0) t.next_row_id_ = 1;
  }
  t.row_count_ = static_cast<uint32_t>(count);
  t.visible_pos_valid_ = false;

  // A current index that the new definitions no longer have gives way to the natural order;
  // one that is still there (or a plain sort) is looked up again in the new fields.
  if (!t.index_name_.empty()) {
    const IndexDef* current = nullptr;
    for (const IndexDef& def : t.index_defs_) {
      if (def.name == t.index_name_) current = &def;
    }
    if (current == nullptr) {
      t.index_name_.clear();
      t.sort_.reset();
    } else {
      t.sort_source_ = SortSource{current->fields, current->descending, current->case_insensitive};
    }
  }
  t.ResolveSortAgain();
  // Ordered and filtered now, also inside a caller's batch; the Reset waits for the batch.
  t.RebuildAll();
  for (MemTableCursor* c : t.cursors_) c->First();
  t.EndUpdate();
  return Status::Ok();
}

Status MemTable::LoadFromStream(const TableStream& stream) {
  const StreamLoader::SizeHint hint = StreamLoader::HintFor(stream);
  StreamLoader loader(*this, &hint);
  return loader.Finish(VisitTableStream(stream, loader));
}

Status MemTable::LoadFromStreamBytes(std::string_view bytes) {
  StreamLoader loader(*this, nullptr);
  return loader.Finish(ReadTableStream(bytes, loader));
}

TableStream MemTable::ToStream() const {
  TableStream stream;
  stream.version = 251;
  stream.version_written = true;
  std::vector<int> saved;
  for (int f = 0; f < FieldCount(); ++f) {
    const FieldDef& def = Field(f);
    if (def.kind != FieldKind::Data) continue;
    saved.push_back(f);
    StreamFieldDef sf;
    CopyFieldDefMembers(def, sf, ToCp1250);
    sf.type_name = std::string(FieldTypeName(def.type));
    sf.kind = "Data";
    stream.fields.push_back(std::move(sf));
    stream.type_numbers.push_back(static_cast<int32_t>(def.type));
  }
  for (const IndexDef& def : index_defs_) stream.indexes.push_back(ConvertIndexDef(def, ToCp1250));
  stream.records.reserve(order_.size());
  for (const uint32_t row : order_) {
    StreamRecord rec;
    rec.status = 0;
    rec.values.reserve(saved.size());
    for (const int f : saved) {
      const Column& c = columns_[static_cast<size_t>(f)];
      if (c.nulls[row]) {
        rec.values.emplace_back(std::monostate{});
        continue;
      }
      const FieldType type = Field(f).type;
      switch (ValueKindOf(type)) {
        case ValueKind::Integer:
          rec.values.emplace_back(c.storage == Storage::Int64 ? c.i64[row]
                                                              : static_cast<int64_t>(c.i32[row]));
          break;
        case ValueKind::Boolean:
          rec.values.emplace_back(c.b[row] != 0);
          break;
        case ValueKind::Float:
          rec.values.emplace_back(c.storage == Storage::Int64 ? static_cast<double>(c.i64[row])
                                                              : c.f64[row]);
          break;
        case ValueKind::String: {
          const std::string_view t = ArenaText(c, row);
          rec.values.emplace_back(c.storage == Storage::Text ? ToCp1250(t) : std::string(t));
          break;
        }
      }
    }
    stream.records.push_back(std::move(rec));
  }
  return stream;
}

}  // namespace mirvo::tables

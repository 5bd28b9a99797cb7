// MemTable <-> the table stream: the load and save rules of table files and server answers.
#include <cmath>
#include <limits>

#include "tables/memtable.h"
#include "text/cp1250.h"
#include "text/numbers.h"

namespace mirvo::tables {
namespace {

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string ToUtf8(std::string_view cp1250) {
  return IsAscii(cp1250) ? std::string(cp1250) : text::Cp1250ToUtf8(cp1250);
}

std::string ToCp1250(std::string_view utf8) {
  return IsAscii(utf8) ? std::string(utf8) : text::Utf8ToCp1250(utf8);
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

Status MemTable::LoadFromStream(const TableStream& stream) {
  for (MemTableCursor* c : cursors_) c->Cancel();
  BeginUpdate();
  ResetStorage();  // a failed load leaves the table empty
  pending_reset_ = true;
  auto fail = [&](std::string message) {
    ResetStorage();
    EndUpdate();
    return Status::Error(std::move(message));
  };

  if (!stream.fields.empty()) {
    std::vector<FieldDef> defs;
    defs.reserve(stream.fields.size());
    for (const StreamFieldDef& sf : stream.fields) {
      const auto type = FieldTypeFromName(sf.type_name);
      if (!type || StorageOf(*type) == Storage::None) {
        return fail("Unknown field type (" + ToUtf8(sf.type_name) + ")");
      }
      FieldDef def;
      def.name = ToUtf8(sf.name);
      def.type = *type;
      def.size = sf.size;
      def.label = ToUtf8(sf.label);
      def.edit_mask = ToUtf8(sf.edit_mask);
      def.display_width = sf.display_width;
      def.required = sf.required;
      def.read_only = sf.read_only;
      def.kind = KindFromName(sf.kind);
      def.default_expression = ToUtf8(sf.default_expression);
      defs.push_back(std::move(def));
    }
    const std::vector<FieldDef> old_fields = fields_;
    fields_.clear();
    field_lookup_.clear();
    if (auto s = AddFields(std::move(defs)); !s) {
      // Keep the table usable with the fields it had.
      fields_.clear();
      (void)AddFields(old_fields);
      return fail(s.message());
    }
  }
  if (!stream.indexes.empty()) {
    std::vector<IndexDef> defs;
    for (const StreamIndexDef& si : stream.indexes) {
      defs.push_back(IndexDef{ToUtf8(si.name), ToUtf8(si.fields), ToUtf8(si.display_name),
                              si.descending, si.case_insensitive, si.not_maintained, si.unique});
    }
    index_defs_ = std::move(defs);
  }

  // Stream field i goes to data field i; a stream field beyond the table's is skipped.
  std::vector<int> targets;
  for (int f = 0; f < FieldCount(); ++f) {
    if (Field(f).kind == FieldKind::Data) targets.push_back(f);
  }
  const size_t mapped = std::min(targets.size(), stream.type_numbers.size());
  if (mapped == 0) return fail("Couldnt determine field count for load.");

  // Size the columns from the record count at once (every cell null), and reserve each text
  // arena for the bytes it will hold, so that filling allocates nothing per value.
  const size_t records = stream.records.size();
  if (records >= std::numeric_limits<uint32_t>::max()) return fail("Tabulka je příliš velká.");
  const auto count = static_cast<uint32_t>(records);
  for (Column& c : columns_) {
    c.nulls.assign(count, true);
    switch (c.storage) {
      case Storage::Int32:
        c.i32.assign(count, 0);
        break;
      case Storage::Int64:
        c.i64.assign(count, 0);
        break;
      case Storage::Double:
        c.f64.assign(count, 0);
        break;
      case Storage::Bool:
        c.b.assign(count, 0);
        break;
      case Storage::Text:
      case Storage::Bytes:
        c.text.assign(count, 0);
        break;
      case Storage::None:
        break;
    }
  }
  row_ids_.resize(count);
  for (uint32_t& id : row_ids_) {
    id = next_row_id_++;
    if (next_row_id_ == 0) next_row_id_ = 1;
  }
  row_count_ = count;
  visible_pos_valid_ = false;

  struct Target {
    Column* column;
    Storage storage;
    FieldType type;
    bool currency;
    bool date_time;
    bool auto_inc;
    const std::string* name;
  };
  std::vector<Target> plan;
  for (size_t i = 0; i < mapped; ++i) {
    const FieldDef& def = fields_[static_cast<size_t>(targets[i])];
    Column& c = columns_[static_cast<size_t>(targets[i])];
    plan.push_back(Target{&c, c.storage, def.type,
                          def.type == FieldType::Currency || def.type == FieldType::BCD,
                          IsDateTimeType(def.type), def.type == FieldType::AutoInc, &def.name});
  }
  // One pass over the records in their order (they sit apart in memory) for every arena's size.
  std::vector<size_t> arena_bytes(mapped, 1);
  for (const StreamRecord& rec : stream.records) {
    const size_t n = std::min(mapped, rec.values.size());
    for (size_t i = 0; i < n; ++i) {
      if (const auto* s = std::get_if<std::string>(&rec.values[i])) arena_bytes[i] += s->size() + 3;
    }
  }
  for (size_t i = 0; i < mapped; ++i) {
    Column& c = *plan[i].column;
    if (c.storage != Storage::Text && c.storage != Storage::Bytes) continue;
    c.arena.reserve(std::min<size_t>(arena_bytes[i], std::numeric_limits<uint32_t>::max()));
  }

  std::string converted;
  for (uint32_t row = 0; row < count; ++row) {
    const StreamRecord& rec = stream.records[row];
    const size_t n = std::min(mapped, rec.values.size());
    for (size_t i = 0; i < n; ++i) {
      const StreamValue& v = rec.values[i];
      if (std::holds_alternative<std::monostate>(v)) continue;  // stays null
      const Target& target = plan[i];
      Column& c = *target.column;
      switch (target.storage) {
        case Storage::Text:
        case Storage::Bytes: {
          std::string_view bytes;
          if (const auto* s = std::get_if<std::string>(&v)) {
            if (target.storage == Storage::Text && !IsAscii(*s)) {
              const Cp1250Utf8Table& table = Utf8Table();
              converted.clear();
              converted.reserve(s->size() * 3);
              for (const char ch : *s) {
                const auto b = static_cast<uint8_t>(ch);
                converted.append(table.bytes[b], table.length[b]);
              }
              bytes = converted;
            } else {
              bytes = *s;
            }
          } else {
            const auto* d = std::get_if<double>(&v);
            converted = d != nullptr ? text::FormatNumber(*d)
                                     : ValueToText(std::holds_alternative<bool>(v)
                                                       ? Value{std::get<bool>(v)}
                                                       : Value{std::get<int64_t>(v)},
                                                   FieldType::Unknown);
            bytes = converted;
          }
          if (c.arena.size() + bytes.size() + 5 > std::numeric_limits<uint32_t>::max()) {
            return fail("Tabulka je příliš velká.");
          }
          SetArenaText(c, row, bytes);
          c.nulls[row] = false;
          break;
        }
        case Storage::Double: {
          double d = 0;
          if (const auto* x = std::get_if<double>(&v)) {
            d = *x;
          } else if (const auto* num = std::get_if<int64_t>(&v)) {
            d = static_cast<double>(*num);
          } else if (const auto* b = std::get_if<bool>(&v)) {
            d = *b ? 1 : 0;
          } else {
            const auto parsed = text::ParseNumber(ToUtf8(std::get<std::string>(v)));
            if (!parsed) continue;
            d = *parsed;
          }
          if (target.currency) {
            // Amounts are whole ten-thousandths.
            if (std::isfinite(d) && std::fabs(d) < 9e14) {
              d = static_cast<double>(std::llround(d * 10000.0)) / 10000.0;
            }
          } else if (target.date_time && d == 0) {
            continue;  // a date-time of 0 is no date: null
          }
          c.f64[row] = d;
          c.nulls[row] = false;
          break;
        }
        case Storage::Int32:
        case Storage::Int64: {
          int64_t num = 0;
          if (const auto* x = std::get_if<int64_t>(&v)) {
            num = *x;
          } else if (const auto* d = std::get_if<double>(&v)) {
            if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) continue;
            num = std::llround(*d);
          } else if (const auto* b = std::get_if<bool>(&v)) {
            num = *b ? 1 : 0;
          } else {
            const auto parsed = text::ParseInteger(std::get<std::string>(v));
            if (!parsed) continue;
            num = *parsed;
          }
          if (target.storage == Storage::Int32) {
            if (num < std::numeric_limits<int32_t>::min() ||
                num > std::numeric_limits<int32_t>::max()) {
              continue;
            }
            c.i32[row] = static_cast<int32_t>(num);
          } else {
            c.i64[row] = num;
          }
          c.nulls[row] = false;
          if (target.auto_inc && num >= next_autoinc_) next_autoinc_ = num + 1;
          break;
        }
        case Storage::Bool: {
          bool b = false;
          if (const auto* x = std::get_if<bool>(&v)) {
            b = *x;
          } else if (const auto* num = std::get_if<int64_t>(&v)) {
            b = *num != 0;
          } else if (const auto* d = std::get_if<double>(&v)) {
            b = *d != 0;
          } else {
            auto parsed = ConvertForField(Value{ToUtf8(std::get<std::string>(v))},
                                          FieldType::Boolean, *target.name);
            if (!parsed || IsNullValue(*parsed)) continue;
            b = std::get<bool>(*parsed);
          }
          c.b[row] = b ? 1 : 0;
          c.nulls[row] = false;
          break;
        }
        case Storage::None:
          break;
      }
    }
  }

  // A current index that the new definitions no longer have gives way to the natural order;
  // one that is still there (or a plain sort) is looked up again in the new fields.
  if (!index_name_.empty()) {
    const IndexDef* current = nullptr;
    for (const IndexDef& def : index_defs_) {
      if (def.name == index_name_) current = &def;
    }
    if (current == nullptr) {
      index_name_.clear();
      sort_.reset();
    } else {
      sort_source_ = SortSource{current->fields, current->descending, current->case_insensitive};
    }
  }
  ResolveSortAgain();
  // Ordered and filtered now, also inside a caller's batch; the Reset waits for the batch.
  RebuildAll();
  for (MemTableCursor* c : cursors_) c->First();
  EndUpdate();
  return Status::Ok();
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
    sf.name = ToCp1250(def.name);
    sf.type_name = std::string(FieldTypeName(def.type));
    sf.size = def.size;
    sf.label = ToCp1250(def.label);
    sf.edit_mask = ToCp1250(def.edit_mask);
    sf.display_width = def.display_width;
    sf.required = def.required;
    sf.read_only = def.read_only;
    sf.kind = "Data";
    sf.default_expression = ToCp1250(def.default_expression);
    stream.fields.push_back(std::move(sf));
    stream.type_numbers.push_back(static_cast<int32_t>(def.type));
  }
  for (const IndexDef& def : index_defs_) {
    stream.indexes.push_back(StreamIndexDef{ToCp1250(def.name), ToCp1250(def.fields),
                                            ToCp1250(def.display_name), def.descending,
                                            def.case_insensitive, def.not_maintained, def.unique});
  }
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

// Reader and writer of the table stream. The reader trusts nothing in the bytes: every tag is
// checked, every length and count is compared with what is really left before anything is
// allocated, and every failure ends in an error message instead of a crash.
#include "tables/table_stream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace mirvo::tables {

namespace {

constexpr std::string_view kSignature = "TPF0";

// Value tags of the stream.
constexpr uint8_t kListEnd = 0x00;
constexpr uint8_t kListBegin = 0x01;
constexpr uint8_t kInt8 = 0x02;
constexpr uint8_t kInt16 = 0x03;
constexpr uint8_t kInt32 = 0x04;
constexpr uint8_t kExtended = 0x05;
constexpr uint8_t kShortString = 0x06;
constexpr uint8_t kFalse = 0x08;
constexpr uint8_t kTrue = 0x09;
constexpr uint8_t kLongString = 0x0C;

// The versions whose layouts differ, and the range this reader understands.
constexpr int32_t kOldestVersion = 100;
constexpr int32_t kIndexesFrom = 200;
constexpr int32_t kStatusFrom = 230;
constexpr int32_t kNullFlagsFrom = 249;
constexpr int32_t kKindFrom = 250;
constexpr int32_t kDefaultExpressionFrom = 251;
constexpr int32_t kNewestVersion = 251;

constexpr std::string_view kTypeNames[kFieldTypeCount] = {
    "Unknown",    "String",     "SmallInt", "Integer",     "Word",      "Boolean",
    "Float",      "Currency",   "BCD",      "Date",        "Time",      "DateTime",
    "Bytes",      "VarBytes",   "AutoInc",  "Blob",        "Memo",      "Graphic",
    "FmtMemo",    "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor",    "FixedChar",
    "WideString", "LargeInt",   "ADT",      "Array",       "Reference", "DataSet",
    "OraBlob",    "OraClob",    "Variant",  "Interface",   "Dispatch",  "Guid"};

class StreamReader {
 public:
  explicit StreamReader(std::string_view data) : data_(data) {}

  size_t Remaining() const { return data_.size() - pos_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  bool Fail(std::string_view what) {
    if (error_.empty()) {
      error_ = "Tabulka je poškozena: ";
      error_ += what;
      error_ += " (bajt " + std::to_string(pos_) + ").";
    }
    return false;
  }

  bool Signature() {
    if (data_.substr(0, kSignature.size()) != kSignature) return Fail("chybí podpis TPF0");
    pos_ = kSignature.size();
    return true;
  }

  bool Peek(uint8_t& tag) {
    if (Remaining() == 0) return Fail("neočekávaný konec dat");
    tag = static_cast<uint8_t>(data_[pos_]);
    return true;
  }

  bool Tag(uint8_t& tag) {
    if (!Peek(tag)) return false;
    ++pos_;
    return true;
  }

  bool Expect(uint8_t wanted, std::string_view what) {
    uint8_t tag = 0;
    if (!Peek(tag)) return false;
    if (tag != wanted) return Fail(what);
    ++pos_;
    return true;
  }
  bool ListBegin() { return Expect(kListBegin, "očekáván začátek seznamu"); }
  bool ListEnd() { return Expect(kListEnd, "očekáván konec seznamu"); }

  // True and consumes the byte when the current list ends here; false otherwise (check failed()).
  bool AtListEnd() {
    uint8_t tag = 0;
    if (!Peek(tag)) return false;
    if (tag != kListEnd) return false;
    ++pos_;
    return true;
  }

  // Little-endian unsigned value of `width` bytes.
  bool Raw(size_t width, uint64_t& out) {
    if (Remaining() < width) return Fail("neočekávaný konec dat");
    out = 0;
    for (size_t i = 0; i < width; ++i)
      out |= uint64_t{static_cast<uint8_t>(data_[pos_ + i])} << (8 * i);
    pos_ += width;
    return true;
  }

  // The integer that follows a tag already consumed; false when the tag is not an integer tag.
  bool IntegerAfterTag(uint8_t tag, int32_t& out) {
    uint64_t raw = 0;
    switch (tag) {
      case kInt8:
        if (!Raw(1, raw)) return false;
        out = static_cast<int8_t>(static_cast<uint8_t>(raw));
        return true;
      case kInt16:
        if (!Raw(2, raw)) return false;
        out = static_cast<int16_t>(static_cast<uint16_t>(raw));
        return true;
      case kInt32:
        if (!Raw(4, raw)) return false;
        out = static_cast<int32_t>(static_cast<uint32_t>(raw));
        return true;
      default:
        return false;
    }
  }

  bool Integer(int32_t& out) {
    uint8_t tag = 0;
    if (!Tag(tag)) return false;
    if (IntegerAfterTag(tag, out)) return true;
    if (failed()) return false;
    --pos_;
    return Fail("očekáváno celé číslo");
  }

  // The float form, or any integer form standing for a whole number.
  bool Float(double& out) {
    uint8_t tag = 0;
    if (!Tag(tag)) return false;
    if (tag == kExtended) {
      if (Remaining() < 10) return Fail("neočekávaný konec dat");
      out = ExtendedToDouble(reinterpret_cast<const uint8_t*>(data_.data() + pos_));
      pos_ += 10;
      return true;
    }
    int32_t whole = 0;
    if (IntegerAfterTag(tag, whole)) {
      out = whole;
      return true;
    }
    if (failed()) return false;
    --pos_;
    return Fail("očekáváno číslo");
  }

  // The bytes of a string value, viewed in place.
  bool StringView(std::string_view& out) {
    uint8_t tag = 0;
    if (!Tag(tag)) return false;
    uint64_t length = 0;
    if (tag == kShortString) {
      if (!Raw(1, length)) return false;
    } else if (tag == kLongString) {
      if (!Raw(4, length)) return false;
      if (length > uint64_t{std::numeric_limits<int32_t>::max()}) {
        pos_ -= 5;
        return Fail("záporná délka textu");
      }
    } else {
      --pos_;
      return Fail("očekáván text");
    }
    // The length is checked against the bytes really there before anything is used.
    if (length > Remaining()) return Fail("délka textu přesahuje data");
    out = data_.substr(pos_, static_cast<size_t>(length));
    pos_ += static_cast<size_t>(length);
    return true;
  }

  bool String(std::string& out) {
    std::string_view view;
    if (!StringView(view)) return false;
    out.assign(view);
    return true;
  }

  bool Boolean(bool& out) {
    uint8_t tag = 0;
    if (!Tag(tag)) return false;
    if (tag == kTrue || tag == kFalse) {
      out = tag == kTrue;
      return true;
    }
    --pos_;
    return Fail("očekávána logická hodnota");
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
  std::string error_;
};

bool ReadFieldDef(StreamReader& in, int32_t version, StreamFieldDef& def) {
  if (!in.String(def.name) || !in.String(def.type_name) || !in.Integer(def.size) ||
      !in.String(def.label) || !in.String(def.edit_mask) || !in.Integer(def.display_width) ||
      !in.Boolean(def.required) || !in.Boolean(def.read_only))
    return false;
  if (version >= kKindFrom && !in.String(def.kind)) return false;
  if (version >= kDefaultExpressionFrom && !in.String(def.default_expression)) return false;
  return true;
}

bool ReadIndexDef(StreamReader& in, StreamIndexDef& def) {
  return in.String(def.name) && in.String(def.fields) && in.String(def.display_name) &&
         in.Boolean(def.descending) && in.Boolean(def.case_insensitive) &&
         in.Boolean(def.not_maintained) && in.Boolean(def.unique);
}

bool ReadValue(StreamReader& in, ValueKind kind, StreamValueView& value) {
  switch (kind) {
    case ValueKind::Integer: {
      int32_t v = 0;
      if (!in.Integer(v)) return false;
      value.kind = StreamValueView::Kind::Integer;
      value.integer = v;
      return true;
    }
    case ValueKind::Boolean:
      value.kind = StreamValueView::Kind::Boolean;
      return in.Boolean(value.boolean);
    case ValueKind::Float:
      value.kind = StreamValueView::Kind::Float;
      return in.Float(value.number);
    case ValueKind::String:
      value.kind = StreamValueView::Kind::String;
      return in.StringView(value.text);
  }
  return false;
}

// A visitor that stops must say why; one that does not still ends the reading as a failure.
Status Stopped(const TableStreamVisitor& visitor) {
  Status reason = visitor.StopReason();
  if (reason.ok()) return Status::Error("Čtení tabulky bylo přerušeno.");
  return reason;
}

Status Failure(const StreamReader& in) {
  return Status::Error(in.error());
}

// The version number; the oldest streams have none and go straight on to the field definitions.
Status ReadVersion(StreamReader& in, TableStreamHeader& header) {
  uint8_t tag = 0;
  if (!in.Peek(tag)) return Failure(in);
  if (tag == kListBegin) {
    header.version = kOldestVersion;
    header.version_written = false;
    return Status::Ok();
  }
  if (!in.Integer(header.version)) return Failure(in);
  if (header.version < kOldestVersion || header.version > kNewestVersion)
    return Status::Error("Nepodporovaná verze tabulky (" + std::to_string(header.version) + ").");
  return Status::Ok();
}

// A list of field or index definitions, each read by `read`.
template <class Def, class Read>
bool ReadDefinitions(StreamReader& in, std::vector<Def>& out, Read read) {
  if (!in.ListBegin()) return false;
  while (!in.AtListEnd()) {
    if (in.failed()) return false;
    Def def;
    if (!read(in, def)) return false;
    out.push_back(std::move(def));
  }
  return true;
}

// The data-type header: one type number per value of a record, and the kind each is read as.
bool ReadTypeNumbers(StreamReader& in, TableStreamHeader& header, std::vector<ValueKind>& kinds) {
  if (!in.ListBegin()) return false;
  int32_t count = 0;
  if (!in.Integer(count)) return false;
  // Every type number takes at least two bytes.
  if (count < 0 || static_cast<size_t>(count) > in.Remaining() / 2) {
    return in.Fail("neplatný počet polí");
  }
  header.type_numbers.reserve(static_cast<size_t>(count));
  kinds.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t type = 0;
    if (!in.Integer(type)) return false;
    if (type < 0 || type >= kFieldTypeCount) {
      return in.Fail("neznámé číslo datového typu " + std::to_string(type));
    }
    header.type_numbers.push_back(type);
    kinds.push_back(ValueKindOf(static_cast<FieldType>(type)));
  }
  return in.ListEnd();
}

// The records, each handed to the visitor value by value as it is read.
Status ReadRecords(StreamReader& in, int32_t version, const std::vector<ValueKind>& kinds,
                   TableStreamVisitor& visitor) {
  const bool has_status = version >= kStatusFrom;
  const bool has_null_flags = version >= kNullFlagsFrom;
  if (!in.ListBegin()) return Failure(in);
  while (!in.AtListEnd()) {
    if (in.failed()) return Failure(in);
    const size_t bytes_left = in.Remaining();
    if (!in.ListBegin()) return Failure(in);
    int32_t status = 0;
    if (has_status && !in.Integer(status)) return Failure(in);
    if (!visitor.OnRecordBegin(status, bytes_left)) return Stopped(visitor);
    for (size_t i = 0; i < kinds.size(); ++i) {
      bool is_null = false;
      if (has_null_flags && !in.Boolean(is_null)) return Failure(in);
      StreamValueView value;
      if (!is_null && !ReadValue(in, kinds[i], value)) return Failure(in);
      if (!visitor.OnValue(i, value)) return Stopped(visitor);
    }
    if (!in.ListEnd()) return Failure(in);
    if (!visitor.OnRecordEnd()) return Stopped(visitor);
  }
  // Bytes after the final list-end carry nothing; they are ignored, as they always were.
  return Status::Ok();
}

// The one parser: everything is checked as it is read, and each piece goes to the visitor at
// once. Returns the parse error, or the visitor's reason when it stopped.
Status ParseStream(StreamReader& in, TableStreamVisitor& visitor) {
  TableStreamHeader header;
  if (!in.Signature()) return Failure(in);
  if (auto s = ReadVersion(in, header); !s) return s;
  const int32_t version = header.version;
  const auto read_field = [version](StreamReader& r, StreamFieldDef& def) {
    return ReadFieldDef(r, version, def);
  };
  if (!ReadDefinitions(in, header.fields, read_field)) return Failure(in);
  if (version >= kIndexesFrom && !ReadDefinitions(in, header.indexes, ReadIndexDef)) {
    return Failure(in);
  }
  std::vector<ValueKind> kinds;
  if (!ReadTypeNumbers(in, header, kinds)) return Failure(in);
  if (!visitor.OnHeader(header)) return Stopped(visitor);
  return ReadRecords(in, version, kinds, visitor);
}

// Collects the whole stream for ReadTableStream(bytes).
class StreamCollector final : public TableStreamVisitor {
 public:
  explicit StreamCollector(TableStream& stream) : stream_(stream) {}

  bool OnHeader(const TableStreamHeader& header) override {
    static_cast<TableStreamHeader&>(stream_) = header;
    return true;
  }
  bool OnRecordBegin(int32_t status, size_t bytes_left) override {
    StreamRecord& record = stream_.records.emplace_back();
    record.status = status;
    // Every value takes at least one byte, so the bytes left bound the reservation.
    record.values.reserve(std::min(stream_.type_numbers.size(), bytes_left));
    return true;
  }
  bool OnValue(size_t /*field*/, const StreamValueView& value) override {
    std::vector<StreamValue>& values = stream_.records.back().values;
    switch (value.kind) {
      case StreamValueView::Kind::Null:
        values.emplace_back(std::monostate{});
        break;
      case StreamValueView::Kind::Integer:
        values.emplace_back(value.integer);
        break;
      case StreamValueView::Kind::Boolean:
        values.emplace_back(value.boolean);
        break;
      case StreamValueView::Kind::Float:
        values.emplace_back(value.number);
        break;
      case StreamValueView::Kind::String:
        values.emplace_back(std::in_place_type<std::string>, value.text);
        break;
    }
    return true;
  }
  bool OnRecordEnd() override { return true; }
  Status StopReason() const override { return Status::Ok(); }  // never stops

 private:
  TableStream& stream_;
};

// Writer ---------------------------------------------------------------------------------------

void PutRaw(std::string& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutTag(std::string& out, uint8_t tag) {
  out.push_back(static_cast<char>(tag));
}

void PutInteger(std::string& out, int32_t value) {
  if (value >= -128 && value <= 127) {
    PutTag(out, kInt8);
    PutRaw(out, static_cast<uint8_t>(static_cast<int8_t>(value)), 1);
  } else if (value >= -32768 && value <= 32767) {
    PutTag(out, kInt16);
    PutRaw(out, static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
  } else {
    PutTag(out, kInt32);
    PutRaw(out, static_cast<uint32_t>(value), 4);
  }
}

void PutString(std::string& out, std::string_view text) {
  if (text.size() <= 255) {
    PutTag(out, kShortString);
    PutRaw(out, text.size(), 1);
  } else {
    PutTag(out, kLongString);
    PutRaw(out, text.size(), 4);
  }
  out.append(text);
}

void PutBoolean(std::string& out, bool value) {
  PutTag(out, value ? kTrue : kFalse);
}

void PutFloat(std::string& out, double value) {
  PutTag(out, kExtended);
  const auto bytes = DoubleToExtended(value);
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

int32_t SaturateToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t DoubleToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::llround(value));
}

// Writes `value` in the form that the field type asks for. A value held in another alternative
// is converted, and a null where the version has no null flag becomes the type's empty value, so
// that the stream always parses.
void PutValue(std::string& out, FieldType type, const StreamValue& value) {
  switch (ValueKindOf(type)) {
    case ValueKind::Integer: {
      int32_t v = 0;
      if (const auto* i = std::get_if<int64_t>(&value))
        v = SaturateToInt32(*i);
      else if (const auto* d = std::get_if<double>(&value))
        v = DoubleToInt32(*d);
      else if (const auto* b = std::get_if<bool>(&value))
        v = *b ? 1 : 0;
      PutInteger(out, v);
      return;
    }
    case ValueKind::Boolean: {
      bool v = false;
      if (const auto* b = std::get_if<bool>(&value))
        v = *b;
      else if (const auto* i = std::get_if<int64_t>(&value))
        v = *i != 0;
      else if (const auto* d = std::get_if<double>(&value))
        v = *d != 0;
      PutBoolean(out, v);
      return;
    }
    case ValueKind::Float: {
      double v = 0;
      if (const auto* d = std::get_if<double>(&value))
        v = *d;
      else if (const auto* i = std::get_if<int64_t>(&value))
        v = static_cast<double>(*i);
      else if (const auto* b = std::get_if<bool>(&value))
        v = *b ? 1 : 0;
      PutFloat(out, v);
      return;
    }
    case ValueKind::String: {
      const auto* s = std::get_if<std::string>(&value);
      PutString(out, s != nullptr ? std::string_view(*s) : std::string_view());
      return;
    }
  }
}

}  // namespace

std::string_view FieldTypeName(FieldType type) {
  const auto n = static_cast<int32_t>(type);
  if (n < 0 || n >= kFieldTypeCount) return {};
  return kTypeNames[n];
}

std::optional<FieldType> FieldTypeFromName(std::string_view name) {
  for (int32_t n = 0; n < kFieldTypeCount; ++n)
    if (kTypeNames[n] == name) return static_cast<FieldType>(n);
  return std::nullopt;
}

ValueKind ValueKindOf(FieldType type) {
  switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
      return ValueKind::Integer;
    case FieldType::Boolean:
      return ValueKind::Boolean;
    case FieldType::Float:
    case FieldType::LargeInt:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
      return ValueKind::Float;
    default:
      return ValueKind::String;
  }
}

Status ReadTableStream(std::string_view bytes, TableStreamVisitor& visitor) {
  StreamReader in(bytes);
  return ParseStream(in, visitor);
}

Result<TableStream> ReadTableStream(std::string_view bytes) {
  TableStream stream;
  StreamCollector collector(stream);
  if (auto s = ReadTableStream(bytes, collector); !s) return s;
  return stream;
}

Status VisitTableStream(const TableStream& stream, TableStreamVisitor& visitor) {
  if (!visitor.OnHeader(stream)) return Stopped(visitor);
  const size_t count = stream.type_numbers.size();
  for (const StreamRecord& record : stream.records) {
    if (!visitor.OnRecordBegin(record.status, 0)) return Stopped(visitor);
    for (size_t i = 0; i < count; ++i) {
      StreamValueView view;
      if (i < record.values.size()) {
        const StreamValue& v = record.values[i];
        if (const auto* n = std::get_if<int64_t>(&v)) {
          view.kind = StreamValueView::Kind::Integer;
          view.integer = *n;
        } else if (const auto* b = std::get_if<bool>(&v)) {
          view.kind = StreamValueView::Kind::Boolean;
          view.boolean = *b;
        } else if (const auto* d = std::get_if<double>(&v)) {
          view.kind = StreamValueView::Kind::Float;
          view.number = *d;
        } else if (const auto* t = std::get_if<std::string>(&v)) {
          view.kind = StreamValueView::Kind::String;
          view.text = *t;
        }
      }
      if (!visitor.OnValue(i, view)) return Stopped(visitor);
    }
    if (!visitor.OnRecordEnd()) return Stopped(visitor);
  }
  return Status::Ok();
}

std::string WriteTableStream(const TableStream& stream) {
  const int32_t version = stream.version;
  std::string out(kSignature);
  // Only a version-100 stream may go without its number; any other version must be stated or a
  // reader would take the stream for version 100.
  if (stream.version_written || version != kOldestVersion) PutInteger(out, version);

  PutTag(out, kListBegin);
  for (const auto& def : stream.fields) {
    PutString(out, def.name);
    PutString(out, def.type_name);
    PutInteger(out, def.size);
    PutString(out, def.label);
    PutString(out, def.edit_mask);
    PutInteger(out, def.display_width);
    PutBoolean(out, def.required);
    PutBoolean(out, def.read_only);
    if (version >= kKindFrom) PutString(out, def.kind);
    if (version >= kDefaultExpressionFrom) PutString(out, def.default_expression);
  }
  PutTag(out, kListEnd);

  if (version >= kIndexesFrom) {
    PutTag(out, kListBegin);
    for (const auto& def : stream.indexes) {
      PutString(out, def.name);
      PutString(out, def.fields);
      PutString(out, def.display_name);
      PutBoolean(out, def.descending);
      PutBoolean(out, def.case_insensitive);
      PutBoolean(out, def.not_maintained);
      PutBoolean(out, def.unique);
    }
    PutTag(out, kListEnd);
  }

  PutTag(out, kListBegin);
  PutInteger(out, static_cast<int32_t>(stream.type_numbers.size()));
  for (int32_t type : stream.type_numbers) PutInteger(out, type);
  PutTag(out, kListEnd);

  PutTag(out, kListBegin);
  const StreamValue null_value;
  for (const auto& record : stream.records) {
    PutTag(out, kListBegin);
    if (version >= kStatusFrom) PutInteger(out, record.status);
    for (size_t i = 0; i < stream.type_numbers.size(); ++i) {
      // A record shorter than the header is padded with nulls.
      const StreamValue& value = i < record.values.size() ? record.values[i] : null_value;
      const bool is_null = std::holds_alternative<std::monostate>(value);
      if (version >= kNullFlagsFrom) {
        PutBoolean(out, is_null);
        if (is_null) continue;
      }
      PutValue(out, static_cast<FieldType>(stream.type_numbers[i]), value);
    }
    PutTag(out, kListEnd);
  }
  PutTag(out, kListEnd);
  return out;
}

// 80-bit extended: 64-bit significand with an explicit integer bit (bytes 0-7, little-endian),
// then 15-bit exponent biased by 16383 and the sign in the top bit (bytes 8-9).

std::array<uint8_t, 10> DoubleToExtended(double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  const uint64_t sign = bits >> 63;
  const auto exponent = static_cast<int32_t>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);

  uint64_t mantissa = 0;
  int32_t ext_exponent = 0;
  if (exponent == 0x7FF) {
    // Infinity keeps only the integer bit; a NaN keeps its payload and quiet bit in place.
    ext_exponent = 0x7FFF;
    mantissa = (uint64_t{1} << 63) | (fraction << 11);
  } else if (exponent == 0) {
    if (fraction != 0) {
      // A subnormal double is a normal extended: shift its highest set bit to the integer bit.
      const int shift = std::countl_zero(fraction);
      mantissa = fraction << shift;
      ext_exponent = 16383 + 63 - 1074 - shift;
    }
  } else {
    mantissa = (uint64_t{1} << 63) | (fraction << 11);
    ext_exponent = exponent - 1023 + 16383;
  }

  std::array<uint8_t, 10> out{};
  for (size_t i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  const auto top = static_cast<uint16_t>((sign << 15) | static_cast<uint64_t>(ext_exponent));
  out[8] = static_cast<uint8_t>(top & 0xFF);
  out[9] = static_cast<uint8_t>(top >> 8);
  return out;
}

double ExtendedToDouble(const uint8_t bytes[10]) {
  uint64_t mantissa = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&mantissa, bytes, 8);  // one load: this runs for every float of a table
  } else {
    for (size_t i = 0; i < 8; ++i) mantissa |= uint64_t{bytes[i]} << (8 * i);
  }
  const auto top = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
  const uint64_t sign = uint64_t{top} >> 15;
  const int32_t exponent = top & 0x7FFF;
  const uint64_t sign_bit = sign << 63;
  constexpr uint64_t kFractionMask = (uint64_t{1} << 52) - 1;
  constexpr uint64_t kInfinity = uint64_t{0x7FF} << 52;

  if (exponent == 0x7FFF) {
    // Infinity when the fraction (everything below the integer bit) is zero, whatever the
    // integer bit says; otherwise a NaN that keeps as much of its payload as fits and stays a
    // NaN even when only low payload bits were set.
    const uint64_t fraction = mantissa & ~(uint64_t{1} << 63);
    if (fraction == 0) return std::bit_cast<double>(sign_bit | kInfinity);
    uint64_t payload = (fraction >> 11) & kFractionMask;
    if (payload == 0) payload = uint64_t{1} << 51;
    return std::bit_cast<double>(sign_bit | kInfinity | payload);
  }
  if (mantissa == 0) return std::bit_cast<double>(sign_bit);

  // The usual case, every value that was a double when it was written: a normal number whose
  // significand fits in 53 bits converts without rounding.
  if (exponent != 0 && (mantissa >> 63) != 0 && (mantissa & 0x7FF) == 0 &&
      exponent - 16383 >= -1022 && exponent - 16383 <= 1023) {
    const auto biased = static_cast<uint64_t>(exponent - 16383 + 1023);
    return std::bit_cast<double>(sign_bit | (biased << 52) | ((mantissa >> 11) & kFractionMask));
  }

  // The value is mantissa × 2^(e − 16383 − 63), with e = 1 for the denormal exponent 0. Unnormals
  // and pseudo-denormals (integer bit not matching the exponent) are taken by that value too.
  int32_t scale = (exponent == 0 ? 1 : exponent) - 16383 - 63;
  const int lead = std::countl_zero(mantissa);
  mantissa <<= lead;
  scale -= lead;
  int32_t unbiased = scale + 63;  // value = 1.fraction × 2^unbiased

  if (unbiased > 1023) return std::bit_cast<double>(sign_bit | kInfinity);

  if (unbiased >= -1022) {
    uint64_t kept = mantissa >> 11;  // 53 bits with the integer bit on top
    const uint64_t rest = mantissa & 0x7FF;
    constexpr uint64_t kHalf = 0x400;
    if (rest > kHalf || (rest == kHalf && (kept & 1) != 0)) ++kept;
    if (kept == (uint64_t{1} << 53)) {
      kept >>= 1;
      ++unbiased;
      if (unbiased > 1023) return std::bit_cast<double>(sign_bit | kInfinity);
    }
    const auto biased = static_cast<uint64_t>(unbiased + 1023);
    return std::bit_cast<double>(sign_bit | (biased << 52) | (kept & kFractionMask));
  }

  // Below the normal range: the result is a count of 2^-1074 steps, rounded half to even. A
  // carry into bit 52 gives the smallest normal, which the same bit pattern encodes.
  const int32_t shift = -scale - 1074;  // at least 12 here
  uint64_t steps = 0;
  if (shift < 64) {
    steps = mantissa >> shift;
    const uint64_t rest = mantissa & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (steps & 1) != 0)) ++steps;
  } else if (shift == 64) {
    // Between zero and one step: only more than half a step rounds up.
    steps = mantissa > (uint64_t{1} << 63) ? 1 : 0;
  }
  return std::bit_cast<double>(sign_bit | steps);
}

}  // namespace mirvo::tables

// One reader per Firebird column type, and the table that picks the reader and the stream field.
#include "supplier/firebird_columns.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace mirvo::supplier::firebird {
namespace {

using tables::FieldType;
using Value = Result<tables::StreamValue>;

// Firebird counts dates from 17.11.1858; the stream's date-time counts days from 30.12.1899.
constexpr int kStreamEpochInFirebirdDays = 15018;
constexpr double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;
// A blob larger than this is refused rather than loaded into one answer.
constexpr size_t kMaxBlobBytes = 64u << 20;

// The column's buffer holds the value in the machine's own layout, not necessarily aligned.
template <typename T>
T Load(const XSQLVAR& v) {
  T x;
  std::memcpy(&x, v.sqldata, sizeof x);
  return x;
}

double Pow10(int n) {
  double r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

Value ReadText(const XSQLVAR& v, const BlobSource&) {
  std::string s(v.sqldata, static_cast<size_t>(v.sqllen));
  // CHAR values come padded with blanks; binary ones are kept as they are.
  if (v.sqlsubtype != 1)
    while (!s.empty() && s.back() == ' ') s.pop_back();
  return tables::StreamValue(std::move(s));
}

Value ReadVarying(const XSQLVAR& v, const BlobSource&) {
  short len = Load<short>(v);
  if (len < 0 || len > v.sqllen) len = 0;
  return tables::StreamValue(std::string(v.sqldata + 2, static_cast<size_t>(len)));
}

// An integer, or for NUMERIC/DECIMAL (a negative scale) the number it stands for.
template <typename Int>
Value ReadInteger(const XSQLVAR& v, const BlobSource&) {
  const Int x = Load<Int>(v);
  if (v.sqlscale < 0) return tables::StreamValue(static_cast<double>(x) / Pow10(-v.sqlscale));
  return tables::StreamValue(static_cast<int64_t>(x));
}

Value ReadFloat(const XSQLVAR& v, const BlobSource&) {
  return tables::StreamValue(static_cast<double>(Load<float>(v)));
}

Value ReadDouble(const XSQLVAR& v, const BlobSource&) {
  return tables::StreamValue(Load<double>(v));
}

Value ReadDate(const XSQLVAR& v, const BlobSource&) {
  return tables::StreamValue(static_cast<double>(Load<ISC_DATE>(v) - kStreamEpochInFirebirdDays));
}

Value ReadTime(const XSQLVAR& v, const BlobSource&) {
  return tables::StreamValue(static_cast<double>(Load<ISC_TIME>(v)) / kTimeUnitsPerDay);
}

Value ReadTimestamp(const XSQLVAR& v, const BlobSource&) {
  const auto ts = Load<ISC_TIMESTAMP>(v);
  return tables::StreamValue(static_cast<double>(ts.timestamp_date - kStreamEpochInFirebirdDays) +
                             static_cast<double>(ts.timestamp_time) / kTimeUnitsPerDay);
}

Value ReadBoolean(const XSQLVAR& v, const BlobSource&) {
  return tables::StreamValue(Load<unsigned char>(v) != 0);
}

// Arrays and the like travel as null.
Value ReadNothing(const XSQLVAR&, const BlobSource&) {
  return tables::StreamValue(std::monostate{});
}

Value ReadBlob(const XSQLVAR& v, const BlobSource& source) {
  auto id = Load<ISC_QUAD>(v);
  ISC_STATUS_ARRAY status;
  isc_blob_handle blob = 0;
  if (isc_open_blob2(status, source.db, source.tr, &blob, &id, 0, nullptr))
    return Value::Error("Cannot open a blob: " + ErrorText(status, kUnknownError));
  std::string bytes;
  char segment[16384];
  while (true) {
    unsigned short got = 0;
    const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
    if (rc != 0 && rc != isc_segment) break;
    bytes.append(segment, got);
    if (bytes.size() > kMaxBlobBytes) {
      isc_close_blob(status, &blob);
      return Value::Error("A blob in the answer is larger than " +
                          std::to_string(kMaxBlobBytes >> 20) + " MiB.");
    }
  }
  const bool ended = status[1] == isc_segstr_eof;
  ISC_STATUS_ARRAY closing;
  isc_close_blob(closing, &blob);
  if (!ended) return Value::Error("Cannot read a blob: " + ErrorText(status, kUnknownError));
  return tables::StreamValue(std::move(bytes));
}

ColumnField TextField(const XSQLVAR& v) {
  return {FieldType::String, std::max<int32_t>(v.sqllen, 1)};
}

template <FieldType type>
ColumnField PlainField(const XSQLVAR&) {
  return {type, 0};
}

// NUMERIC and DECIMAL are integers with a scale: the stream holds the number they stand for.
template <FieldType type>
ColumnField IntegerField(const XSQLVAR& v) {
  return {v.sqlscale < 0 ? FieldType::Float : type, 0};
}

ColumnField BlobField(const XSQLVAR& v) {
  return {v.sqlsubtype == 1 ? FieldType::Memo : FieldType::Blob, 0};
}

ColumnField UnknownField(const XSQLVAR&) {
  return {FieldType::String, 1};
}

struct ColumnType {
  int sql_type;
  ColumnField (*field)(const XSQLVAR&);
  Value (*read)(const XSQLVAR&, const BlobSource&);
};

constexpr ColumnType kColumnTypes[] = {
    {SQL_TEXT, TextField, ReadText},
    {SQL_VARYING, TextField, ReadVarying},
    {SQL_SHORT, IntegerField<FieldType::SmallInt>, ReadInteger<int16_t>},
    {SQL_LONG, IntegerField<FieldType::Integer>, ReadInteger<int32_t>},
    {SQL_INT64, IntegerField<FieldType::LargeInt>, ReadInteger<int64_t>},
    {SQL_FLOAT, PlainField<FieldType::Float>, ReadFloat},
    {SQL_DOUBLE, PlainField<FieldType::Float>, ReadDouble},
    {SQL_D_FLOAT, PlainField<FieldType::Float>, ReadDouble},
    {SQL_TYPE_DATE, PlainField<FieldType::Date>, ReadDate},
    {SQL_TYPE_TIME, PlainField<FieldType::Time>, ReadTime},
    {SQL_TIMESTAMP, PlainField<FieldType::DateTime>, ReadTimestamp},
    {SQL_BLOB, BlobField, ReadBlob},
    {SQL_BOOLEAN, PlainField<FieldType::Boolean>, ReadBoolean},
};
constexpr ColumnType kUnknownColumnType = {0, UnknownField, ReadNothing};

const ColumnType& TypeOf(const XSQLVAR& v) {
  const int sql_type = v.sqltype & ~1;  // the lowest bit only says whether null is allowed
  for (const ColumnType& t : kColumnTypes)
    if (t.sql_type == sql_type) return t;
  return kUnknownColumnType;
}

}  // namespace

ColumnField FieldOf(const XSQLVAR& column) {
  return TypeOf(column).field(column);
}

Result<tables::StreamValue> ReadColumn(const XSQLVAR& column, const BlobSource& blobs) {
  if ((column.sqltype & 1) != 0 && *column.sqlind < 0) return tables::StreamValue(std::monostate{});
  return TypeOf(column).read(column, blobs);
}

}  // namespace mirvo::supplier::firebird

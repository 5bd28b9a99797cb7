// The binary stream form of a memory table, exactly as it is on the wire and inside table files:
// field and index definitions, the data-type header and the records. This is a faithful model of
// the stream, so that a file read and written again is the same byte for byte. Every string here
// holds the stream's own bytes (Windows-1250 text or raw blob bytes); the MemTable converts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text/result.h"

namespace mirvo::tables {

// Data types in the order of their numbers in the stream.
enum class FieldType : int32_t {
  Unknown = 0, String, SmallInt, Integer, Word, Boolean, Float, Currency, BCD, Date, Time,
  DateTime, Bytes, VarBytes, AutoInc, Blob, Memo, Graphic, FmtMemo, ParadoxOle, dBaseOle,
  TypedBinary, Cursor, FixedChar, WideString, LargeInt, ADT, Array, Reference, DataSet, OraBlob,
  OraClob, Variant, Interface, Dispatch, Guid
};
inline constexpr int32_t kFieldTypeCount = 36;

std::string_view FieldTypeName(FieldType type);
std::optional<FieldType> FieldTypeFromName(std::string_view name);  // exact spelling

// How a value of the type is encoded in a record.
enum class ValueKind { Integer, Boolean, Float, String };
ValueKind ValueKindOf(FieldType type);

struct StreamFieldDef {
  std::string name;
  std::string type_name;  // as written; may name a type the reader does not know
  int32_t size = 0;
  std::string label;
  std::string edit_mask;
  int32_t display_width = 0;
  bool required = false;
  bool read_only = false;
  std::string kind = "Data";       // written from version 250
  std::string default_expression;  // written from version 251
};

// An index definition (a MemTable keeps the same, as IndexDef, with UTF-8 texts).
struct StreamIndexDef {
  std::string name;
  std::string fields;  // names separated by ";"
  std::string display_name;
  bool descending = false;
  bool case_insensitive = false;
  bool not_maintained = false;
  bool unique = false;
};

// A record value: null, integer, boolean, float (as double), or string bytes.
using StreamValue = std::variant<std::monostate, int64_t, bool, double, std::string>;

struct StreamRecord {
  int32_t status = 0;  // written from version 230
  std::vector<StreamValue> values;
};

// Everything before the records.
struct TableStreamHeader {
  int32_t version = 251;
  // Streams of version 100 may carry no version number at all (list-begin follows the signature).
  bool version_written = true;
  std::vector<StreamFieldDef> fields;
  std::vector<StreamIndexDef> indexes;  // from version 200
  std::vector<int32_t> type_numbers;    // the data-type header
};

struct TableStream : TableStreamHeader {
  std::vector<StreamRecord> records;
};

// One record value as the streaming reader hands it over: no allocation, text points into the
// bytes being read (or into the TableStream being replayed) and is valid only during the call.
struct StreamValueView {
  enum class Kind : uint8_t { Null, Integer, Boolean, Float, String };
  Kind kind = Kind::Null;
  bool boolean = false;
  int64_t integer = 0;
  double number = 0;
  std::string_view text;  // the stream's bytes: Windows-1250 text or raw blob bytes
};

// Receives a stream piece by piece: the header once, then per record OnRecordBegin, one OnValue
// per header type in order, and OnRecordEnd. A call that returns false stops the reading, and
// the reader returns StopReason().
class TableStreamVisitor {
 public:
  virtual ~TableStreamVisitor() = default;
  virtual bool OnHeader(const TableStreamHeader& header) = 0;
  // `bytes_left`: the input from this record on (0 when replaying a parsed TableStream), so that
  // a visitor can size its storage from what it has seen so far.
  virtual bool OnRecordBegin(int32_t status, size_t bytes_left) = 0;
  virtual bool OnValue(size_t field, const StreamValueView& value) = 0;
  virtual bool OnRecordEnd() = 0;
  virtual Status StopReason() const = 0;
};

// Parses a stream; every length and count is checked against the bytes that are really there
// before anything is allocated. Versions 100 to 251. Values come out by the kind of their header
// type: integers for integer types, booleans, floats for float types (also when the stream used
// an integer form there) and the raw bytes for all others; a null flag that is set gives Null.
// Bytes after the final list-end are ignored. A malformed stream is reported when the reader
// reaches the fault, so a visitor may already have seen the records before it.
Status ReadTableStream(std::string_view bytes, TableStreamVisitor& visitor);

// The whole stream in memory, read through the visitor above: int64_t, bool, double or the bytes
// per value, std::monostate for null.
Result<TableStream> ReadTableStream(std::string_view bytes);

// Hands a parsed stream to a visitor as ReadTableStream would: one value per header type, each as
// the alternative it holds; a record shorter than the header gets nulls for the rest, values
// beyond the header are left out.
Status VisitTableStream(const TableStream& stream, TableStreamVisitor& visitor);

// Writes the stream in the layout of its `version`, integers in their smallest form, strings of
// up to 255 bytes in the short form. Each record gets exactly one value per header type (missing
// ones count as null); a value is converted to the form its type asks for, and a null where the
// version has no null flag is written as the type's empty value (0, false, "").
std::string WriteTableStream(const TableStream& stream);

// The 80-bit extended float of the stream, converted by hand (no long double).
std::array<uint8_t, 10> DoubleToExtended(double value);
double ExtendedToDouble(const uint8_t bytes[10]);

}  // namespace mirvo::tables

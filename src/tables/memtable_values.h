// Values of MemTable cells and the conversions between field types: how a field type is stored in
// its column, typed values passed in and out of the table, and the day-count dates of the data
// files ("d.M.yyyy", days since 30 December 1899 with the time as the fraction).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tables/table_stream.h"
#include "text/result.h"

namespace mirvo::tables {

// How a column keeps its values.
enum class Storage : uint8_t {
  None,    // a type the table cannot hold (and calculated fields, which keep nothing)
  Int32,   // SmallInt, Integer, Word, AutoInc
  Int64,   // LargeInt
  Double,  // Float, Currency, BCD, Date, Time, DateTime
  Bool,    // Boolean
  Text,    // String, FixedChar, WideString, Memo, FmtMemo, OraClob, Guid: UTF-8 inside the table
  Bytes,   // Bytes, VarBytes, Blob, Graphic, the OLE and typed binaries, OraBlob: raw bytes
};
Storage StorageOf(FieldType type);
bool IsDateTimeType(FieldType type);  // Date, Time, DateTime
bool IsNumericStorage(Storage storage);

// A cell value: null, integer, float (also dates as day counts), boolean, or text/bytes.
using Value = std::variant<std::monostate, int64_t, double, bool, std::string>;
inline bool IsNullValue(const Value& v) {
  return std::holds_alternative<std::monostate>(v);
}

// Converts a value to what a field of `type` stores (int64 for integer types, double for floats
// and dates, bool, string for text and bytes). Text is parsed with a decimal comma or point and
// dates as "d.M.yyyy[ H:mm[:ss]]". An error names the field when the value does not fit.
Result<Value> ConvertForField(const Value& value, FieldType type, std::string_view field_name);

// The text of a value the way the grid shows it without a display format: numbers with a
// decimal comma, booleans "True"/"False", dates "d.M.yyyy" (date-times with " H:mm:ss" when the
// time is not midnight), null as empty text.
std::string ValueToText(const Value& value, FieldType type);

// --- Dates ------------------------------------------------------------------------------------
// Day count of a calendar date (30.12.1899 is day 0); nullopt for an invalid date.
std::optional<double> EncodeDate(int year, int month, int day);
struct CivilDate {
  int year;
  int month;
  int day;
};
CivilDate DecodeDate(double days);
// "d.M.yyyy", "dd.MM.yyyy", optionally followed by " H:mm" or " H:mm:ss"; also a bare "H:mm[:ss]"
// (a time of day 0). Surrounding blanks are ignored.
std::optional<double> ParseDateTimeText(std::string_view text);
std::string FormatDate(double days);      // "d.M.yyyy"
std::string FormatTime(double days);      // "H:mm:ss"
std::string FormatDateTime(double days);  // date, and " H:mm:ss" when the time is not midnight

}  // namespace mirvo::tables

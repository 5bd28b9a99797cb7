// The JSON form of a table stream, for `mirvoctl table dump` and `table build`. It carries
// everything the stream holds, so that building the JSON of a dumped file gives the same stream
// bytes again.
//
//   {"version": 251,
//    "version_written": false,                      only when a version-100 stream has no number
//    "fields": [{"name", "type", "size", "label", "edit_mask", "display_width", "required",
//                "read_only", "kind", "default_expression"}, ...],
//    "indexes": [{"name", "fields", "display_name", "descending", "case_insensitive",
//                 "not_maintained", "unique"}, ...],
//    "type_numbers": [1, 3, ...],                   only when not the numbers of the field types
//    "records": [[value, ...], ...],                one value per type number
//    "record_status": [0, 2, ...]}                  only when a record has a status other than 0
//
// Values: null; integers; numbers for float, currency and date-time types (a date-time is its day
// count; doubles are written so that they read back exactly; "NaN", "Infinity" and "-Infinity"
// as strings, and "NaN:0x<16 hex digits>" for a NaN with other bits); true/false; text as UTF-8
// (Windows-1250 in the stream, converted losslessly); Base64 strings for the binary types Bytes,
// VarBytes, Blob, Graphic, ParadoxOle, dBaseOle, TypedBinary and OraBlob.
#pragma once

#include <string>
#include <string_view>

#include "tables/table_stream.h"
#include "text/result.h"

namespace mirvo::mirvoctl {

// True for the types whose values are raw bytes (written as Base64).
bool IsBinaryType(tables::FieldType type);

std::string TableStreamToJson(const tables::TableStream& stream);

// Checks everything: a value the stream's version cannot carry (a null before version 249, a
// status before 230, indexes before 200, a field kind before 250, a default expression before
// 251) is an error rather than silently lost.
Result<tables::TableStream> TableStreamFromJson(std::string_view json);

}  // namespace mirvo::mirvoctl

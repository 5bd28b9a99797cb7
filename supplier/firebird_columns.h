// How each Firebird column type reaches the table stream: the field it is declared as and how a
// fetched value becomes a stream value. One row of a table per SQL type decides both.
#pragma once

#include <cstdint>

#include "supplier/firebird_support.h"
#include "tables/table_stream.h"
#include "text/result.h"

namespace mirvo::supplier::firebird {

// What a blob column's reader needs to open the blob.
struct BlobSource {
  isc_db_handle* db;
  isc_tr_handle* tr;
};

// The stream's field type for a described column and, for text, its size.
struct ColumnField {
  tables::FieldType type = tables::FieldType::String;
  int32_t size = 0;
};
ColumnField FieldOf(const XSQLVAR& column);

// The fetched value of the column: null when its indicator says so; text as the database's
// Windows-1250 bytes. Fails only for a blob that cannot be read.
Result<tables::StreamValue> ReadColumn(const XSQLVAR& column, const BlobSource& blobs);

}  // namespace mirvo::supplier::firebird

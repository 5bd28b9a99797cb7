#include "tables/table_file.h"

#include "tables/table_stream.h"

namespace mirvo::tables {

Status LoadTableFromZipSecureFile(const securefile::SecureFiles& files,
                                  const std::filesystem::path& file, MemTable& table) {
  table.EmptyTable();
  auto bytes = files.LoadStreamFromZipSecureFile(file);
  if (!bytes) return bytes.status();
  // Parsed in place: the columns are filled straight from the container's buffer.
  return table.LoadFromStreamBytes(*bytes);
}

Status SaveTableToZipSecureFile(const securefile::SecureFiles& files, const MemTable& table,
                                const std::filesystem::path& file) {
  return files.SaveStreamToZipSecureFile(WriteTableStream(table.ToStream()), file);
}

}  // namespace mirvo::tables

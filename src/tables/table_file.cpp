#include "tables/table_file.h"

#include "tables/table_stream.h"

namespace mirvo::tables {

Status LoadTableFromZipSecureFile(const securefile::SecureFiles& files,
                                  const std::filesystem::path& file, MemTable& table) {
  table.EmptyTable();
  auto bytes = files.LoadStreamFromZipSecureFile(file);
  if (!bytes) return bytes.status();
  auto stream = ReadTableStream(*bytes);
  if (!stream) return stream.status();
  // The parsed stream holds a second copy of every value; give the container's bytes back first.
  std::string().swap(*bytes);
  return table.LoadFromStream(*stream);
}

Status SaveTableToZipSecureFile(const securefile::SecureFiles& files, const MemTable& table,
                                const std::filesystem::path& file) {
  return files.SaveStreamToZipSecureFile(WriteTableStream(table.ToStream()), file);
}

}  // namespace mirvo::tables

// Table files: a MemTable's stream form inside a compressed SecureFile (the price list, side
// tables, history and statistics files, and every table the program keeps for itself).
#pragma once

#include <filesystem>

#include "securefile/securefile.h"
#include "tables/memtable.h"
#include "text/result.h"

namespace mirvo::tables {

// Empties the table, then opens the container (digest, inflate), parses the stream and loads it.
// Any failure leaves the table empty and says why.
Status LoadTableFromZipSecureFile(const securefile::SecureFiles& files,
                                  const std::filesystem::path& file, MemTable& table);

// Writes the table's stream form (version 251, records in index order) as a compressed container,
// replacing the file atomically.
Status SaveTableToZipSecureFile(const securefile::SecureFiles& files, const MemTable& table,
                                const std::filesystem::path& file);

}  // namespace mirvo::tables

// The pictures a download of "all new pictures" fetches: the price-list items whose picture is
// missing or older than the server's, or, with attachments, the attachment pictures that are
// missing or older than `FILEAGE`, and with variants the missing variant pictures. Sorted, each
// name once, in lower case. A name that is not a plain file name never becomes a candidate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tables/memtable.h"

namespace mirvo::pictures {

namespace fs = std::filesystem;

struct CandidateInputs {
  const tables::MemTable* data = nullptr;                    // `Data`
  const std::vector<std::string>* picture_states = nullptr;  // `PictureStates`, one per row
  int64_t parovani_obrazku = 0;                              // `ParovaniObrazku`
  std::string extension = ".jpg";                            // "." + `TypObrazku`
  // Attachments present: `PrilohyData` (its rows of TYP 0 or 1 are the pictures).
  const tables::MemTable* attachments = nullptr;
  // Variants on: `VarData`.
  const tables::MemTable* variants = nullptr;
  fs::path picture_folder;
};

// A price-list item's candidate is named without the picture extension when `ParovaniObrazku`
// is 0 (the list is sorted by that name); `file` is what the download fetches.
struct Candidate {
  std::string name;
  std::string file;
  bool operator==(const Candidate& other) const { return name == other.name; }
  bool operator<(const Candidate& other) const { return name < other.name; }
};

struct CandidateList {
  std::vector<Candidate> entries;
  // Attachments: "name soubor: <local DOS time>, cenik: <FILEAGE>" per candidate, for the
  // diagnostic comparison list.
  std::vector<std::string> comparison;
  // Names that were not plain file names, left out.
  std::vector<std::string> refused;
};

CandidateList BuildCandidates(const CandidateInputs& in);

// The DOS date-time of a local file; nullopt when it does not exist.
std::optional<uint32_t> LocalDosTime(const fs::path& file);

}  // namespace mirvo::pictures

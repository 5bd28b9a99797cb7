/*
 * Builds the list of picture files to fetch. When an attachments table is given, a file is listed
 * when its local copy is missing or older than the server's FILEAGE, and each such file also gets
 * a comparison line. Otherwise items whose picture state is -1 or -2 are listed. Variant pictures
 * that have no local file are added in either case. Names that are not plain file names go to
 * refused instead of the entries, and the entries are finally sorted and stripped of duplicates.
 */
#include "pictures/candidates.h"

#include <algorithm>
#include <system_error>

#include "catalog/price_list_loader.h"
#include "catalog/price_tables.h"
#include "text/ascii.h"
#include "text/fields.h"
#include "text/files.h"
#include "text/numbers.h"

namespace mirvo::pictures {

namespace {

// Empty names are dropped silently; only non-plain names are recorded in refused.
bool Accept(CandidateList& out, const std::string& name) {
  if (name.empty()) return false;
  if (!text::IsPlainName(name)) {
    out.refused.push_back(name);
    return false;
  }
  return true;
}

void AddItems(const CandidateInputs& in, CandidateList& out) {
  const tables::MemTable& data = *in.data;
  const std::vector<std::string>& states = *in.picture_states;
  // Only rows that have both data and a state are examined.
  const uint32_t rows =
      std::min<uint32_t>(data.TotalRowCount(), static_cast<uint32_t>(states.size()));
  for (uint32_t row = 0; row < rows; ++row) {
    // The state is integer field 1 of the row's state text; only -1 and -2 ask for a picture.
    const int64_t state = text::IntFieldOf(states[row], 1);
    if (state != -1 && state != -2) continue;
    const std::string file = catalog::PictureFileName(
        in.parovani_obrazku, in.extension, data.RawTextAt(row, catalog::kEAN),
        data.NumberAt(row, catalog::kOdmena) == 1, data.RawTextAt(row, catalog::kObrName));
    if (!Accept(out, file)) continue;
    std::string name = file;
    // The last extension.size() characters are cut from the entry name, for example "4006.jpg"
    // with ".jpg" gives "4006", while the file keeps its full name.
    if (in.parovani_obrazku == 0 && name.size() >= in.extension.size())
      name.resize(name.size() - in.extension.size());
    out.entries.push_back({std::move(name), file});
  }
}

void AddAttachments(const CandidateInputs& in, CandidateList& out) {
  const tables::MemTable& t = *in.attachments;
  const int typ = t.FieldIndex("TYP");
  const int obr = t.FieldIndex("ObrName");
  const int age = t.FieldIndex("FILEAGE");
  // Without ObrName there is nothing to list. A missing TYP counts as type 0 and a missing FILEAGE
  // as age 0.
  if (obr < 0) return;
  std::string previous;
  for (uint32_t row : t.OrderedRows()) {
    const int64_t kind = typ < 0 ? 0 : text::IntegerOrZero(t.TextAt(row, typ));
    if (kind != 0 && kind != 1) continue;
    const std::string name = text::AsciiLower(t.TextAt(row, obr));
    // previous holds the last name added, so only repeats that follow each other in OrderedRows
    // are skipped.
    if (name == previous || !Accept(out, name)) continue;
    const int64_t server = age < 0 ? 0 : text::IntegerOrZero(t.TextAt(row, age));
    const auto local = LocalDosTime(in.picture_folder / name);
    // Example: local 100 and server 120 fetches the file and records "a.jpg soubor: 100, cenik:
    // 120". A missing local file is always fetched.
    if (local && static_cast<int64_t>(*local) >= server) continue;
    out.entries.push_back({name, name});
    out.comparison.push_back(name + " soubor: " + std::to_string(local.value_or(0)) +
                             ", cenik: " + std::to_string(server));
    previous = name;
  }
}

void AddVariants(const CandidateInputs& in, CandidateList& out) {
  const tables::MemTable& t = *in.variants;
  const int obr = t.FieldIndex("Obrazek");
  if (obr < 0) return;
  std::vector<std::string> names;
  for (uint32_t row = 0; row < t.TotalRowCount(); ++row)
    names.push_back(text::AsciiLower(t.TextAt(row, obr)));
  // Sorting puts equal names next to each other for the previous check.
  std::sort(names.begin(), names.end());
  std::string previous;
  for (const std::string& name : names) {
    if (name == previous || !Accept(out, name)) continue;
    previous = name;
    // Any existing local file is enough here; its time is not compared.
    if (LocalDosTime(in.picture_folder / name)) continue;
    out.entries.push_back({name, name});
  }
}

}  // namespace

std::optional<uint32_t> LocalDosTime(const fs::path& file) {
  std::error_code ec;
  // A missing path, a non-regular file or a failed time read all give nullopt.
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  const auto time = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  return text::ToDosDateTime(time);
}

CandidateList BuildCandidates(const CandidateInputs& in) {
  CandidateList out;
  // Item data is used only when there is no attachments table.
  if (in.attachments != nullptr) {
    AddAttachments(in, out);
  } else if (in.data != nullptr && in.picture_states != nullptr) {
    AddItems(in, out);
  }
  if (in.variants != nullptr) AddVariants(in, out);
  std::stable_sort(out.entries.begin(), out.entries.end());
  // unique removes only adjacent duplicates, which the sort before it brings together.
  out.entries.erase(std::unique(out.entries.begin(), out.entries.end()), out.entries.end());
  return out;
}

}  // namespace mirvo::pictures

/*
 * Keeps recently searched texts in a sectioned line list with a group section and a goods section,
 * and searches groups and goods for a text. Load empties the list, reads the file only when it
 * exists, falls back to an empty list on a failed read, and then makes sure both section headers
 * exist. Remember inserts each new text directly under its header, so Texts reads a section newest
 * first. The search helpers prepare every candidate the same way as the search text and then
 * return the first match at or after a start position. That position is a node number for groups
 * and an index into the visible rows for goods.
 */
#include "catalog/search_history.h"

#include "catalog/catalog_filter.h"
#include "catalog/search_text.h"
#include "text/ascii.h"
#include "text/messages.h"

namespace mirvo::catalog {

void SearchHistory::EnsureSections() {
  for (std::string_view name : {kGroupSection, kGoodsSection}) {
    // A missing header is appended at the end of the list. Remember needs both headers present to
    // find its insertion point.
    if (!list_.SectionExists(name)) list_.Add("[" + std::string(name) + "]");
  }
}

void SearchHistory::Load(const securefile::SecureFiles& files,
                         const config::ProgramFolder& folder) {
  list_.Clear();
  const auto path = folder.Resolve(kSearchHistoryFile);
  std::error_code ec;
  // The error_code overload keeps a filesystem error from throwing; such an error, like a missing
  // file, just leaves the list empty.
  if (path && std::filesystem::is_regular_file(*path, ec)) {
    // A failed read is cleared so that a partial read leaves no half-loaded lines behind.
    if (!list_.LoadFromDes(files, *path)) list_.Clear();
  }
  EnsureSections();
}

Status SearchHistory::Save(const securefile::SecureFiles& files,
                           const config::ProgramFolder& folder) const {
  const auto path = folder.Resolve(kSearchHistoryFile);
  // When the path does not resolve, its status is returned and nothing is written.
  if (!path) return path.status();
  return list_.SaveToDes(files, *path);
}

std::vector<std::string> SearchHistory::Texts(std::string_view section) const {
  std::vector<std::string> lines;
  list_.ReadSectionValues(section, lines);
  std::vector<std::string> out;
  for (std::string& l : lines) {
    // Blank lines are dropped.
    if (!l.empty()) out.push_back(std::move(l));
  }
  return out;
}

bool SearchHistory::Remember(std::string_view section, const std::string& text) {
  // A line starting with "[" would read back as a section header and cut the section short, so
  // such a text is searched for but not remembered.
  if (text.empty() || text.front() == '[') return false;
  const std::vector<std::string> texts = Texts(section);
  // Only a repeat of the newest text is skipped. An older equal text stays, and the repeated one
  // is inserted again above it.
  if (!texts.empty() && texts.front() == text) return false;
  EnsureSections();
  // Directly under the header. (WriteStringAt appends when the header is the next-to-last line,
  // which would put the newest text last.)
  const std::string header = "[" + std::string(section) + "]";
  for (size_t i = 0; i < list_.Count(); ++i) {
    // Headers are matched ignoring ASCII case, so a header stored in a different case is still
    // found.
    if (text::EqualsIgnoringAsciiCase(list_[i], header)) {
      list_.Insert(i + 1, text);
      return true;
    }
  }
  // This is reached only when no line matches the header.
  return false;
}

std::string PrepareSearchText(std::string_view text, bool fold) {
  // Folding is optional here, unlike the search box: "Odstranit diakritiku" can be unchecked.
  if (fold) return FoldUpper(text);
  return UpperOnly(text);
}

bool TextMatches(std::string_view candidate, std::string_view text, MatchMode mode) {
  switch (mode) {
    case MatchMode::StartsWith:
      // The candidate and the text must be prepared the same way. An empty text matches every
      // candidate in StartsWith and Contains modes, but only an empty candidate in Exact mode.
      return candidate.starts_with(text);
    case MatchMode::Exact:
      return candidate == text;
    case MatchMode::Contains:
      break;
  }
  return candidate.find(text) != std::string_view::npos;
}

std::optional<int> FindGroup(const GroupTree& tree, int start, std::string_view prepared_text,
                             MatchMode mode, bool fold) {
  // A negative start is treated as 0. Starting again one past a hit finds the next match.
  for (int n = std::max(start, 0); n < tree.Count(); ++n) {
    if (TextMatches(PrepareSearchText(tree.Node(n).caption, fold), prepared_text, mode)) return n;
  }
  return std::nullopt;
}

std::optional<size_t> FindGoods(const tables::MemTable& table, size_t start,
                                std::string_view prepared_text, MatchMode mode, bool fold,
                                GoodsField field, const LongDescriptionLookup& long_description) {
  // The returned position indexes VisibleRows, not the table's row numbers.
  const auto& rows = table.VisibleRows();
  const int ean = table.FieldIndex("EAN");
  std::vector<int> fields;
  switch (field) {
    case GoodsField::All:
      for (int f = 0; f < table.FieldCount(); ++f) {
        const auto storage = tables::StorageOf(table.Field(f).type);
        // All searches every field whose storage is neither Bytes nor None.
        if (storage != tables::Storage::Bytes && storage != tables::Storage::None) {
          fields.push_back(f);
        }
      }
      break;
    case GoodsField::EAN:
      fields.push_back(ean);
      break;
    case GoodsField::Nazev:
      fields.push_back(table.FieldIndex("Nazev"));
      break;
    case GoodsField::Cena:
      fields.push_back(table.FieldIndex("Cena"));
      break;
    case GoodsField::LongDescription:
      break;
  }
  for (size_t pos = start; pos < rows.size(); ++pos) {
    const uint32_t row = rows[pos];
    if (field == GoodsField::LongDescription) {
      // Long descriptions are looked up by the row's EAN text. With no lookup function set, no row
      // matches.
      if (long_description &&
          TextMatches(PrepareSearchText(long_description(table.TextAt(row, ean)), fold),
                      prepared_text, mode)) {
        return pos;
      }
      continue;
    }
    for (int f : fields) {
      // A negative index, as FieldIndex may give for a field the table lacks, is skipped.
      if (f < 0) continue;
      if (TextMatches(PrepareSearchText(table.TextAt(row, f), fold), prepared_text, mode)) {
        return pos;
      }
    }
  }
  return std::nullopt;
}

std::string GoodsNotFoundText(const text::MessageCatalogue& messages, bool in_order) {
  // When in_order is set, the word fills %s with a trailing space; otherwise %s is filled with an
  // empty string.
  const std::string where =
      in_order ? messages.LookupText("inOrder", "v objednávce") + " " : std::string();
  return FillPlaces(messages.LookupText("GoodsNotFound", "Hledané zboží nebylo %s nalezeno."),
                    {where});
}

}  // namespace mirvo::catalog
